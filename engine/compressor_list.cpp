// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/compressor_catalog.h"
#include "engine/orvane.h"
#include "platform/avi/video_codec.h"

namespace vidmora {

std::vector<std::string> TOrvane::GetVideoCompressors() {
    // The sample frame: the compressors listed are those that take the frame recorded now.
    const TRect area = FScreenArea.Rect();
    if (!ScreenAnswered()) {
        // A grab would ask the user for the screen; the codecs look at the frame's size and
        // depth only, which the area and the colours give.
        BITMAPINFOHEADER form{};
        FillDibHeader(form, area.Width, area.Height, FColorBits);
        FCompressors->Rebuild(area.IsEmpty() ? nullptr : &form);
        return FCompressors->Descriptions();
    }
    TDibHandle sample =
        GrabFrame(gmDib, nullptr, InvertFlag(), area.Height, area.Width, area.Top, area.Left);
    FCompressors->Rebuild(sample ? sample->Header() : nullptr);
    return FCompressors->Descriptions();
}

const std::vector<std::string>& TOrvane::CompressorList() const {
    return FCompressors->Descriptions();
}

int TOrvane::CompressorCount() const {
    return FCompressors->Count();
}

const ICINFO& TOrvane::CompressorTable(int index) const {
    return FCompressors->Entry(index);
}

int TOrvane::FindCompressor(std::uint32_t fourCC) const {
    return FCompressors->Find(fourCC);
}

void TOrvane::CompressorAbout(std::uint8_t Index, QWidget* ParentWindow) {
    if (const auto codec = FCompressors->Codec(Index); codec && codec->HasAbout())
        codec->About(ParentWindow);
}

void TOrvane::CompressorConfigure(std::uint8_t Index, QWidget* ParentWindow) {
    if (const auto codec = FCompressors->Codec(Index); codec && codec->HasConfigure())
        codec->Configure(ParentWindow);
}

void TOrvane::CompressorDialogs(std::uint8_t Index, bool& HasAbout, bool& HasConfigure) {
    const auto codec = FCompressors->Codec(Index);
    HasAbout = codec && codec->HasAbout();
    HasConfigure = codec && codec->HasConfigure();
}

} // namespace vidmora
