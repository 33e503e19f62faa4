// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/avi/row_block_converter.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <algorithm>

namespace vidmora {

namespace {

// Converts only the sixteen-row blocks near changed rows and leaves the rest of the target as it
// is. Convert widens the changed spans to whole blocks, runs swscale on each block plus a margin
// into a scratch frame, and copies just the block's own rows from there into the target. The
// swscale contexts and the scratch frame are kept from call to call and freed in the destructor.
// They are shared without a lock, so calls on one converter must not overlap.
constexpr int BlockRows = 16;
// How far the conversion's filters reach above and below a row at most (the bicubic chroma
// filter that halves the height: four rows): a changed row changes the rows this near too, and
// a block is converted together with the rows this near.
constexpr int FilterReach = 8;
// Conversions of this many block heights are kept at most.
constexpr std::size_t KeptScalers = 16;

} // namespace

TRowBlockConverter::TRowBlockConverter(int width, int height, AVPixelFormat source,
                                       AVPixelFormat target, int flags)
    : FWidth(width), FHeight(height), FSource(source), FTarget(target), FFlags(flags) {}

TRowBlockConverter::~TRowBlockConverter() {
    for (auto& [height, scaler] : FScalers)
        sws_freeContext(scaler);
    av_frame_free(&FScratch);
}

SwsContext* TRowBlockConverter::ScalerFor(int height) {
    if (const auto found = FScalers.find(height); found != FScalers.end()) return found->second;
    // A context is bound to one height, and heights vary with how blocks merge. When the store is
    // full it is emptied as a whole; Convert uses each context before asking for the next, so none
    // is freed while in use.
    if (FScalers.size() >= KeptScalers) {
        for (auto& [kept, scaler] : FScalers)
            sws_freeContext(scaler);
        FScalers.clear();
    }
    SwsContext* scaler = sws_getContext(FWidth, height, FSource, FWidth, height, FTarget, FFlags,
                                        nullptr, nullptr, nullptr);
    // A failed context is not stored, so the next request for this height tries again.
    if (scaler) FScalers.emplace(height, scaler);
    return scaler;
}

bool TRowBlockConverter::Convert(const std::uint8_t* topRow, std::ptrdiff_t rowStep,
                                 const TChangedRows& rows, AVFrame& target) {
    if (!FScratch) {
        FScratch = av_frame_alloc();
        if (!FScratch) return false;
        FScratch->format = FTarget;
        // Sized for the whole frame, so a slice of any height fits when it is written from the
        // top.
        FScratch->width = FWidth;
        FScratch->height = FHeight;
        if (av_frame_get_buffer(FScratch, 0) < 0) return false;
    }
    const AVPixFmtDescriptor* format = av_pix_fmt_desc_get(FTarget);
    const int planes = av_pix_fmt_count_planes(FTarget);
    int planeRowBytes[4] = {};
    av_image_fill_linesizes(planeRowBytes, FTarget, FWidth);

    TChangedRows blocks = TChangedRows::NoRows();
    // Changed row 20 alone (20 to 21) becomes rows 0 to 32: (20 - 8) rounds down to 0, and 21 + 8
    // rounds up to 32. Add clips the end to the frame and merges neighbouring blocks, so that no
    // row is converted as part of two blocks' own rows.
    for (const TRowSpan& span : rows.Spans())
        blocks.Add(std::max(span.First - FilterReach, 0) / BlockRows * BlockRows,
                   (span.End + FilterReach + BlockRows - 1) / BlockRows * BlockRows, FHeight);
    for (const TRowSpan& block : blocks.Spans()) {
        const int first = std::max(block.First - FilterReach, 0);
        const int end = std::min(block.End + FilterReach, FHeight);
        SwsContext* scaler = ScalerFor(end - first);
        if (!scaler) return false;
        const std::uint8_t* source[4] = {topRow + first * rowStep};
        const int sourceStrides[4] = {static_cast<int>(rowStep)};
        // The slice is passed as a complete picture starting at row 0, so its result lies at the
        // top of the scratch frame and not at the rows it has in the source.
        if (sws_scale(scaler, source, sourceStrides, 0, end - first, FScratch->data,
                      FScratch->linesize) < 0)
            return false;
        for (int plane = 0; plane < planes; ++plane) {
            // Planes 1 and 2 hold chroma, which may have fewer rows; planes 0 and 3 have full
            // height.
            const int shift = (plane == 1 || plane == 2) ? format->log2_chroma_h : 0;
            // Skips the margin above the block: for block 32 to 48 the slice starts at row 24, so
            // copying starts at scratch row 8, or at 4 in a chroma plane of half height.
            const int from = (block.First - first) >> shift;
            // Five rows with a shift of 1 give 3, which keeps the last chroma row of a frame with
            // an odd height.
            const int count = -((-(block.End - block.First)) >> shift); // rounded up
            av_image_copy_plane(
                target.data[plane] + std::ptrdiff_t{block.First >> shift} * target.linesize[plane],
                target.linesize[plane],
                FScratch->data[plane] + std::ptrdiff_t{from} * FScratch->linesize[plane],
                FScratch->linesize[plane], planeRowBytes[plane], count);
        }
    }
    return true;
}

} // namespace vidmora
