// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/core/changed_rows.h"

#include <algorithm>

namespace vidmora {

// Keeps changed rows as sorted spans with gaps between them, or as a flag for every row that
// replaces the spans. A new value has the flag set and Add ignores spans while it is, so
// collecting spans has to start from NoRows.
TChangedRows TChangedRows::NoRows() {
    TChangedRows rows;
    rows.FEvery = false;
    return rows;
}

void TChangedRows::Add(int first, int end, int height) {
    first = std::max(first, 0);
    end = std::min(end, height);
    if (FEvery || first >= end) return;
    // The spans that overlap or touch the new one merge with it.
    auto from = std::lower_bound(FSpans.begin(), FSpans.end(), first,
                                 [](const TRowSpan& span, int row) { return span.End < row; });
    auto to = std::upper_bound(from, FSpans.end(), end,
                               [](int row, const TRowSpan& span) { return row < span.First; });
    // Adding 4 to 10 to the spans 0 to 4 and 10 to 12 selects both, as touching counts, and leaves
    // the single span 0 to 12.
    if (from != to) {
        first = std::min(first, from->First);
        end = std::max(end, (to - 1)->End);
    }
    FSpans.insert(FSpans.erase(from, to), TRowSpan{first, end});
}

void TChangedRows::Add(const TChangedRows& other) {
    if (other.FEvery) {
        AddEvery();
        return;
    }
    // The span's own end serves as the height, so nothing is clipped.
    for (const TRowSpan& span : other.FSpans)
        Add(span.First, span.End, span.End);
}

void TChangedRows::AddEvery() {
    FEvery = true;
    FSpans.clear();
}

} // namespace vidmora
