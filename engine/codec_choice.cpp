#include "engine/codec_choice.h"

#include "engine/orvane.h"

namespace vidmora {

int AdjustedDimension(int value, int step, int bound, int& roundedUp) {
    const int rest = value % step;
    roundedUp = rest == 0 ? value : value + step - rest;
    return roundedUp > bound ? value - rest : roundedUp;
}

void TOrvane::AdjustFrameSize(int step, int& width, int& height) {
    const TRect area = FScreenArea.Rect();
    int widthUp = 0, heightUp = 0;
    width = AdjustedDimension(area.Width, step, FInitialDesktopWidth, widthUp);
    height = AdjustedDimension(area.Height, step, FInitialDesktopHeight, heightUp);
    // The area takes the rounded-up size at once; the next step starts from it.
    FScreenArea.SetRect(TRect{area.Left, area.Top, widthUp, heightUp});
}

int TOrvane::ChooseCodec(TDibHandle& dib) {
    const int selected = FSelectedCompressor;
    if (selected == -1) {
        if (!Ask(QuestionC)) return UserAbort();
        UseDefaultCodec();
        return 1;
    }
    const ICINFO entry =
        selected >= 0 && selected < FCompressorCount ? FCompressorTable[selected] : ICINFO{};
    HIC codec =
        entry.fccHandler != 0 ? ICOpen(entry.fccType, entry.fccHandler, ICMODE_QUERY) : nullptr;
    if (!codec) {
        if (!Ask(QuestionB)) return UserAbort();
        UseDefaultCodec();
        return 1;
    }

    // Sizes that are multiples of 2, 4 and 8 in turn, until the codec takes the frame.
    int step = 1;
    int width = dib->Header()->biWidth, height = dib->Header()->biHeight;
    while (ICCompressQuery(codec, dib->Header(), nullptr) != ICERR_OK) {
        step *= 2;
        if (step > 8) break;
        AdjustFrameSize(step, width, height);
        FreeDib(dib);
        const TRect area = FScreenArea.Rect();
        dib = GrabFrame(gmDib, nullptr, InvertFlag(), height, width, area.Top, area.Left);
        if (!dib) {
            ICClose(codec);
            return FirstGrabFailed();
        }
    }
    ICClose(codec);
    if (step > 8) {
        if (!Ask(QuestionA)) return UserAbort();
        UseDefaultCodec();
        return 1;
    }
    if (step > 1) {
        const TRect area = FScreenArea.Rect();
        FScreenArea.SetRect(TRect{area.Left, area.Top, width, height});
    }
    FCodecHandler = entry.fccHandler;
    std::lock_guard guard(FTextLock);
    FVideoCodecName = IcText(entry.szName, 16);
    return 1;
}

} // namespace vidmora
