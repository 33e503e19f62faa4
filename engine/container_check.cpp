#include "engine/container_check.h"

#include "engine/codec_choice.h"
#include "platform/avi/media_container.h"
#include "platform/avi/video_codec.h"

namespace vidmora {

std::uint32_t SavedVideoCodec(const TRunSettings& settings) {
    if (settings.RecordType == NoCompress) return 0;
    if (settings.SelectedCompressor == -1 || settings.CompressorHandler == 0)
        return DefaultCodecHandler;
    return settings.CompressorHandler;
}

std::string ContainerProblem(const std::string& target, std::uint32_t fourCC) {
    const TContainer container = ContainerOfFile(target);
    if (ContainerTakesVideo(container, fourCC)) return "";
    std::string takers;
    for (const TContainer other : AllContainers)
        if (ContainerTakesVideo(other, fourCC))
            takers += std::string(takers.empty() ? "" : " and ") + ContainerTitle(other);
    std::string codec = "uncompressed frames";
    if (fourCC != 0) {
        const std::shared_ptr<TVideoCodec> known = FindVideoCodec(fourCC);
        codec = (known ? known->Name() + " (" + FourCCText(fourCC) + ")" : FourCCText(fourCC)) +
                " video";
    }
    return "Cannot record into \"" + target + "\": " + ContainerTitle(container) +
           " files cannot hold " + codec + "; " + takers + " files can.";
}

std::string SoundCodecProblem(const TRunSettings& settings) {
    const bool sound = settings.UseAudio || !settings.MergeAudioFile.empty();
    const TContainer container = ContainerOfFile(settings.TargetFileName);
    if (!sound || !settings.SoundCodec || ContainerTakesSound(container, *settings.SoundCodec))
        return "";
    std::string takers;
    for (const TContainer other : AllContainers)
        if (ContainerTakesSound(other, *settings.SoundCodec))
            takers += std::string(takers.empty() ? "" : " and ") + ContainerTitle(other);
    return "Cannot record into \"" + settings.TargetFileName + "\": " + ContainerTitle(container) +
           " files cannot hold " + SoundCodecTitle(*settings.SoundCodec) + " sound; " + takers +
           " files can.";
}

} // namespace vidmora
