// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/x11/hot_keys.h"

#include "event_wait.h"
#include "synthetic_input.h"
#include "test_window.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <vector>

using namespace vidmora;

namespace {

// Drives THotKeys with synthetic input on a live display and checks what its callbacks report.
// TKeyLog hooks both callbacks and gathers what they deliver while WaitFor serves Qt's events, so
// a test sends input, waits, and only then compares. The callbacks keep the log's address, so it
// must stay in place while events are served.
struct TKeyLog {
    explicit TKeyLog(THotKeys& keys) {
        keys.OnHotKey = [this](THotKey key) { Keys.push_back(key); };
        keys.OnLeftButtonDown = [this] { ++LeftPresses; };
    }
    std::vector<THotKey> Keys;
    int LeftPresses = 0;
};

// Lets the events that input may have caused arrive.
void Settle() {
    // The condition never holds, so events are served for the full 200 ms; a command that should
    // not come has that long to show up.
    WaitFor([] { return false; }, 200);
}

} // namespace

TEST(HotKeys, EachKeyRunsItsCommandWhateverTheLocks) {
    REQUIRE_DISPLAY();
    THotKeys keys;
    TKeyLog log(keys);
    ASSERT_TRUE(keys.Bind());
    TSyntheticInput input;
    const struct {
        const char* Name;
        unsigned long Key;
        bool Control, CapsLock;
        std::vector<THotKey> Expected;
    } cases[] = {
        {"Esc", XK_Escape, false, false, {THotKey::Cancel}},
        {"Esc with Caps Lock", XK_Escape, false, true, {THotKey::Cancel}},
        {"Ctrl+Enter", XK_Return, true, false, {THotKey::Accept}},
        {"Ctrl+Enter on the keypad", XK_KP_Enter, true, false, {THotKey::Accept}},
        {"Ctrl+Enter with Caps Lock", XK_Return, true, true, {THotKey::Accept}},
        {"Pause", XK_Pause, false, false, {THotKey::Pause}},
        {"Enter alone", XK_Return, false, false, {}},
        {"Ctrl+Esc", XK_Escape, true, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Caps Lock toggles, so the same press after the check puts it back and the next case
        // starts unlocked.
        if (c.CapsLock) input.Key(XK_Caps_Lock);
        log.Keys.clear();
        input.Key(c.Key, c.Control);
        // Where no command is expected there is nothing to wait for, so the whole settling time
        // passes; otherwise the wait ends with the first command.
        if (c.Expected.empty())
            Settle();
        else
            WaitFor([&] { return !log.Keys.empty(); }, 5000);
        EXPECT_EQ(log.Keys, c.Expected);
        if (c.CapsLock) input.Key(XK_Caps_Lock);
    }

    keys.Release();
    log.Keys.clear();
    input.Key(XK_Escape);
    input.Key(XK_Pause);
    Settle();
    EXPECT_TRUE(log.Keys.empty());
}

TEST(HotKeys, AHeldKeyRunsItsCommandOnce) {
    REQUIRE_DISPLAY();
    THotKeys keys;
    TKeyLog log(keys);
    ASSERT_TRUE(keys.Bind());
    TSyntheticInput input;
    input.HoldKey(XK_Pause, 5);
    input.HoldKey(XK_Pause, 3);
    WaitFor([&] { return log.Keys.size() >= 2; }, 5000);
    // Two commands are in by now; a repeat of a held key taken for a new press would come as a
    // third.
    Settle();
    EXPECT_EQ(log.Keys, (std::vector<THotKey>{THotKey::Pause, THotKey::Pause}));
}

// While bound the keys are this program's alone; released, other programs get them again.
TEST(HotKeys, BindingTakesTheKeysAndReleaseGivesThemBack) {
    REQUIRE_DISPLAY();
    THotKeys keys;
    // If another program held Esc already, the checks below would prove nothing about Bind.
    ASSERT_TRUE(OthersCanGrabKey(XK_Escape));
    ASSERT_TRUE(keys.Bind());
    EXPECT_TRUE(keys.Bound());
    EXPECT_FALSE(OthersCanGrabKey(XK_Escape));
    EXPECT_FALSE(OthersCanGrabKey(XK_Pause));
    {
        THotKeys second;
        EXPECT_FALSE(second.Bind()); // held by the first
    }
    keys.Release();
    EXPECT_FALSE(keys.Bound());
    EXPECT_TRUE(OthersCanGrabKey(XK_Escape));
    EXPECT_TRUE(OthersCanGrabKey(XK_Pause));
}

TEST(HotKeys, ALeftPressOnTheUtilityWindowIsReported) {
    REQUIRE_DISPLAY();
    THotKeys keys;
    TKeyLog log(keys);
    // Nothing is bound here: the window exists and reports presses without the keys.
    ASSERT_NE(keys.Window(), 0u);
    SendLeftPress(keys.Window());
    EXPECT_TRUE(WaitFor([&] { return log.LeftPresses == 1; }, 5000));
    EXPECT_TRUE(log.Keys.empty());
}
