#include "engine/save_target.h"

#include "platform/core/stream.h"

#include <algorithm>
#include <vector>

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

TAviResult CopyWithProgress(const std::string& from, const std::string& to,
                            const std::function<bool(int percent)>& progress) {
    try {
        TFileStream source(from, fmOpenRead);
        TFileStream target(to, fmCreate);
        const std::int64_t total = source.Size();
        std::vector<std::uint8_t> block(4 << 20);
        for (std::int64_t done = 0; done < total;) {
            if (progress && !progress(static_cast<int>(done * 100 / total))) return AVIERR_USERABORT;
            const std::int64_t part = std::min<std::int64_t>(total - done, static_cast<std::int64_t>(block.size()));
            source.ReadBuffer(block.data(), part);
            target.WriteBuffer(block.data(), part);
            done += part;
        }
        return AVIERR_OK;
    } catch (const EStreamError&) {
        return AVIERR_FILEWRITE;
    }
}

} // namespace vidmora
