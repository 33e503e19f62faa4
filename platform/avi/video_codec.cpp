// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/avi/video_codec.h"

#include "platform/avi/avi_file.h"

#include "platform/avi/libav_codecs.h"

#include <algorithm>
#include <mutex>

namespace vidmora {

namespace {

// Holds the process-wide list of video compressors, which callers enumerate, search, extend and
// shrink under one mutex. The list starts with the built-in codecs when it is first used. Lookups
// hand out shared pointers, so a codec in use outlives its removal from the list.
struct TRegistry {
    std::mutex Lock;
    std::vector<std::shared_ptr<TVideoCodec>> Codecs = BuiltInVideoCodecs();
};

TRegistry& Registry() {
    // Created on the first call, which the language makes safe when several threads arrive at
    // once.
    static TRegistry registry;
    return registry;
}

} // namespace

std::shared_ptr<TVideoCodec> VideoCodecAt(std::size_t index) {
    TRegistry& registry = Registry();
    std::lock_guard guard(registry.Lock);
    return index < registry.Codecs.size() ? registry.Codecs[index] : nullptr;
}

std::shared_ptr<TVideoCodec> FindVideoCodec(std::uint32_t fourCC) {
    TRegistry& registry = Registry();
    std::lock_guard guard(registry.Lock);
    // The first match wins: a codec installed with the FourCC of an earlier one is reached through
    // VideoCodecAt but not here.
    for (const std::shared_ptr<TVideoCodec>& codec : registry.Codecs)
        if (codec->FourCC() == fourCC) return codec;
    return nullptr;
}

void InstallVideoCodec(std::shared_ptr<TVideoCodec> codec) {
    TRegistry& registry = Registry();
    std::lock_guard guard(registry.Lock);
    registry.Codecs.push_back(std::move(codec));
}

void RemoveVideoCodec(std::uint32_t fourCC) {
    TRegistry& registry = Registry();
    std::lock_guard guard(registry.Lock);
    // Removes each codec with this FourCC, a built-in one included.
    std::erase_if(registry.Codecs,
                  [fourCC](const auto& codec) { return codec->FourCC() == fourCC; });
}

std::string FourCCText(std::uint32_t fourCC) {
    std::string text(4, ' ');
    for (int i = 0; i < 4; ++i)
        text[i] = static_cast<char>((fourCC >> (8 * i)) & 0xFF);
    return text;
}

std::uint32_t FourCCFromText(const std::string& text) {
    if (text.size() != 4) return 0;
    return MakeFourCC(text[0], text[1], text[2], text[3]);
}

} // namespace vidmora
