// SPDX-License-Identifier: GPL-3.0-or-later
#include "recorder_fixture.h"
#include "selection/flashing_window.h"
#include "selection/sel_obj_window.h"
#include "tests/platform/modal_script.h"
#include "tests/platform/test_window.h"
#include "tests/platform/two_monitors.h"
#include "tests/selection/free_hand_driver.h"

#include <QApplication>
#include <QFontMetrics>
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <filesystem>

using namespace vidmora;

namespace {

// It differs from the rectangles the tests select, so finding it afterwards shows that the area
// was left alone.
const TRect Before = {5, 5, 50, 50}; // the area before a selection

// Runs Script as soon as the recorder's free-hand window is open.
void WhenFreeHandOpen(TOrvane& recorder, std::function<void(TFreeHandDriver&)> script) {
    // Call this before whatever opens the window, since a modal selection does not return until
    // the window closes. The recorder is held by reference and must live until the script has run;
    // the script itself is copied. The window pointer is read again inside the script because it
    // is null until the selection opens.
    RunWhenShown([&recorder] { return recorder.FreeHandWindow(); },
                 [&recorder, script](QDialog&) {
                     TFreeHandDriver driver(*recorder.FreeHandWindow());
                     script(driver);
                 });
}

void WhenPickOpen(TOrvane& recorder, std::function<void(TSelObjWindow&)> script) {
    // The same arrangement for the window pick, with the window itself passed to the script.
    RunWhenShown([&recorder] { return recorder.SelObjWindow(); },
                 [&recorder, script](QDialog&) { script(*recorder.SelObjWindow()); });
}

} // namespace

// The dragged rectangle becomes the fixed area, cut to the current monitor or the desktop.
TEST(AreaSelection, TheFreeHandRectangleIsCutToTheBoundsAndFixed) {
    REQUIRE_DISPLAY();
    const TTwoMonitors split(true); // 1: 1000 x 1080 at (0, 0); 2: 920 x 600 at (1000, 100)
    ASSERT_TRUE(split.ok);
    // The size is the distance between the two points after cutting. For "past the right edge" x
    // runs from 900 to 1100 but monitor 1 ends at 1000, which leaves a width of 100, and y from
    // 1000 to 1079 gives 79. For "before the left and top edges" the start (900, 50) moves to
    // monitor 2's corner (1000, 100), which leaves 300 x 200. "Wholly outside" has nothing left on
    // monitor 2, so it counts as not confirmed.
    const struct {
        const char* Name;
        int Monitor;
        bool AllMonitors;
        QPoint From, To;
        bool Confirmed;
        TRect Expected;
    } cases[] = {
        {"inside", 1, false, {100, 100}, {400, 300}, true, {100, 100, 300, 200}},
        {"past the right edge", 1, false, {900, 1000}, {1100, 1079}, true, {900, 1000, 100, 79}},
        {"before the left and top edges",
         2,
         false,
         {900, 50},
         {1300, 300},
         true,
         {1000, 100, 300, 200}},
        {"past the bottom edge", 2, false, {900, 600}, {1300, 900}, true, {1000, 600, 300, 100}},
        {"over both monitors", 1, true, {100, 100}, {1500, 900}, true, {100, 100, 1400, 800}},
        {"wholly outside", 2, false, {100, 100}, {400, 300}, false, Before},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TOrvane recorder;
        recorder.SetCurrentMonitor(c.Monitor);
        // When set, the whole desktop is the bound and the current monitor no longer matters, so a
        // drag may cross from one monitor to the other.
        recorder.SetRecordAllMonitors(c.AllMonitors);
        recorder.ScreenArea().SetRect(Before);
        recorder.ScreenArea().SetScreenRegion(FreeHand);
        WhenFreeHandOpen(recorder,
                         [&](TFreeHandDriver& driver) { EXPECT_TRUE(driver.Drag(c.From, c.To)); });
        EXPECT_EQ(recorder.SelectFreeHandArea(), c.Confirmed);
        EXPECT_EQ(recorder.ScreenArea().Rect(), c.Expected);
        // A selection that was not confirmed keeps the free-hand mode; a confirmed one turns into
        // a fixed area.
        EXPECT_EQ(recorder.ScreenArea().ScreenRegion(), c.Confirmed ? FixedStable : FreeHand);
        EXPECT_EQ(recorder.FreeHandWindow(), nullptr);
    }
}

