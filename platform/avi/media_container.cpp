// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/avi/media_container.h"

#include "platform/avi/muxer_names.h"

#include <QString>

extern "C" {
#include <libavformat/avformat.h>
}

namespace vidmora {

// Ties each container to its extension, title and codecs, and decides which recorded streams it
// can take. Both lookups by name walk AllContainers and compare with ContainerExtension, so
// extensions are spelled in one place. Sound follows fixed rules built on DefaultSoundCodec, while
// video other than AVI's is put to FFmpeg through VideoCodecOfFourCC. No state is kept between
// calls.
TContainer ContainerOfFile(const std::string& fileName) {
    const QString name = QString::fromStdString(fileName);
    for (const TContainer container : AllContainers)
        if (name.endsWith(QLatin1String(ContainerExtension(container)), Qt::CaseInsensitive))
            return container;
    // No match is not reported as an error: "clip.mov" and a name without an extension both give
    // Avi.
    return TContainer::Avi;
}

// The comparison is exact, unlike that of file names: "mkv" becomes ".mkv" and matches, while
// "MKV" and ".mkv" give none.
std::optional<TContainer> ContainerNamed(const std::string& shortName) {
    for (const TContainer container : AllContainers)
        if ("." + shortName == ContainerExtension(container)) return container;
    return std::nullopt;
}

const char* ContainerExtension(TContainer container) {
    switch (container) {
    case TContainer::Matroska:
        return ".mkv";
    case TContainer::Mp4:
        return ".mp4";
    case TContainer::WebM:
        return ".webm";
    case TContainer::Gif:
        return ".gif";
    default:
        return ".avi";
    }
}

const char* ContainerTitle(TContainer container) {
    switch (container) {
    case TContainer::Matroska:
        return "Matroska (MKV)";
    case TContainer::Mp4:
        return "MP4";
    case TContainer::WebM:
        return "WebM";
    case TContainer::Gif:
        return "GIF";
    default:
        return "AVI";
    }
}

TSoundCodec DefaultSoundCodec(TContainer container) {
    switch (container) {
    case TContainer::Mp4:
        return TSoundCodec::Aac;
    case TContainer::WebM:
        return TSoundCodec::Opus;
    default:
        return TSoundCodec::Pcm;
    }
}

bool ContainerTakesSound(TContainer container, TSoundCodec codec) {
    // GIF has to be turned away first: DefaultSoundCodec falls through to Pcm for it, so the
    // comparison below would accept PCM.
    if (container == TContainer::Gif) return false;
    return codec == DefaultSoundCodec(container) ||
           (container == TContainer::Matroska && codec == TSoundCodec::Opus);
}

const char* SoundCodecTitle(TSoundCodec codec) {
    switch (codec) {
    case TSoundCodec::Aac:
        return "AAC";
    case TSoundCodec::Opus:
        return "Opus";
    default:
        return "PCM";
    }
}

std::optional<TSoundCodec> SoundCodecNamed(const std::string& shortName) {
    if (shortName == "pcm") return TSoundCodec::Pcm;
    if (shortName == "opus") return TSoundCodec::Opus;
    return std::nullopt;
}

bool ContainerTakesVideo(TContainer container, std::uint32_t fourCC) {
    if (container == TContainer::Avi) return true;
    // A GIF's frames are made anew, so what counts is a decoder for the source, not what the muxer
    // stores; uncompressed frames need none.
    if (container == TContainer::Gif)
        return fourCC == 0 || avcodec_find_decoder(VideoCodecOfFourCC(fourCC)) != nullptr;
    // Uncompressed frames are bottom-up DIBs, some with a palette, which only AVI describes.
    if (fourCC == 0) return false;
    const AVOutputFormat* muxer = av_guess_format(MuxerName(container), nullptr, nullptr);
    const AVCodecID codec = VideoCodecOfFourCC(fourCC);
    // FFmpeg's MP4 muxer describes VP9 only from what the stream format does not carry.
    if (container == TContainer::Mp4 && codec == AV_CODEC_ID_VP9) return false;
    // avformat_query_codec gives 1 for yes, 0 for no and a negative value when it cannot tell.
    // Comparing with 1 refuses the unknown case too; a plain truth test would let it through.
    return muxer && codec != AV_CODEC_ID_NONE &&
           avformat_query_codec(muxer, codec, FF_COMPLIANCE_NORMAL) == 1;
}

} // namespace vidmora
