// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/container_check.h"

#include "engine/codec_choice.h"
#include "platform/avi/media_container.h"
#include "platform/avi/video_codec.h"

#include <cmath>
#include <vector>

namespace vidmora {

// Works out, from the settings of a run, whether its target file can hold the video and sound, and
// words the message for the user when it cannot. ContainerProblem and SoundCodecProblem both take
// the container from the target's name and let KindsThat name the kinds of file that would do.
// GifLengthNotice only warns of a large file. In all three an empty string means there is nothing
// to tell.
std::uint32_t SavedVideoCodec(const TRunSettings& settings) {
    // Tested first, so that a compressor still selected does not count in an uncompressed run.
    if (settings.RecordType == NoCompress) return 0;
    if (settings.SelectedCompressor == -1 || settings.CompressorHandler == 0)
        return DefaultCodecHandler;
    return settings.CompressorHandler;
}

namespace {

// "AVI", "AVI and GIF", "AVI, Matroska (MKV) and GIF": the kinds of file that Take.
template <typename TTakes> std::string KindsThat(TTakes takes) {
    std::vector<std::string> kinds;
    for (const TContainer container : AllContainers)
        if (takes(container)) kinds.emplace_back(ContainerTitle(container));
    std::string text;
    // The test for the first kind comes before the one for the last: a single kind is both, and
    // must get no " and " before it.
    for (std::size_t k = 0; k < kinds.size(); ++k)
        text += (k == 0 ? "" : k + 1 == kinds.size() ? " and " : ", ") + kinds[k];
    return text;
}

} // namespace

std::string ContainerProblem(const std::string& target, std::uint32_t fourCC) {
    const TContainer container = ContainerOfFile(target);
    if (ContainerTakesVideo(container, fourCC)) return "";
    const std::string takers =
        KindsThat([&](TContainer other) { return ContainerTakesVideo(other, fourCC); });
    std::string codec = "uncompressed frames";
    if (fourCC != 0) {
        const std::shared_ptr<TVideoCodec> known = FindVideoCodec(fourCC);
        // A codec that is not found is named by its FourCC text alone.
        codec = (known ? known->Name() + " (" + FourCCText(fourCC) + ")" : FourCCText(fourCC)) +
                " video";
    }
    return "Cannot record into \"" + target + "\": " + ContainerTitle(container) +
           " files cannot hold " + codec + "; " + takers + " files can.";
}

std::string GifLengthNotice(const TRunSettings& settings) {
    if (ContainerOfFile(settings.TargetFileName) != TContainer::Gif) return "";
    // Exactly 60 planned seconds still pass without a notice. Zero or less means no limit, which
    // always gets one.
    if (settings.PlannedSeconds > 0 && settings.PlannedSeconds <= GifLengthNoticeSeconds) return "";
    const std::string length =
        settings.PlannedSeconds > 0
            ? "is to run " + std::to_string(std::lround(settings.PlannedSeconds)) + " s"
            : "has no time limit";
    return "This recording " + length + ": a GIF of more than " +
           std::to_string(std::lround(GifLengthNoticeSeconds)) +
           " s makes a large file. WebM with AV1 keeps long recordings small.";
}

std::string SoundCodecProblem(const TRunSettings& settings) {
    const bool sound = settings.UseAudio || !settings.MergeAudioFile.empty();
    const TContainer container = ContainerOfFile(settings.TargetFileName);
    // No sound codec asked for means no problem to report. This test must stay ahead of the
    // container check, which dereferences SoundCodec. A sound file to be merged counts as sound
    // even when none is recorded.
    if (!sound || !settings.SoundCodec || ContainerTakesSound(container, *settings.SoundCodec))
        return "";
    const std::string takers = KindsThat(
        [&](TContainer other) { return ContainerTakesSound(other, *settings.SoundCodec); });
    return "Cannot record into \"" + settings.TargetFileName + "\": " + ContainerTitle(container) +
           " files cannot hold " + SoundCodecTitle(*settings.SoundCodec) + " sound; " + takers +
           " files can.";
}

} // namespace vidmora
