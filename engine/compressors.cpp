/*
 * Lists the video compressors that accept the current screen frame, and opens their about and
 * configure dialogs. GetVideoCompressors fills FCompressorTable and FCompressorCount, and the
 * dialog methods index into that table, so an index is meaningful only for the latest listing.
 * Codecs are opened through WithCodec for the length of one call, then closed.
 */
#include "engine/orvane.h"

namespace vidmora {

namespace {

// Runs Work on the table entry's codec opened for queries; nothing when it does not open.
template <class Work> void WithCodec(const ICINFO& entry, Work work) {
    if (HIC codec = ICOpen(entry.fccType, entry.fccHandler, ICMODE_QUERY)) {
        work(codec);
        ICClose(codec);
    }
}

} // namespace

std::vector<std::string> TOrvane::GetVideoCompressors() {
    // The sample frame: without it (no screen) every codec refuses the missing format.
    const TRect area = FScreenArea.Rect();
    TDibHandle sample =
        GrabFrame(gmDib, nullptr, InvertFlag(), area.Height, area.Width, area.Top, area.Left);
    int count = 0;
    for (std::uint32_t i = 0; i <= 50; ++i) {
        ICINFO& entry = FCompressorTable[count];
        if (!ICInfo(ICTYPE_VIDEO, i, entry)) continue;
        // WithCodec runs the lambda before it returns, so the captured entry and count are still
        // valid. If the codec does not open or refuses the frame, count stays put and the next
        // compressor reuses the slot.
        WithCodec(entry, [&](HIC codec) {
            if (ICCompressQuery(codec, sample ? sample->Header() : nullptr, nullptr) == ICERR_OK) {
                ICGetInfo(codec, &entry, sizeof entry);
                ++count;
            }
        });
    }
    FCompressorCount = count;
    FCompressorList.clear();
    for (int i = 0; i < count; ++i)
        FCompressorList.push_back(IcText(FCompressorTable[i].szDescription, 128));
    FreeDib(sample);
    return FCompressorList;
}

void TOrvane::CompressorAbout(std::uint8_t Index, QWidget* ParentWindow) {
    if (Index < FCompressorCount)
        WithCodec(FCompressorTable[Index], [&](HIC codec) { ICAbout(codec, ParentWindow); });
}

void TOrvane::CompressorConfigure(std::uint8_t Index, QWidget* ParentWindow) {
    if (Index < FCompressorCount)
        WithCodec(FCompressorTable[Index], [&](HIC codec) { ICConfigure(codec, ParentWindow); });
}

// Both answers are cleared first, so an index past the list or a codec that does not open reports
// no dialogs.
void TOrvane::CompressorDialogs(std::uint8_t Index, bool& HasAbout, bool& HasConfigure) {
    HasAbout = false;
    HasConfigure = false;
    if (Index < FCompressorCount)
        WithCodec(FCompressorTable[Index], [&](HIC codec) {
            HasAbout = ICQueryAbout(codec);
            HasConfigure = ICQueryConfigure(codec);
        });
}

} // namespace vidmora
