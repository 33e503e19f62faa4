// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/avi/avi_file.h"

#include <cstdint>
#include <memory>
#include <string>

namespace vidmora {

// How the writer lays out a file.
struct TAviFileSettings {
    // The most bytes a RIFF of the file may take (header included; below 4 GB, as its size is
    // 32 bits). Readers of plain AVI files are safe up to about 1 GB: a file that stays within
    // the limit is one RIFF 'AVI ', and past it the file continues in OpenDML RIFFs 'AVIX' of
    // up to the limit each. A file has at most SuperIndexEntries (256) RIFFs, so 256 GB with
    // the default limit; a write that needs more is refused with AVIERR_BADSIZE and the file
    // ends with the chunks written before.
    std::int64_t RiffLimit = std::int64_t{1} << 30;
    // Whether TAviStream::WriteFrom has the kernel copy the data. Without, it is read and
    // written as where the kernel cannot copy between the two files.
    bool CopyInKernel = true;
    // For a file that must outlive a kill of the process writing it (the recorder's temporary
    // file): the header list goes onto the disk before the first chunk, what is written gets
    // onto the disk about every second (TFileStream::SyncPeriodically), and every chunk, empty
    // ones too, is noted in the key-frame journal KeyJournalName(file name), which Close
    // removes once the file is complete.
    bool Durable = false;
};

// Where a durable file's chunks and their flags are noted: one TKeyJournalRecord per chunk, in
// the order the chunks were written. A compressed chunk does not say whether it is a key frame.
std::string KeyJournalName(const std::string& aviFileName);

struct TKeyJournalRecord {
    std::int64_t Offset; // of the chunk's header in the file
    std::uint32_t Size;  // of the chunk's data
    std::uint32_t Flags; // AVIIF_KEYFRAME or 0
};
// Each record is stored as these 16 bytes, little-endian.
inline constexpr std::int64_t KeyJournalRecordSize = 16;

// TAviFile::Create with settings other than the usual ones.
std::unique_ptr<TAviFile> CreateAviFile(const std::string& fileName,
                                        const TAviFileSettings& settings, TAviResult& error);

} // namespace vidmora
