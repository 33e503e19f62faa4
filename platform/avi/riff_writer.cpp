// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/avi/riff_writer.h"

#include <vector>

namespace vidmora {

namespace {

// Writes chunk headers, payloads and list sizes in little-endian order whatever the byte order of
// the host. A list is first written with size zero and patched once its end is known, so the
// stream must be able to seek back. The writer remembers nothing between calls: the caller keeps
// the position that BeginList returns and passes it to EndList after the list's last chunk.
constexpr std::uint32_t JunkId = 0x4B4E554A; // 'JUNK'

void PutUInt32(std::uint8_t* bytes, std::uint32_t value) {
    // The lowest byte goes first, so 0x4B4E554A is stored as 4A 55 4E 4B, the letters JUNK in
    // reading order.
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

} // namespace

void TRiffWriter::WriteChunkHeader(std::uint32_t id, std::uint32_t size) {
    // One write for both fields: this runs once per frame.
    std::uint8_t header[8];
    PutUInt32(header, id);
    PutUInt32(header + 4, size);
    FStream.WriteBuffer(header, sizeof header);
}

void TRiffWriter::WriteListHeader(std::uint32_t id, std::uint32_t size, std::uint32_t type) {
    WriteChunkHeader(id, size);
    WriteUInt32(type);
}

void TRiffWriter::WriteChunk(std::uint32_t id, const void* data, std::uint32_t size) {
    // Header, data and pad byte in one write: a frame's chunk is written at once.
    std::uint8_t header[8];
    PutUInt32(header, id);
    PutUInt32(header + 4, size);
    // The third buffer is one byte long for odd sizes and has no length for even ones. The size
    // field leaves the pad out: 5 data bytes store a size of 5 but take 14 bytes in the stream.
    FStream.WriteBuffers({{header, sizeof header}, {data, size}, {"", size % 2}});
}

void TRiffWriter::WritePad(std::uint32_t size) {
    if (size % 2 != 0) FStream.WriteBuffer("", 1);
}

void TRiffWriter::WriteJunk(std::uint32_t size) {
    const std::vector<std::uint8_t> zeros(size);
    WriteChunk(JunkId, zeros.data(), size);
}

std::int64_t TRiffWriter::BeginList(std::uint32_t id, std::uint32_t type) {
    const std::int64_t start = FStream.Position();
    WriteListHeader(id, 0, type);
    return start;
}

void TRiffWriter::EndList(std::int64_t start) {
    const std::int64_t end = FStream.Position();
    FStream.SetPosition(start + 4);
    // The size counts what follows the id and size fields, the list type included: a list from 100
    // to 150 stores 42.
    WriteUInt32(static_cast<std::uint32_t>(end - start - RiffChunkHeaderSize));
    // Back to the end, or the next chunk would overwrite the list's contents.
    FStream.SetPosition(end);
}

void TRiffWriter::WriteUInt16(std::uint16_t value) {
    const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(value),
                                   static_cast<std::uint8_t>(value >> 8)};
    FStream.WriteBuffer(bytes, sizeof bytes);
}

void TRiffWriter::WriteUInt32(std::uint32_t value) {
    std::uint8_t bytes[4];
    PutUInt32(bytes, value);
    FStream.WriteBuffer(bytes, sizeof bytes);
}

} // namespace vidmora