// Esc reaches the recorder whichever window has the focus and leaves everything as it was.
TEST(AreaSelection, EscCancelsEitherSelection) {
    REQUIRE_DISPLAY();
    for (const TScreenRegion region : {FreeHand, SelObject}) {
        SCOPED_TRACE(region == FreeHand ? "free hand" : "window pick");
        TOrvane recorder;
        recorder.ScreenArea().SetRect(Before);
        recorder.ScreenArea().SetScreenRegion(region);
        EXPECT_FALSE(recorder.KeyCommandsBound());
        // The starting values are the opposite of what is expected below, so the test also fails
        // if the script never runs.
        bool boundWhileOpen = false, othersHadEsc = true, closed = false;
        RunWhenShown(
            [&] {
                // The cast gives both branches the common type QDialog*. The result is null until
                // the selection has opened its window.
                return region == FreeHand ? static_cast<QDialog*>(recorder.FreeHandWindow())
                                          : recorder.SelObjWindow();
            },
            [&](QDialog& window) {
                boundWhileOpen = recorder.KeyCommandsBound();
                // Has to be asked before Esc is pressed, because closing the window gives the key
                // back.
                othersHadEsc = OthersCanGrabKey(XK_Escape);
                TSyntheticInput().Key(XK_Escape);
                closed = WaitFor([&] { return !window.isVisible(); }, 5000);
                // Ends the modal loop if Esc did not, since the selection call below would
                // otherwise never return. The failure is already held in closed.
                if (!closed) window.done(QDialog::Accepted);
            });
        EXPECT_FALSE(region == FreeHand ? recorder.SelectFreeHandArea()
                                        : recorder.SelectWindowArea());
        EXPECT_TRUE(boundWhileOpen);
        EXPECT_FALSE(othersHadEsc);
        EXPECT_TRUE(closed);
        EXPECT_EQ(recorder.ScreenArea().Rect(), Before);
        EXPECT_EQ(recorder.ScreenArea().ScreenRegion(), region);
        EXPECT_FALSE(recorder.KeyCommandsBound());
        EXPECT_TRUE(OthersCanGrabKey(XK_Escape));
    }
}

