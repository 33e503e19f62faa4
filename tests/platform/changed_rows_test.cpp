// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/core/changed_rows.h"

#include <gtest/gtest.h>

using namespace vidmora;

namespace {

// Checks how changed rows are collected into sorted, separate spans, and how the state "every row"
// differs from a list of spans. A span includes its first row and excludes its end. The helper
// starts from no rows, because a default-constructed object already stands for every row and would
// absorb whatever is added.
std::vector<TRowSpan> SpansAfter(const std::vector<TRowSpan>& added, int height = 100) {
    TChangedRows rows = TChangedRows::NoRows();
    for (const TRowSpan& span : added)
        rows.Add(span.First, span.End, height);
    EXPECT_FALSE(rows.IsEvery());
    return rows.Spans();
}

} // namespace

TEST(ChangedRows, SpansMergeWhereTheyOverlapOrTouchAndStayInTheFrame) {
    struct Case {
        const char* what;
        std::vector<TRowSpan> added;
        std::vector<TRowSpan> spans;
    };
    // In the bridging case, 15 to 45 reaches into both 10 to 20 and 40 to 50, so three spans
    // become one, while 70 to 80 stays apart.
    const std::vector<Case> cases{
        {"apart, kept in order", {{50, 60}, {10, 20}}, {{10, 20}, {50, 60}}},
        {"touching", {{10, 20}, {20, 30}}, {{10, 30}}},
        {"overlapping", {{10, 25}, {20, 30}}, {{10, 30}}},
        {"one bridging two", {{10, 20}, {40, 50}, {70, 80}, {15, 45}}, {{10, 50}, {70, 80}}},
        {"inside another", {{10, 50}, {20, 30}}, {{10, 50}}},
        {"past the frame's edges", {{-5, 3}, {95, 140}}, {{0, 3}, {95, 100}}},
        {"empty or outside", {{20, 20}, {30, 10}, {100, 120}, {-9, 0}}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SpansAfter(c.added), c.spans) << c.what;
}

TEST(ChangedRows, EveryRowAbsorbsWhatIsAdded) {
    TChangedRows rows;
    EXPECT_TRUE(rows.IsEvery()) << "what is not known is every row";
    rows.Add(10, 20, 100);
    EXPECT_TRUE(rows.IsEvery());
    // Every row has no spans, just like no rows at all, so a caller must ask IsEvery before
    // relying on Spans.
    EXPECT_TRUE(rows.Spans().empty());

    TChangedRows some = TChangedRows::NoRows();
    EXPECT_TRUE(some.IsEmpty());
    some.Add(5, 8, 100);
    TChangedRows more = TChangedRows::NoRows();
    more.Add(8, 12, 100);
    some.Add(more);
    EXPECT_EQ(some.Spans(), (std::vector<TRowSpan>{{5, 12}}));
    some.Add(TChangedRows::Every());
    EXPECT_TRUE(some.IsEvery());
}
