// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/compressor_catalog.h"

#include "engine/codec_choice.h"
#include "platform/avi/video_codec.h"

namespace vidmora {

// Builds the table of video compressors that take a sample frame and answers lookups in it.
// Rebuild reads each candidate straight into the slot at FCount and raises the count only after
// the last check, so the next candidate overwrites a refused one. Find and Codec look no further
// than FCount.
void TCompressorCatalog::Rebuild(const BITMAPINFOHEADER* sample) {
    FCount = 0;
    for (std::uint32_t i = 0; i <= 50; ++i) {
        ICINFO& entry = FTable[static_cast<std::size_t>(FCount)];
        if (!ICInfo(ICTYPE_VIDEO, i, entry)) continue;
        const std::shared_ptr<TVideoCodec> codec = FindVideoCodec(entry.fccHandler);
        // Without a sample frame (no screen) every codec refuses the missing format.
        if (!codec || !sample || !CodecTakesFrameOrGrown(*codec, *sample)) continue;
        HIC open = ICOpen(entry.fccType, entry.fccHandler, ICMODE_QUERY);
        if (!open) continue;
        ICGetInfo(open, &entry, sizeof entry);
        ICClose(open);
        ++FCount;
    }
    FDescriptions.clear();
    for (int i = 0; i < FCount; ++i)
        FDescriptions.push_back(IcText(Entry(i).szDescription, 128));
}

int TCompressorCatalog::Find(std::uint32_t fourCC) const {
    for (int i = 0; i < FCount; ++i)
        if (Entry(i).fccHandler == fourCC) return i;
    return -1;
}

std::shared_ptr<TVideoCodec> TCompressorCatalog::Codec(int index) const {
    // Entry checks no range, and the slot at FCount may still hold a refused candidate.
    if (index < 0 || index >= FCount) return nullptr;
    return FindVideoCodec(Entry(index).fccHandler);
}

} // namespace vidmora