// A 640 x 480 window at (50, 60) under the mouse; Ctrl+Enter (or a click on the recorder's
// key window) takes it.
TEST(AreaSelection, TheWindowPickTakesTheWindowUnderTheMouseOnAccept) {
    REQUIRE_DISPLAY();
    const TTestWindow picked({50, 60, 640, 480}, {0x3366CC});
    TSyntheticInput input;
    // The recorder is passed in for the click, which needs its key window; the key presses go
    // through the shared synthetic input, with true for Ctrl held down.
    const struct {
        const char* Name;
        std::function<void(TOrvane&)> Accept;
    } ways[] = {
        {"Ctrl+Enter", [&](TOrvane&) { input.Key(XK_Return, true); }},
        {"Ctrl+Enter on the keypad", [&](TOrvane&) { input.Key(XK_KP_Enter, true); }},
        {"click on the key window", [](TOrvane& r) { SendLeftPress(r.KeyCommandWindow()); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.Name);
        // (300, 300) lies inside the picked window, which spans 50 to 690 across and 60 to 540
        // down. The mouse is there before the pick opens.
        input.MoveTo(300, 300);
        TOrvane recorder;
        recorder.ScreenArea().SetRect(Before);
        recorder.ScreenArea().SetScreenRegion(SelObject);
        QRect frame;
        int th = 0;
        WhenPickOpen(recorder, [&](TSelObjWindow& window) {
            // The expected frame depends on the height of the pick window's font, so it is
            // measured from that window and not written down as a number.
            th = QFontMetrics(window.font()).height();
            // Accepting before the pick has found the window would take another area. The frame is
            // read now because the window is gone after the selection; if the wait fails it stays
            // empty and the comparison below reports it.
            if (WaitFor([&] { return window.Area() == TRect{50, 60, 640, 480}; }, 5000))
                frame = window.geometry();
            way.Accept(recorder);
            // Rejected makes a pick that ignored the accept show up as a false result, and keeps
            // the test from hanging.
            if (!WaitFor([&] { return !window.isVisible(); }, 5000)) window.done(QDialog::Rejected);
        });
        EXPECT_TRUE(recorder.SelectWindowArea());
        // The frame surrounds the area: it starts 2 pixels to the left and ends at x = 48 + 643 -
        // 1 = 690, one past the area's last column 689. With a font height of 15 it runs from y =
        // 43 to 43 + 498 - 1 = 540, one below the area's last row 539.
        EXPECT_EQ(frame, QRect(48, 60 - th - 2, 643, 480 + th + 3));
        EXPECT_EQ(recorder.ScreenArea().Rect(), (TRect{50, 60, 640, 480}));
        EXPECT_EQ(recorder.ScreenArea().ScreenRegion(), FixedStable);
        EXPECT_FALSE(recorder.KeyCommandsBound());
    }
}

// StartRecording with a free-hand area waits for the selection, which the next tick runs;
// the confirmed rectangle is recorded into the file named at the start.
TEST(AreaSelection, AConfirmedSelectionStartsThePendingRecording) {
    REQUIRE_DISPLAY();
    QTemporaryDir folder;
    const std::string target = folder.filePath("pending.avi").toStdString();
    TOrvane recorder;
    PrepareRecorder(recorder, Before);
    recorder.ScreenArea().SetScreenRegion(FreeHand);
    WhenFreeHandOpen(recorder, [](TFreeHandDriver& driver) {
        EXPECT_TRUE(driver.Drag({100, 100}, {400, 300}));
    });
    // False here means that no recording runs yet, not that the start failed. The start stays
    // pending and Recording turns true after the selection.
    EXPECT_FALSE(recorder.StartRecording(target));
    ASSERT_TRUE(WaitFor([&] { return recorder.Recording(); }, 10000));
    EXPECT_EQ(recorder.ScreenArea().Rect(), (TRect{100, 100, 300, 200}));
    EXPECT_EQ(recorder.ScreenArea().ScreenRegion(), FixedStable);
    EXPECT_TRUE(recorder.KeyCommandsBound());
    RunFor(500);
    recorder.StopRecording();
    // The stop is not complete when StopRecording returns, so the result and the file are looked
    // at after the run has ended.
    ASSERT_TRUE(WaitForRunEnd(recorder));
    EXPECT_TRUE(recorder.SaveSucceeded());
    auto probe = ProbeVideo(target);
    EXPECT_EQ(probe["width"], "300");
    EXPECT_EQ(probe["height"], "200");
    EXPECT_FALSE(recorder.KeyCommandsBound());
}

TEST(AreaSelection, EscDuringAPendingSelectionStartsNothing) {
    REQUIRE_DISPLAY();
    QTemporaryDir folder;
    const std::string target = folder.filePath("never.avi").toStdString();
    TOrvane recorder;
    PrepareRecorder(recorder, Before);
    recorder.ScreenArea().SetScreenRegion(SelObject);
    int startsCancelled = 0;
    // Counts the calls, so that a start reported as cancelled twice would fail as well.
    recorder.OnStartCancelled = [&](TOrvane*) { ++startsCancelled; };
    bool opened = false;
    WhenPickOpen(recorder, [&](TSelObjWindow& window) {
        opened = true;
        TSyntheticInput().Key(XK_Escape);
        // A window that stays open is closed by hand so the modal loop can end, and the failure is
        // recorded at this point.
        if (!WaitFor([&] { return !window.isVisible(); }, 5000)) {
            ADD_FAILURE() << "Esc left the window open";
            window.done(QDialog::Rejected);
        }
    });
    EXPECT_FALSE(recorder.StartRecording(target));
    // The window pointer is also null before the selection opens, so opened is needed to tell
    // "closed again" from "not yet there".
    ASSERT_TRUE(WaitFor([&] { return opened && !recorder.SelObjWindow(); }, 10000));
    // Leaves time for a start that should not happen to show itself before the checks.
    RunFor(300);
    EXPECT_FALSE(recorder.Recording());
    EXPECT_FALSE(recorder.ThreadRunning());
    EXPECT_EQ(startsCancelled, 1) << "the owner learns that no recording runs";
    EXPECT_FALSE(std::filesystem::exists(target));
    EXPECT_EQ(recorder.ScreenArea().ScreenRegion(), SelObject);
    EXPECT_FALSE(recorder.KeyCommandsBound());
}

// The keys are the recorder's only while a preview or a recording runs.
TEST(AreaSelection, KeyCommandsAreBoundOnlyWhilePreviewOrRecordingRuns) {
    REQUIRE_DISPLAY();
    QTemporaryDir folder;
    const std::string target = folder.filePath("cancelled.avi").toStdString();
    TSyntheticInput input;
    TOrvane recorder;
    PrepareRecorder(recorder, {0, 0, 320, 240});
    EXPECT_FALSE(recorder.KeyCommandsBound());

    // A preview without a recording is enough to bind the keys.
    recorder.SetPreview(true);
    EXPECT_TRUE(recorder.KeyCommandsBound());
    EXPECT_FALSE(OthersCanGrabKey(XK_Pause));
    // The same key pauses and resumes. The wait between the two presses makes sure that the first
    // has taken effect before the second is sent.
    input.Key(XK_Pause);
    EXPECT_TRUE(WaitFor([&] { return recorder.Paused(); }, 5000));
    input.Key(XK_Pause);
    EXPECT_TRUE(WaitFor([&] { return !recorder.Paused(); }, 5000));
    recorder.SetPreview(false);
    EXPECT_FALSE(recorder.KeyCommandsBound());
    EXPECT_TRUE(OthersCanGrabKey(XK_Pause));

    // Esc during a recording ends it without saving.
    ASSERT_TRUE(recorder.StartRecording(target));
    EXPECT_TRUE(recorder.KeyCommandsBound());
    RunFor(300);
    input.Key(XK_Escape);
    ASSERT_TRUE(WaitForRunEnd(recorder));
    // Esc ends the run through the discard mode, which is why the run counts as not saved and no
    // file remains under the target's name.
    EXPECT_EQ(recorder.StopMode(), smDiscard);
    EXPECT_FALSE(recorder.SaveSucceeded());
    EXPECT_FALSE(std::filesystem::exists(target));
    EXPECT_FALSE(recorder.KeyCommandsBound());
    EXPECT_TRUE(OthersCanGrabKey(XK_Escape));
}

// Ctrl+Enter during a recording ends it and keeps it, also as the first recording.
TEST(AreaSelection, CtrlEnterDuringARecordingSavesIt) {
    REQUIRE_DISPLAY();
    QTemporaryDir folder;
    const std::string target = folder.filePath("accepted.avi").toStdString();
    TOrvane recorder;
    PrepareRecorder(recorder, {0, 0, 320, 240});
    ASSERT_TRUE(recorder.StartRecording(target));
    RunFor(300);
    // The second argument holds Ctrl down, as in the window pick, where the same keys accept the
    // area.
    TSyntheticInput().Key(XK_Return, true);
    ASSERT_TRUE(WaitForRunEnd(recorder));
    EXPECT_TRUE(recorder.SaveSucceeded());
    EXPECT_EQ(ProbeVideo(target)["width"], "320");
}

// With the preview on, the selection runs at the next tick and the preview goes on with the
// selected area and its frame.
TEST(AreaSelection, ThePreviewSelectsFirstAndThenShowsTheArea) {
    REQUIRE_DISPLAY();
    TOrvane recorder;
    PrepareRecorder(recorder, Before);
    recorder.ScreenArea().SetScreenRegion(FreeHand);
    WhenFreeHandOpen(recorder, [](TFreeHandDriver& driver) {
        EXPECT_TRUE(driver.Drag({200, 150}, {520, 390}));
    });
    recorder.SetPreview(true);
    // SetPreview returns before the selection has run, and the frame window may not exist yet, so
    // the pointer is tested before its visibility.
    ASSERT_TRUE(WaitFor(
        [&] { return recorder.FrameWindow() && recorder.FrameWindow()->isVisible(); }, 10000));
    // From (200, 150) to (520, 390) is 320 x 240.
    EXPECT_EQ(recorder.ScreenArea().Rect(), (TRect{200, 150, 320, 240}));
    EXPECT_EQ(recorder.ScreenArea().ScreenRegion(), FixedStable);
    const QRect frame = recorder.FrameWindow()->geometry();
    EXPECT_EQ(frame.left(), 196);
    // QRect's bottom is its last row. The area's last row is 150 + 240 - 1 = 389, so the frame
    // reaches two rows below it, as its left edge lies four columns outside.
    EXPECT_EQ(frame.bottom(), 150 + 240 + 1);
    EXPECT_TRUE(recorder.KeyCommandsBound());
    recorder.SetPreview(false);
    EXPECT_FALSE(recorder.KeyCommandsBound());
}

TEST(AreaSelection, EscDuringThePreviewsSelectionEndsThePreview) {
    REQUIRE_DISPLAY();
    TOrvane recorder;
    PrepareRecorder(recorder, Before);
    recorder.ScreenArea().SetScreenRegion(SelObject);
    int startsCancelled = 0;
    // Set so that the test can show the callback stays silent: it belongs to a waiting
    // StartRecording, and here just the preview was asked for.
    recorder.OnStartCancelled = [&](TOrvane*) { ++startsCancelled; };
    bool opened = false;
    WhenPickOpen(recorder, [&](TSelObjWindow& window) {
        opened = true;
        TSyntheticInput().Key(XK_Escape);
        if (!WaitFor([&] { return !window.isVisible(); }, 5000)) {
            ADD_FAILURE() << "Esc left the window open";
            window.done(QDialog::Rejected);
        }
    });
    recorder.SetPreview(true);
    ASSERT_TRUE(WaitFor([&] { return opened && !recorder.SelObjWindow(); }, 10000));
    RunFor(200);
    // The preview switches itself off after the cancelled selection; the test does not call
    // SetPreview(false).
    EXPECT_FALSE(recorder.Previewing());
    EXPECT_EQ(startsCancelled, 0) << "no start was waiting";
    // Either no frame window was made or it is hidden; both are accepted.
    EXPECT_FALSE(recorder.FrameWindow() && recorder.FrameWindow()->isVisible());
    EXPECT_EQ(recorder.ScreenArea().Rect(), Before);
    EXPECT_EQ(recorder.ScreenArea().ScreenRegion(), SelObject);
    EXPECT_FALSE(recorder.KeyCommandsBound());
}

// The owner may destroy the recorder while a selection window is open (from inside its modal
// loop): the window closes, nothing is recorded and nothing touches the recorder afterwards.
TEST(AreaSelection, TheRecorderCanBeDestroyedWhileASelectionIsOpen) {
    REQUIRE_DISPLAY();
    for (const TScreenRegion region : {FreeHand, SelObject}) {
        SCOPED_TRACE(region == FreeHand ? "free hand" : "window pick");
        QTemporaryDir folder;
        const std::string target = folder.filePath("never.avi").toStdString();
        // Held by pointer so that the script can destroy it while the selection is still on the
        // stack.
        auto recorder = std::make_unique<TOrvane>();
        PrepareRecorder(*recorder, Before);
        recorder->ScreenArea().SetScreenRegion(region);
        bool destroyed = false;
        RunWhenShown(
            [&recorder]() -> QDialog* {
                // reset clears the pointer before it deletes the recorder, so a query during or
                // after the destruction gets null and does not reach into the dying object.
                if (!recorder) return nullptr;
                if (recorder->FreeHandWindow()) return recorder->FreeHandWindow();
                return recorder->SelObjWindow();
            },
            [&](QDialog&) {
                // This runs inside the selection's own modal loop. Code that continues after that
                // loop must therefore work without the recorder.
                recorder.reset();
                destroyed = true;
            });
        // The recorder still exists here because the selection waits for the next tick. Once the
        // wait below has succeeded the pointer is null and must not be used.
        EXPECT_FALSE(recorder->StartRecording(target));
        ASSERT_TRUE(WaitFor([&] { return destroyed; }, 10000));
        RunFor(300);
        // Other top-level widgets may exist in the application, so just a visible dialog counts as
        // a selection window left behind.
        for (QWidget* widget : QApplication::topLevelWidgets())
            EXPECT_FALSE(widget->isVisible() && qobject_cast<QDialog*>(widget))
                << widget->metaObject()->className();
        EXPECT_FALSE(std::filesystem::exists(target));
    }
}
