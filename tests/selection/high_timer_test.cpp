// SPDX-License-Identifier: GPL-3.0-or-later
#include "selection/high_timer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace vidmora;

namespace {

// Serves the GUI thread's events until Done holds or a generous deadline has passed.
bool PumpUntil(const std::function<bool()>& done, int deadlineMs = 10000) {
    QElapsedTimer elapsed;
    elapsed.start();
    while (!done()) {
        if (elapsed.elapsed() > deadlineMs) return false;
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void PumpFor(int ms) {
    PumpUntil([] { return false; }, ms);
}

// Counts every tick, also those that reach no handler.
class TCountingTimer : public THighTimer {
public:
    using THighTimer::THighTimer;
    void DoTimer() override {
        ++Ticks;
        THighTimer::DoTimer();
    }
    std::atomic<int> Ticks = 0;
};

// A number for the calling thread that no other thread of the test run ever gets (thread ids
// are reused once a thread has ended).
int ThreadSerial() {
    static std::atomic<int> next = 0;
    static thread_local const int serial = ++next;
    return serial;
}

struct TTickLog {
    std::atomic<int> Ticks = 0;
    std::mutex Lock;
    std::set<int> Threads;         // that ran the handler
    std::vector<bool> OnGuiThread; // per tick
    int ThreadCount() {
        std::lock_guard lock(Lock);
        return static_cast<int>(Threads.size());
    }
};

THighTimer::TNotifyEvent LoggingHandler(TTickLog& log) {
    return [&log](THighTimer*) {
        {
            std::lock_guard lock(log.Lock);
            log.Threads.insert(ThreadSerial());
            log.OnGuiThread.push_back(QThread::currentThread() ==
                                      QCoreApplication::instance()->thread());
        }
        ++log.Ticks;
    };
}

bool WaitForTicks(const TTickLog& log, int count) {
    return PumpUntil([&] { return log.Ticks >= count; });
}

} // namespace

TEST(HighTimerInterval, StartValueIsStoredAsGiven) {
    EXPECT_EQ(THighTimer().Interval(), 1000u);
    EXPECT_EQ(THighTimer(0).Interval(), 0u);
}

TEST(HighTimerInterval, WritesAreClampedToThePeriodBounds) {
    const struct {
        std::uint32_t Written, Stored;
    } cases[] = {
        {0, 1}, {1, 1}, {250, 250}, {1000000, 1000000}, {1000001, 1000000}, {0xFFFFFFFF, 1000000}};
    for (const auto& c : cases) {
        THighTimer timer(1000);
        timer.SetInterval(c.Written);
        EXPECT_EQ(timer.Interval(), c.Stored) << "written " << c.Written;
    }
}

// Which writes restart the engine: a restarted thread engine ticks from a new worker thread.
TEST(HighTimerRearm, OnlyEffectiveWritesStartANewWorker) {
    const struct {
        const char* Name;
        std::function<void(THighTimer&, const THighTimer::TNotifyEvent&)> Write;
        int Workers;
    } cases[] = {
        {"same interval", [](THighTimer& t, auto&) { t.SetInterval(2); }, 1},
        {"new interval", [](THighTimer& t, auto&) { t.SetInterval(3); }, 2},
        {"same Enabled", [](THighTimer& t, auto&) { t.SetEnabled(true); }, 1},
        {"same UseThread", [](THighTimer& t, auto&) { t.SetUseThread(true); }, 1},
        {"same handler again", [](THighTimer& t, auto& h) { t.SetOnTimer(h); }, 2},
        {"same priority", [](THighTimer& t, auto&) { t.SetThreadPriority(tpNormal); }, 1},
        {"new priority", [](THighTimer& t, auto&) { t.SetThreadPriority(tpLower); }, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TTickLog log;
        const auto handler = LoggingHandler(log);
        THighTimer timer(2);
        timer.SetSynchronize(false);
        timer.SetOnTimer(handler);
        timer.SetEnabled(true);
        ASSERT_TRUE(WaitForTicks(log, 2));
        c.Write(timer, handler);
        const int before = log.Ticks;
        ASSERT_TRUE(WaitForTicks(log, before + 3));
        EXPECT_EQ(log.ThreadCount(), c.Workers);
    }
}

// Each idle set-up delivers nothing until the one write that completes it.
TEST(HighTimerIdle, NoTickUntilTheTimerIsComplete) {
    const struct {
        const char* Name;
        bool UseThread, Enabled, Handler;
        std::uint16_t Interval;
        std::function<void(THighTimer&)> Complete;
    } cases[] = {
        {"disabled", true, false, true, 2, [](THighTimer& t) { t.SetEnabled(true); }},
        {"enabled without handler", true, true, false, 2,
         [](THighTimer& t) { t.SetOnTimer([](THighTimer*) {}); }},
        {"periodic without handler", false, true, false, 2,
         [](THighTimer& t) { t.SetOnTimer([](THighTimer*) {}); }},
        {"periodic with interval 0", false, true, true, 0, [](THighTimer& t) { t.SetInterval(2); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TCountingTimer timer(c.Interval);
        timer.SetUseThread(c.UseThread);
        if (c.Handler) timer.SetOnTimer([](THighTimer*) {});
        timer.SetEnabled(c.Enabled);
        PumpFor(100);
        EXPECT_EQ(timer.Ticks, 0);
        c.Complete(timer);
        EXPECT_TRUE(PumpUntil([&] { return timer.Ticks >= 3; }));
        timer.SetEnabled(false); // before the override goes with the derived part
    }
}

// Untruncated, the first tick would come after 65.5 seconds.
TEST(HighTimerThreadEngine, WorkerSleepsTheLow16BitsOfTheInterval) {
    TTickLog log;
    THighTimer timer;
    timer.SetInterval(65536 + 2);
    timer.SetOnTimer(LoggingHandler(log));
    timer.SetEnabled(true);
    EXPECT_EQ(timer.Interval(), 65538u);
    EXPECT_TRUE(WaitForTicks(log, 3));
}

// Synchronize is read at every tick: after a change, only the tick already under way may
// still run on the other thread.
TEST(HighTimerThreadEngine, SynchronizeChoosesTheThreadOfEachTick) {
    TTickLog log;
    THighTimer timer(2);
    timer.SetSynchronize(false);
    timer.SetOnTimer(LoggingHandler(log));
    timer.SetEnabled(true);
    std::vector<std::size_t> changes;
    for (const bool synchronize : {true, false, true}) {
        ASSERT_TRUE(WaitForTicks(log, log.Ticks + 4));
        timer.SetSynchronize(synchronize);
        std::lock_guard lock(log.Lock);
        changes.push_back(log.OnGuiThread.size());
    }
    ASSERT_TRUE(WaitForTicks(log, log.Ticks + 4));
    timer.SetEnabled(false);
    EXPECT_EQ(log.ThreadCount(), 2); // one worker and the GUI thread: no re-arm
    changes.push_back(log.OnGuiThread.size());
    bool onGuiThread = false;
    for (std::size_t tick = 0; tick < log.OnGuiThread.size(); ++tick) {
        if (tick == changes.front() + 1) {
            onGuiThread = !onGuiThread;
            changes.erase(changes.begin());
        }
        if (tick != changes.front()) {
            EXPECT_EQ(log.OnGuiThread[tick], onGuiThread) << tick;
        }
    }
}

// The handler serves the event loop for a while: ticks posted meanwhile must not nest.
TEST(HighTimerPeriodicEngine, TicksArrivingDuringATickAreDropped) {
    int depth = 0, deepest = 0, ticks = 0;
    THighTimer timer(2);
    timer.SetUseThread(false);
    timer.SetOnTimer([&](THighTimer*) {
        ++ticks;
        deepest = std::max(deepest, ++depth);
        if (ticks == 1) PumpFor(200);
        --depth;
    });
    timer.SetEnabled(true);
    ASSERT_TRUE(PumpUntil([&] { return ticks >= 3; }));
    EXPECT_EQ(deepest, 1);
}

// A failing handler gets no further ticks until the timer is re-armed.
TEST(HighTimerPeriodicEngine, TicksStopAfterAFailedTickUntilTheNextStart) {
    int ticks = 0;
    THighTimer timer(2);
    timer.SetUseThread(false);
    timer.SetOnTimer([&](THighTimer*) {
        if (++ticks == 1) throw std::runtime_error("first tick fails");
    });
    timer.SetEnabled(true);
    ASSERT_TRUE(PumpUntil([&] { return ticks >= 1; }));
    PumpFor(100);
    EXPECT_EQ(ticks, 1);
    timer.SetInterval(3);
    EXPECT_TRUE(PumpUntil([&] { return ticks >= 3; }));
}

// A tick may be sleeping, running or queued for the GUI thread when the timer stops or is
// re-armed with a long interval: none may reach the handler afterwards.
TEST(HighTimerStop, NoTickOfAStoppedEngine) {
    const struct {
        const char* Name;
        bool UseThread, Synchronize;
    } engines[] = {
        {"synchronized worker", true, true}, {"worker", true, false}, {"periodic", false, false}};
    const struct {
        const char* Name;
        std::function<void(std::unique_ptr<THighTimer>&)> Stop;
    } stops[] = {{"disabled", [](auto& timer) { timer->SetEnabled(false); }},
                 {"re-armed", [](auto& timer) { timer->SetInterval(THighTimer::PeriodMax); }},
                 {"destroyed", [](auto& timer) { timer.reset(); }}};
    for (const auto& engine : engines) {
        for (const auto& stop : stops) {
            SCOPED_TRACE(std::string(engine.Name) + ", " + stop.Name);
            auto ticks = std::make_shared<std::atomic<int>>(0);
            auto timer = std::make_unique<THighTimer>(1);
            timer->SetUseThread(engine.UseThread);
            timer->SetSynchronize(engine.Synchronize);
            timer->SetOnTimer([ticks](THighTimer*) {
                ++*ticks;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            });
            timer->SetEnabled(true);
            ASSERT_TRUE(PumpUntil([&] { return *ticks >= 5; }));
            stop.Stop(timer);
            const int atStop = *ticks;
            PumpFor(100);
            EXPECT_EQ(*ticks, atStop);
        }
    }
}

// Destroying the timer joins its worker while the worker waits for its tick in the GUI
// thread: the wait must end then, also when the timer goes inside that very tick.
TEST(HighTimerStop, ASynchronizedTimerMayBeDestroyedInItsOwnTick) {
    auto ticks = std::make_shared<std::atomic<int>>(0);
    auto timer = std::make_unique<THighTimer>(1);
    timer->SetOnTimer([ticks, &timer](THighTimer*) {
        ++*ticks;
        timer.reset(); // the handler goes with the timer: nothing of it is touched afterwards
    });
    timer->SetEnabled(true);
    ASSERT_TRUE(PumpUntil([&] { return *ticks >= 1; }));
    EXPECT_EQ(timer, nullptr);
    PumpFor(100);
    EXPECT_EQ(*ticks, 1);
}

// The GUI thread sleeps without serving its events while the worker has queued a tick and
// waits for it; the timer is then destroyed, and the queued tick must come to nothing.
TEST(HighTimerStop, ASynchronizedTimerMayBeDestroyedWhileTheGuiThreadIsBusy) {
    auto ticks = std::make_shared<std::atomic<int>>(0);
    auto timer = std::make_unique<THighTimer>(1);
    timer->SetOnTimer([ticks](THighTimer*) { ++*ticks; });
    timer->SetEnabled(true);
    ASSERT_TRUE(PumpUntil([&] { return *ticks >= 1; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const int atStop = *ticks;
    timer.reset();
    PumpFor(100);
    EXPECT_EQ(*ticks, atStop);
}
