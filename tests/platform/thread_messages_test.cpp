// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/core/thread_messages.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

using namespace vidmora;
using namespace std::chrono_literals;

// Checks posting messages between threads, waiting on a handle while messages are served, and
// handles that reset themselves. A receiving thread calls EnsureMessageQueue before another thread
// posts to it, and the results are compared once the helper thread has been joined.
TEST(ThreadMessages, QueuesComeIntoBeingWithTheirThreadAndKeepOrder) {
    TThreadId other = 0;
    TWaitHandle ready, posted;
    std::vector<std::uint32_t> received;
    std::thread worker([&] {
        other = CurrentThreadId();
        EnsureMessageQueue();
        ready.Set();
        for (TThreadMessage message; GetThreadMessage(message);)
            received.push_back(message.Message);
    });
    // Before the queue exists nothing can be posted to the thread.
    EXPECT_FALSE(PostThreadMessage(0xFFFFFF, {WM_USER}));
    // The worker sets ready after storing its id and making its queue, so other may be read and
    // posted to only after this wait.
    ASSERT_EQ(WaitPumpingMessages(ready, INFINITE), WAIT_OBJECT_0);
    EXPECT_NE(other, CurrentThreadId());
    for (std::uint32_t message : {WM_USER + 1, WM_USER + 2, WM_USER + 3})
        EXPECT_TRUE(PostThreadMessage(other, {message}));
    // Ends the worker's GetThreadMessage loop without being added to received. Without it the join
    // would hang.
    EXPECT_TRUE(PostThreadMessage(other, {WM_QUIT}));
    worker.join();
    EXPECT_EQ(received, (std::vector<std::uint32_t>{WM_USER + 1, WM_USER + 2, WM_USER + 3}));
    EXPECT_FALSE(PostThreadMessage(other, {WM_USER})); // the thread and its queue are gone
}

TEST(ThreadMessages, WaitingServesPostedMessagesUntilTheHandleIsSet) {
    EnsureMessageQueue();
    const TThreadId self = CurrentThreadId();
    std::vector<std::uint32_t> dispatched;
    SetThreadMessageDispatcher(
        [&](const TThreadMessage& message) { dispatched.push_back(message.Message); });
    TWaitHandle done;
    std::thread poster([&] {
        PostThreadMessage(self, {WM_USER + 7});
        PostThreadMessage(self, {0x100}); // a key press: dropped
        PostThreadMessage(self, {0x201}); // a mouse press: dropped
        std::this_thread::sleep_for(20ms);
        PostThreadMessage(self, {WM_USER + 8});
        std::this_thread::sleep_for(20ms);
        done.Set();
    });
    EXPECT_EQ(WaitPumpingMessages(done, INFINITE), WAIT_OBJECT_0);
    poster.join();
    EXPECT_EQ(dispatched, (std::vector<std::uint32_t>{WM_USER + 7, WM_USER + 8}));
    EXPECT_TRUE(done.IsSet()); // manual reset: stays set

    // A quit message ends the wait at once, after it was dispatched.
    TWaitHandle never;
    // Nothing sets this handle, so only the quit message can end the endless wait. The result is
    // one past WAIT_OBJECT_0, the value for the single handle.
    PostThreadMessage(self, {WM_QUIT});
    EXPECT_EQ(WaitPumpingMessages(never, INFINITE), 1u);
    EXPECT_EQ(dispatched.back(), WM_QUIT);
    // The dispatcher refers to a local vector, so it must go before the test returns.
    SetThreadMessageDispatcher(nullptr);
}

TEST(ThreadMessages, TimeOutsAndAutomaticReset) {
    EnsureMessageQueue();
    const TThreadId self = CurrentThreadId();
    TWaitHandle never;
    // Messages arriving during the wait do not stretch it past its time-out.
    std::thread poster([&] {
        for (int i = 0; i < 10; ++i) {
            PostThreadMessage(self, {WM_USER});
            std::this_thread::sleep_for(10ms);
        }
    });
    // The poster keeps going for about 100 ms, twice the time-out, so messages are still coming
    // when the wait has to end.
    EXPECT_EQ(WaitPumpingMessages(never, 50), WAIT_TIMEOUT);
    poster.join();
    TThreadMessage left;
    // Drains what arrived after the time-out, so that the waits below start with an empty queue.
    while (PeekThreadMessage(left)) {
    }

    // Starts set and resets itself: the first wait takes the signal, so the second one times out.
    TWaitHandle automatic(false, true);
    EXPECT_EQ(MsgWaitForHandle(automatic, 0), WAIT_OBJECT_0);
    EXPECT_FALSE(automatic.IsSet());
    EXPECT_EQ(MsgWaitForHandle(automatic, 0), WAIT_TIMEOUT);
}
