#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vidmora {

// The kinds of file a recording can be saved as. AVI is the recorder's own.
enum class TContainer { Avi, Matroska, Mp4 };

inline constexpr TContainer AllContainers[] = {TContainer::Avi, TContainer::Matroska,
                                               TContainer::Mp4};

// The container the extension of FileName chooses, whatever its case: ".mkv" Matroska,
// ".mp4" MP4, anything else AVI.
TContainer ContainerOfFile(const std::string& fileName);
// The container of a short name as the command line takes it ("avi", "mkv", "mp4"); none for
// any other.
std::optional<TContainer> ContainerNamed(const std::string& shortName);
// ".avi", ".mkv", ".mp4".
const char* ContainerExtension(TContainer container);
// What the user reads: "AVI", "Matroska (MKV)", "MP4".
const char* ContainerTitle(TContainer container);

// Whether Container can hold video of the codec FourCC as it was recorded (0: uncompressed
// frames), as FFmpeg's muxer for it says. AVI holds all of them.
bool ContainerTakesVideo(TContainer container, std::uint32_t fourCC);

} // namespace vidmora
