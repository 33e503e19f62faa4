/*
 * Ties containers to file extensions, titles and FFmpeg muxers. Both name lookups compare against
 * ContainerExtension, so its strings decide what is recognised. ContainerOfFile falls back to AVI,
 * while ContainerNamed reports an unknown name.
 */
#include "platform/avi/media_container.h"

#include "platform/avi/muxer_names.h"

#include <QString>

extern "C" {
#include <libavformat/avformat.h>
}

namespace vidmora {

TContainer ContainerOfFile(const std::string& fileName) {
    const QString name = QString::fromStdString(fileName);
    for (const TContainer container : AllContainers)
        if (name.endsWith(QLatin1String(ContainerExtension(container)), Qt::CaseInsensitive))
            return container;
    return TContainer::Avi;
}

// Case matters here, unlike in ContainerOfFile: "mkv" becomes ".mkv" and matches, while "MKV" or
// ".mkv" gives none.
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
    default:
        return "AVI";
    }
}

bool ContainerTakesVideo(TContainer container, std::uint32_t fourCC) {
    if (container == TContainer::Avi) return true;
    // Uncompressed frames are bottom-up DIBs, some with a palette, which only AVI describes.
    if (fourCC == 0) return false;
    const AVOutputFormat* muxer = av_guess_format(MuxerName(container), nullptr, nullptr);
    const AVCodecID codec = VideoCodecOfFourCC(fourCC);
    // The muxer is null when FFmpeg was built without it. The query gives 1 for yes, 0 for no and
    // a negative number when it cannot tell, so an unknown answer counts as no.
    return muxer && codec != AV_CODEC_ID_NONE &&
           avformat_query_codec(muxer, codec, FF_COMPLIANCE_NORMAL) == 1;
}

} // namespace vidmora
