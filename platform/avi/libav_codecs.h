#pragma once

#include "platform/avi/video_codec.h"

#include <memory>
#include <vector>

namespace vidmora {

// The compressors built on libavcodec's encoders, in their enumeration order.
std::vector<std::shared_ptr<TVideoCodec>> BuiltInVideoCodecs();

} // namespace vidmora
