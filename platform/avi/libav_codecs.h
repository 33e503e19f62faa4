// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/avi/video_codec.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace vidmora {

struct TLibavCodecKind;

// The compressors built on libavcodec's encoders, in their enumeration order.
std::vector<std::shared_ptr<TVideoCodec>> BuiltInVideoCodecs();

// Whether every frame of the built-in codec FourCC is a key frame (Motion JPEG, Ut Video,
// Huffyuv, PNG), as libavcodec describes its encoder; false for any other FourCC.
bool IsIntraOnlyVideo(std::uint32_t fourCC);

// How the built-in codec FourCC drives its encoder (the first of its kinds whose encoder
// libavcodec has); null for any other FourCC.
const TLibavCodecKind* BuiltInCodecKind(std::uint32_t fourCC);

// The x264 preset of a codec not configured otherwise.
inline constexpr char DefaultX264Preset[] = "superfast";

} // namespace vidmora
