// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary bytes to the reader of AVI files cut by a kill, with a key-frame journal taken
// from the front of the input: two bytes of its length, then the journal, then the file.
// Sanitizers catch over-reads; the checks below catch answers that would mislead a caller.

#include "platform/avi/avi_recovery_reader.h"
#include "platform/avi/libav_codecs.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace vidmora {

// The reader asks which codecs make key frames only; which does is of no matter here.
bool IsIntraOnlyVideo(std::uint32_t fourCC) {
    return fourCC % 2 != 0;
}

} // namespace vidmora

namespace {

using namespace vidmora;

void Check(bool condition) {
    if (!condition) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::size_t journalSize = std::min<std::size_t>(data[0] | data[1] << 8, size - 2);
    TMemoryStream journal, file;
    journal.Write(data + 2, static_cast<std::int64_t>(journalSize));
    file.Write(data + 2 + journalSize, static_cast<std::int64_t>(size - 2 - journalSize));
    try {
        TRiffReader riff(file);
        const TAviSource source = ReadRecoveredAviSource(riff, &journal);
        Check(source.Chunks.Count() > 0);
        Check(source.Chunks.Samples() == static_cast<std::int64_t>(source.Chunks.Count()));
        for (std::size_t index = 0; index < source.Chunks.Count(); ++index) {
            const TAviChunkList::TChunk& chunk = source.Chunks[index];
            Check(chunk.Data >= 0 && chunk.Data + chunk.Size <= file.Size());
            Check(chunk.Flags == 0 || (chunk.Flags == AVIIF_KEYFRAME && chunk.Size > 0));
        }
    } catch (const EAviReadError&) {
    } catch (const EStreamError&) {
    } catch (const std::bad_alloc&) {
    }
    return 0;
}
