#pragma once

#include "platform/avi/avi_file.h"

#include <cstdint>
#include <memory>
#include <string>

namespace vidmora {

// How the writer lays out a file.
struct TAviFileSettings {
    // The most bytes the file's RIFF 'AVI ' may take (header included; below 4 GB, as its
    // size is 32 bits). Readers of AVI 1.0 files are safe up to about 1 GB; past it a file
    // continues in OpenDML 'AVIX' RIFFs, which the writer does not write yet, so a write that
    // would cross the limit is refused with AVIERR_BADSIZE and the file stays whole.
    std::int64_t RiffLimit = std::int64_t{1} << 30;
};

// TAviFile::Create with settings other than the usual ones.
std::unique_ptr<TAviFile> CreateAviFile(const std::string& fileName,
                                        const TAviFileSettings& settings, TAviResult& error);

} // namespace vidmora
