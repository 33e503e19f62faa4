// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/codec_choice.h"

#include "engine/container_check.h"
#include "engine/orvane.h"
#include "engine/recording_run.h"
#include "platform/avi/video_codec.h"

#include <algorithm>
#include <cstdlib>

namespace vidmora {

// Settles which codec a run compresses with and which frame size it records at. ChooseCodec tries
// the selected codec on the grabbed frame, then on new grabs at multiples of 2, 4 and 8, and turns
// to DefaultCodecIfAgreed when no such codec can be used. CodecTakesFrameOrGrown tries growing
// sizes on a header alone, without a grab. AdjustedDimension does the rounding for
// AdjustFrameSize: value 1366 with step 4 and bound 1366 sets roundedUp to 1368 and returns 1364.
int AdjustedDimension(int value, int step, int bound, int& roundedUp) {
    const int rest = value % step;
    roundedUp = rest == 0 ? value : value + step - rest;
    return roundedUp > bound ? value - rest : roundedUp;
}

// Frame is a plain frame of the screen, as the grab gives it.
bool CodecTakesFrameOrGrown(const TVideoCodec& codec, const BITMAPINFOHEADER& frame) {
    if (codec.Accepts(frame)) return true;
    // Integer division drops the remainder: 101 with step 4 gives 104 / 4 * 4 = 104, and 104 stays
    // 104.
    const auto grown = [](int value, int step) { return (value + step - 1) / step * step; };
    for (int step = 2; step <= LargestSizeStep; step *= 2) {
        BITMAPINFOHEADER larger = frame;
        larger.biWidth = grown(frame.biWidth, step);
        // A top-down frame keeps its negative height.
        larger.biHeight =
            frame.biHeight < 0 ? -grown(-frame.biHeight, step) : grown(frame.biHeight, step);
        // The image size has to match the grown dimensions, and a top-down height is negative,
        // hence the abs.
        larger.biSizeImage = static_cast<std::uint32_t>(
            DibRowBytes(larger.biWidth, larger.biBitCount) * std::abs(larger.biHeight));
        if (codec.Accepts(larger)) return true;
    }
    return false;
}

void TRecordingRun::AdjustFrameSize(int step) {
    const TRect area = FRecorder.FScreenArea.Rect();
    int widthUp = 0, heightUp = 0;
    FSettings.Width = AdjustedDimension(area.Width, step, FRecorder.FInitialDesktopWidth, widthUp);
    FSettings.Height =
        AdjustedDimension(area.Height, step, FRecorder.FInitialDesktopHeight, heightUp);
    // The area takes the rounded-up size at once; the next step starts from it.
    FRecorder.FScreenArea.SetRect(TRect{area.Left, area.Top, widthUp, heightUp});
}

void TRecordingRun::UseDefaultCodec() {
    FCodecHandler = DefaultCodecHandler;
    FDefaultCodec = true;
    FRecorder.SetCodec(DefaultCodecHandler, DefaultCodecName);
}

TRecordingRun::TCodecChoice TRecordingRun::DefaultCodecIfAgreed(const std::string& question) {
    // The container is checked before the user is asked, so nobody agrees to a codec that the
    // target file cannot hold.
    if (!ContainerProblem(FSettings.TargetFileName, DefaultCodecHandler).empty())
        return TCodecChoice::Unfit;
    if (!FRecorder.Ask(question)) return TCodecChoice::Refused;
    UseDefaultCodec();
    return TCodecChoice::Chosen;
}

// On return dib holds the frame last grabbed, which may not be the one passed in; after GrabFailed
// it is null.
TRecordingRun::TCodecChoice TRecordingRun::ChooseCodec(TDibHandle& dib) {
    if (FSettings.SelectedCompressor == -1) return DefaultCodecIfAgreed(QuestionC);
    // A handler of 0 is not looked up: it leaves codec null and leads to QuestionB, as an
    // unavailable codec does.
    const std::shared_ptr<TVideoCodec> codec =
        FSettings.CompressorHandler != 0 ? FindVideoCodec(FSettings.CompressorHandler) : nullptr;
    if (!codec || !codec->Available()) return DefaultCodecIfAgreed(QuestionB);

    // Sizes that are multiples of 2, 4 and 8 in turn, until the codec takes the frame.
    int step = 1;
    while (!codec->Accepts(*dib->Header())) {
        step *= 2;
        // Reached with step 16, once the sizes for 2, 4 and 8 have all been refused.
        if (step > LargestSizeStep) return DefaultCodecIfAgreed(QuestionA);
        AdjustFrameSize(step);
        FreeDib(dib);
        if (!(dib = Grab(gmDib, nullptr))) return TCodecChoice::GrabFailed;
    }
    // During the search the area held the rounded-up size; now it takes the size in FSettings,
    // which may have been rounded down. At step 1 nothing was adjusted.
    if (step > 1) {
        const TRect area = FRecorder.FScreenArea.Rect();
        FRecorder.FScreenArea.SetRect(
            TRect{area.Left, area.Top, FSettings.Width, FSettings.Height});
    }
    FCodecHandler = FSettings.CompressorHandler;
    FRecorder.SetCodec(FCodecHandler, FSettings.CompressorName);
    return TCodecChoice::Chosen;
}

TAviCompressOptions RunCompressOptions(std::uint32_t handler, int keyFramesEvery, int quality,
                                       int msPerFrame) {
    TAviCompressOptions options;
    options.fccType = streamtypeVIDEO;
    options.fccHandler = handler;
    options.dwKeyFrameEvery = static_cast<std::uint32_t>(keyFramesEvery);
    options.dwQuality = static_cast<std::uint32_t>(quality);
    options.dwFlags = 12;
    // A negative interval would turn into a huge unsigned number, so it counts as 0.
    options.FrameIntervalMs = static_cast<std::uint32_t>(std::max(msPerFrame, 0));
    return options;
}

} // namespace vidmora
