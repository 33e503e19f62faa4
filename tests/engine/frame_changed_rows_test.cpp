// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/frame_inputs.h"

#include <gtest/gtest.h>

#include <functional>

using namespace vidmora;

namespace {

// Compares what FrameChangedRows reports for two successive frames with row spans written out by
// hand. Each case copies the same base inputs, changes at most one thing in the copy, and passes
// both along with the rows the screen reported. The answer is either an exact set of spans or
// every row, and every row is also expected when there is no frame before.
TChangedRows Rows(std::vector<TRowSpan> spans) {
    TChangedRows rows = TChangedRows::NoRows();
    for (const TRowSpan& span : spans)
        rows.Add(span.First, span.End, 1000);
    return rows;
}

} // namespace

// A frame differs from the one before where the screen changed, where the cursor was and is,
// and where the time stamp's text changed; anything else that changed counts for every row.
TEST(FrameChangedRows, AddTheCursorAndTheTimeStampToTheScreensRows) {
    TFrameInputs base;
    base.Area = {100, 30, 320, 200};
    base.Colors = pf32bit;
    base.TimeStamp = QStringLiteral("2026-12-15-04-00-01");
    base.CursorWanted = true;
    // The cursor's place is on the screen, so the area's top is taken off: 70 - 30 = 40, and a
    // height of 24 ends the span at 64, the first row no longer covered.
    base.Cursor = {true, 150, 70, 16, 24, 7}; // rows 40 to 64 of the area
    const TRowSpan stamp{157, 173};

    struct Case {
        const char* what;
        std::function<void(TFrameInputs&)> change; // from the frame before to this one
        TChangedRows screen;
        std::optional<std::vector<TRowSpan>> rows; // none: every row
    };
    // A moved cursor gives two spans, the rows it left and those it covers now, 150 - 30 = 120 to
    // 144. With a new shape its rows 40 to 64 overlap the screen's 60 to 80, and one joined span,
    // 40 to 80, is expected.
    const std::vector<Case> cases{
        {"nothing else changed", [](TFrameInputs&) {}, Rows({{10, 20}}), {{{10, 20}}}},
        {"the cursor moved",
         [](TFrameInputs& now) { now.Cursor.Y = 150; },
         Rows({}),
         {{{40, 64}, {120, 144}}}},
        {"the cursor changed its shape",
         [](TFrameInputs& now) { now.Cursor.Shape = 8; },
         Rows({{60, 80}}),
         {{{40, 80}}}},
        {"the time stamp's text changed",
         [](TFrameInputs& now) { now.TimeStamp = QStringLiteral("2026-12-15-04-00-02"); },
         Rows({}),
         {{{157, 173}}}},
        {"the screen cannot tell", [](TFrameInputs&) {}, TChangedRows::Every(), std::nullopt},
        {"a filter", [](TFrameInputs& now) { now.Filters = 1; }, Rows({}), std::nullopt},
        {"eight bits", [](TFrameInputs& now) { now.Colors = pf8bit; }, Rows({}), std::nullopt},
        {"inverted", [](TFrameInputs& now) { now.Invert = 1; }, Rows({}), std::nullopt},
        {"drawn anew", [](TFrameInputs& now) { now.DrawnAnew = true; }, Rows({}), std::nullopt},
        {"another area", [](TFrameInputs& now) { now.Area.Left = 101; }, Rows({}), std::nullopt},
        {"the time stamp went away", [](TFrameInputs& now) { now.TimeStamp.clear(); }, Rows({}),
         std::nullopt},
    };
    for (const Case& c : cases) {
        // A fresh copy keeps the change of one case out of the next.
        TFrameInputs now = base;
        c.change(now);
        const TChangedRows rows = FrameChangedRows(base, now, c.screen, stamp);
        if (!c.rows)
            EXPECT_TRUE(rows.IsEvery()) << c.what;
        else
            EXPECT_EQ(rows, Rows(*c.rows)) << c.what;
    }
    EXPECT_TRUE(FrameChangedRows(std::nullopt, base, Rows({}), stamp).IsEvery())
        << "the first frame";
}
