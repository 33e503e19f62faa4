// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/avi/icm.h"

#include "platform/avi/video_codec.h"

#include <QString>
#include <algorithm>
#include <cstring>

namespace vidmora {

// Offers the installed video codecs through calls shaped like the Video for Windows compressor
// interface. A handle is a heap object that shares ownership of its codec, so the codec lives at
// least until ICClose deletes the handle. ICInfo looks codecs up by number without opening them,
// while the other calls on a codec need a handle from ICOpen. The query, dialog and format helpers
// only pack their arguments into integers and go through ICSendMessage, where the codec is asked.
struct TIcOpen {
    std::shared_ptr<TVideoCodec> Codec;
};

namespace {

// Cuts the text to leave room for the ending zero: a field of 16 holds at most 15 UTF-16 units.
template <std::size_t N> void PutText(char16_t (&field)[N], const std::string& text) {
    const std::u16string wide = QString::fromStdString(text).toStdU16String();
    const std::size_t length = std::min(wide.size(), N - 1);
    std::copy_n(wide.begin(), length, field);
    field[length] = 0;
}

} // namespace

bool ICInfo(std::uint32_t fccType, std::uint32_t index, ICINFO& info) {
    const std::shared_ptr<TVideoCodec> codec =
        fccType == ICTYPE_VIDEO ? VideoCodecAt(index) : nullptr;
    // Info is left untouched when there is no such codec.
    if (!codec) return false;
    std::memset(&info, 0, sizeof info);
    info.dwSize = sizeof info;
    info.fccType = ICTYPE_VIDEO;
    info.fccHandler = codec->FourCC();
    return true;
}

HIC ICOpen(std::uint32_t fccType, std::uint32_t fccHandler, std::uint32_t) {
    std::shared_ptr<TVideoCodec> codec =
        fccType == ICTYPE_VIDEO ? FindVideoCodec(fccHandler) : nullptr;
    // A codec may be listed by ICInfo and still not open here, if it reports that it is not
    // available.
    if (!codec || !codec->Available()) return nullptr;
    return new TIcOpen{std::move(codec)};
}

// Ends the handle, which must not be used or closed again; null is allowed.
void ICClose(HIC codec) {
    delete codec;
}

std::uint32_t ICGetInfo(HIC codec, ICINFO* info, std::uint32_t size) {
    if (!codec || !info) return 0;
    ICINFO full{};
    full.dwSize = sizeof full;
    full.fccType = ICTYPE_VIDEO;
    full.fccHandler = codec->Codec->FourCC();
    PutText(full.szName, codec->Codec->Name());
    PutText(full.szDescription, codec->Codec->Description());
    PutText(full.szDriver, codec->Codec->Driver());
    // A smaller Size gets only the first bytes of the structure, though dwSize still tells its
    // full size. The fields are built in a local copy so that the caller's buffer is never
    // overrun.
    const std::uint32_t written = std::min<std::uint32_t>(size, sizeof full);
    std::memcpy(info, &full, written);
    return written;
}

std::intptr_t ICSendMessage(HIC codec, std::uint32_t message, std::intptr_t first,
                            std::intptr_t second) {
    if (!codec) return ICERR_UNSUPPORTED;
    TVideoCodec& target = *codec->Codec;
    switch (message) {
    case ICM_ABOUT:
    case ICM_CONFIGURE: {
        const bool about = message == ICM_ABOUT;
        // A query shows nothing. -1 cannot be a real widget pointer, so it is told apart from a
        // parent, which may be null.
        if (first == -1 && second == 1)
            return (about ? target.HasAbout() : target.HasConfigure()) ? ICERR_OK
                                                                       : ICERR_UNSUPPORTED;
        // Asked again here, as a caller may request the dialog without a query first.
        if (!(about ? target.HasAbout() : target.HasConfigure())) return ICERR_UNSUPPORTED;
        auto* parent = reinterpret_cast<QWidget*>(first);
        if (about)
            target.About(parent);
        else
            target.Configure(parent);
        return ICERR_OK;
    }
    case ICM_COMPRESS_QUERY: {
        const auto* input = reinterpret_cast<const BITMAPINFOHEADER*>(first);
        // Only the codec's own output format can be asked for, and none is: any output.
        if (!input || second != 0) return ICERR_BADFORMAT;
        return target.Accepts(*input) ? ICERR_OK : ICERR_BADFORMAT;
    }
    default:
        return ICERR_UNSUPPORTED;
    }
}

bool ICQueryAbout(HIC codec) {
    return ICSendMessage(codec, ICM_ABOUT, -1, ICMF_ABOUT_QUERY) == ICERR_OK;
}

std::intptr_t ICAbout(HIC codec, QWidget* parent) {
    return ICSendMessage(codec, ICM_ABOUT, reinterpret_cast<std::intptr_t>(parent), 0);
}

bool ICQueryConfigure(HIC codec) {
    return ICSendMessage(codec, ICM_CONFIGURE, -1, ICMF_CONFIGURE_QUERY) == ICERR_OK;
}

std::intptr_t ICConfigure(HIC codec, QWidget* parent) {
    return ICSendMessage(codec, ICM_CONFIGURE, reinterpret_cast<std::intptr_t>(parent), 0);
}

// A null Input answers ICERR_BADFORMAT, and so does an Output other than null.
std::intptr_t ICCompressQuery(HIC codec, const BITMAPINFOHEADER* input,
                              const BITMAPINFOHEADER* output) {
    return ICSendMessage(codec, ICM_COMPRESS_QUERY, reinterpret_cast<std::intptr_t>(input),
                         reinterpret_cast<std::intptr_t>(output));
}

std::string IcText(const char16_t* field, std::size_t capacity) {
    std::size_t length = 0;
    // The capacity ends the search in a field that is filled without an ending zero.
    while (length < capacity && field[length] != 0)
        ++length;
    return QString::fromUtf16(field, static_cast<qsizetype>(length)).toStdString();
}

} // namespace vidmora
