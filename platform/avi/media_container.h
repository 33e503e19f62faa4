// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vidmora {

// The kinds of file a recording can be saved as. AVI is the recorder's own.
// GIF holds the picture alone, made anew from the recorded video.
enum class TContainer { Avi, Matroska, Mp4, WebM, Gif };

inline constexpr TContainer AllContainers[] = {TContainer::Avi, TContainer::Matroska,
                                               TContainer::Mp4, TContainer::WebM, TContainer::Gif};

// The container the extension of FileName chooses, whatever its case: ".mkv" Matroska,
// ".mp4" MP4, ".webm" WebM, ".gif" GIF, anything else AVI.
TContainer ContainerOfFile(const std::string& fileName);
// The container of a short name as the command line takes it ("avi", "mkv", "mp4", "webm", "gif");
// none for any other.
std::optional<TContainer> ContainerNamed(const std::string& shortName);
// ".avi", ".mkv", ".mp4", ".webm", ".gif".
const char* ContainerExtension(TContainer container);
// What the user reads: "AVI", "Matroska (MKV)", "MP4", "WebM", "GIF".
const char* ContainerTitle(TContainer container);

// How sound goes into a file: PCM as recorded, or compressed as AAC or Opus.
enum class TSoundCodec { Pcm, Aac, Opus };

// The sound codec of Container when none is asked for: PCM in AVI and Matroska files, AAC in
// MP4 ones, Opus in WebM ones.
TSoundCodec DefaultSoundCodec(TContainer container);
// Whether Container takes sound of Codec: PCM in AVI and Matroska, Opus in Matroska and WebM,
// AAC in MP4; GIF takes none.
bool ContainerTakesSound(TContainer container, TSoundCodec codec);
// "PCM", "AAC", "Opus".
const char* SoundCodecTitle(TSoundCodec codec);
// The codec of a short name as the command line takes it ("pcm", "opus"); none for any other.
std::optional<TSoundCodec> SoundCodecNamed(const std::string& shortName);

// Whether Container can hold video of the codec FourCC as it was recorded (0: uncompressed
// frames), as FFmpeg's muxer for it says. AVI holds all of them; a GIF is made from every
// video FFmpeg decodes.
bool ContainerTakesVideo(TContainer container, std::uint32_t fourCC);

} // namespace vidmora
