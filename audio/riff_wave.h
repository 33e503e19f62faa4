// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "audio/riff_file.h"
#include "audio/wave_format.h"

#include <cstdint>
#include <memory>

namespace vidmora {

// RIFF access to Stream for reading and writing, at position 0; none when the stream fails.
// The stream stays open when the handle goes.
std::unique_ptr<TRiffFile> OpenRiffOnStream(TStream& stream);

// Writes from position 0 a 'RIFF' 'WAVE' chunk, the whole 'fmt ' chunk with Format and its
// cbSize bytes, and the header of the 'data' chunk, both sizes 0 until the caller ascends out
// of DataChunk and then RiffChunk.
bool WriteRiffWaveHeader(TRiffFile& riff, const WAVEFORMATEX& format, TRiffChunkInfo& riffChunk,
                         TRiffChunkInfo& dataChunk);
// Empties Stream and writes the header; the handle is positioned at the start of the data.
std::unique_ptr<TRiffFile> StartWaveOnStream(TStream& stream, const WAVEFORMATEX& format,
                                             TRiffChunkInfo& riffChunk, TRiffChunkInfo& dataChunk);

// Reads the format and finds the samples of the 'WAVE' form; the position is kept. A format
// chunk of 14 or 16 bytes gives a whole record with cbSize 0. False, with no format, for
// anything that is not a complete wave header.
bool ReadRiffWaveHeader(TRiffFile& riff, TWaveFormatPtr& format, std::uint32_t& dataSize,
                        std::uint32_t& dataOffset);
// The same for a whole stream; False for an empty one.
bool ReadWaveHeaderFromStream(TStream& stream, TWaveFormatPtr& format, std::uint32_t& dataSize,
                              std::uint32_t& dataOffset);

} // namespace vidmora
