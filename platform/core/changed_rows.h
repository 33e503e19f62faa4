// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <vector>

namespace vidmora {

// Rows First up to (not including) End.
struct TRowSpan {
    int First = 0;
    int End = 0;
    bool operator==(const TRowSpan&) const = default;
};

// The rows of a frame that may differ from the frame before it: spans in order that neither
// overlap nor touch, or every row where that is not known (which is what a new value says).
class TChangedRows {
public:
    static TChangedRows Every() { return {}; }
    static TChangedRows NoRows();

    bool IsEvery() const { return FEvery; }
    bool IsEmpty() const { return !FEvery && FSpans.empty(); }
    // The spans, where not every row changed.
    const std::vector<TRowSpan>& Spans() const { return FSpans; }

    // Adds rows First up to End, kept within Height rows (a frame's); nothing for an empty span.
    void Add(int first, int end, int height);
    void Add(const TChangedRows& other);
    void AddEvery();

    bool operator==(const TChangedRows&) const = default;

private:
    bool FEvery = true;
    std::vector<TRowSpan> FSpans;
};

} // namespace vidmora
