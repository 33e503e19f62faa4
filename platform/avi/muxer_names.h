// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/avi/media_container.h"

#include <cstdint>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace vidmora {

// The name of FFmpeg's muxer that writes Container (not AVI, which the recorder writes itself).
inline const char* MuxerName(TContainer container) {
    switch (container) {
    case TContainer::Mp4:
        return "mp4";
    case TContainer::WebM:
        return "webm";
    case TContainer::Gif:
        return "gif";
    default:
        return "matroska";
    }
}

// FFmpeg's codec of compressed video whose AVI FourCC is FourCC; none when FFmpeg knows none.
inline AVCodecID VideoCodecOfFourCC(std::uint32_t fourCC) {
    const AVCodecTag* const tags[] = {avformat_get_riff_video_tags(), nullptr};
    return av_codec_get_id(tags, fourCC);
}

} // namespace vidmora
