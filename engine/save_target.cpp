#include "engine/save_target.h"

#include "platform/avi/avi_open_errors.h"

namespace vidmora {

std::string AviErrorText(TAviResult result) {
    struct TText {
        TAviResult Result;
        const char* Text;
    };
    static constexpr TText texts[] = {
        {AVIERR_UNSUPPORTED, "Error: unsupported format!"},
        {AVIERR_BADFORMAT, "Error: bad format!"},
        {AVIERR_MEMORY, "Error: out of memory!"},
        {AVIERR_INTERNAL, "Error: internal error!"},
        {AVIERR_BADFLAGS, "Error: bad flags!"},
        {AVIERR_BADPARAM, "Error: bad params!"},
        {AVIERR_BADSIZE, "Error: bad size!"},
        {AVIERR_BADHANDLE, "Error: bad handle!"},
        {AVIERR_FILEREAD, "Error: reading files!"},
        {AVIERR_FILEWRITE, "Error: writing files!"},
        {AVIERR_FILEOPEN, "Error: opening files!"},
        {AVIERR_COMPRESSOR, "Error: in compressor!"},
        {AVIERR_NOCOMPRESSOR, "Error: no compressor!"},
        {AVIERR_READONLY, "Error: read-only files!"},
        {AVIERR_NODATA, "Error: no data!"},
        {AVIERR_BUFFERTOOSMALL, "Error: buffer too small!"},
        {AVIERR_CANTCOMPRESS, "Error: cannot compress!"},
        {AVIERR_USERABORT, "Error: user abort!"},
        {AVIERR_ERROR, "Error: generic!"},
    };
    for (const TText& text : texts)
        if (text.Result == result) return text.Text;
    return "Avi error number: " + std::to_string(static_cast<std::uint32_t>(result));
}

std::string OpenErrorText(TAviResult result) {
    switch (result) {
    case REGDB_E_CLASSNOTREG:
        return "According to the registry, the type of stream file specified in AVIFileOpen does "
               "not have a "
               "handler to process it.";
    case AVIERR_BADFORMAT:
        return "The file could not be read, indicating a corrupt file or an unrecognized format.";
    case AVIERR_MEMORY:
        return "The file could not be opened because of insufficient memory.";
    case AVIERR_FILEREAD:
        return "A disk error occurred while reading the stream file.";
    case AVIERR_FILEOPEN:
        return "A disk error occurred while opening the stream file.";
    case AVIERR_NODATA:
        return "Unable to get stream";
    default:
        return "Unknown error opening stream file";
    }
}

} // namespace vidmora
