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
};

// TAviFile::Create with settings other than the usual ones.
std::unique_ptr<TAviFile> CreateAviFile(const std::string& fileName,
                                        const TAviFileSettings& settings, TAviResult& error);

} // namespace vidmora
