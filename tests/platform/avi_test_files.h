// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "byte_writing.h"
#include "platform/avi/avi_file_settings.h"
#include "platform/avi/bitmap_info_header.h"

#include <cstdint>
#include <string>
#include <vector>

// Files for the tests of reading and saving AVI files: video written with the AVI writer,
// sound and odd files put together byte by byte.

// Frames of 32 x 16 pixels at 24 bits, 10 a second, each with a pattern of its own.
inline constexpr int FrameWidth = 32;
inline constexpr int FrameHeight = 16;
inline constexpr int FrameSize = FrameWidth * FrameHeight * 3;
inline constexpr std::uint32_t FramesPerSecond = 10;

// The frames of the video the tests record: most positions, with gaps and an empty last
// position.
inline const std::vector<int> Frames = {0, 1, 2, 4, 5, 8, 9, 11};
inline constexpr int Positions = 13;
bool HasFrame(int position);

// The header of uncompressed Width x Height frames at Bits bits.
vidmora::BITMAPINFOHEADER DibHeader(int width, int height, int bits);

// The BITMAPINFOHEADER of the frames: BI_RGB, rows bottom up.
TBytes FrameFormat();
// Frame Number as stored, rows bottom up.
TBytes Frame(int number);
// Frame Number as ffmpeg decodes it to bgr24, rows top down.
TBytes DecodedFrame(int number);

// An AVI file with a video stream "Screen" of Length positions, Rate a second: those in Frames
// hold Frame(position), the others are empty. True when the writer took every call.
bool WriteVideoFile(const std::string& fileName, const std::vector<int>& frames, int length,
                    const vidmora::TAviFileSettings& settings = {},
                    std::uint32_t rate = FramesPerSecond);

// Sound of 8000 samples a second, mono, 16 bits: Samples samples of a known sweep.
inline constexpr std::uint32_t SampleRate = 8000;
TBytes Sound(int samples);

// The 'fmt ' of sound of format Tag (1 PCM, 3 IEEE float) at SampleRate: Channels of Bits each, in
// a WAVEFORMATEX, or with a channel mask in a WAVEFORMATEXTENSIBLE whose SubFormat is Tag's.
TBytes SoundFormat(std::uint16_t tag, int bits, int channels, std::uint32_t channelMask = 0);

// The 'fmt ' of PCM at SampleRate, mono, 16 bits: a PCMWAVEFORMAT (16 bytes), a WAVEFORMATEX
// (18) or a WAVEFORMATEXTENSIBLE (40) with the channel mask of front centre, which ffmpeg
// needs to not guess the channel layout.
enum class TWaveFormatKind { PcmWaveFormat, WaveFormatEx, Extensible };
TBytes PcmFormat(TWaveFormatKind kind);

// A RIFF chunk of Id (four characters) with Data, padded; a list or RIFF of Type with Chunks.
TBytes Chunk(const std::string& id, const TBytes& data);
TBytes List(const std::string& id, const std::string& type, const std::vector<TBytes>& chunks);
// A WAV file of Format and Data.
TBytes WaveFile(const TBytes& format, const TBytes& data);

// The chunks of the file's first 'movi' list in file order, as "00db:1536" (id and size).
std::vector<std::string> MoviChunks(const std::string& fileName);

void WriteBytes(const std::string& fileName, const TBytes& bytes);
TBytes ReadBytes(const std::string& fileName);
