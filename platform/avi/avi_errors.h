// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace vidmora {

// Result codes of the AVI layer, with the values of the Video for Windows AVIERR_ codes
// (MAKE_AVIERR(n) = 0x80040000 | (0x4000 + n)); 0 is success.
using TAviResult = std::int32_t;

// Every code from 0 to 0xBFFF stays within the low 16 bits, so the OR leaves the upper half
// intact: 101 is 0x65, giving 0x80044065.
constexpr TAviResult MakeAviError(int code) {
    // The OR is done unsigned because 0x80040000 exceeds the int32 range; the cast keeps the bits,
    // so each error is negative.
    return static_cast<TAviResult>(0x80040000u | static_cast<std::uint32_t>(0x4000 + code));
}

inline constexpr TAviResult AVIERR_OK = 0;
inline constexpr TAviResult AVIERR_UNSUPPORTED = MakeAviError(101);
// The first chunk gets this while a stream still lacks its format.
inline constexpr TAviResult AVIERR_BADFORMAT = MakeAviError(102);
inline constexpr TAviResult AVIERR_MEMORY = MakeAviError(103);
inline constexpr TAviResult AVIERR_INTERNAL = MakeAviError(104);
inline constexpr TAviResult AVIERR_BADFLAGS = MakeAviError(105);
inline constexpr TAviResult AVIERR_BADPARAM = MakeAviError(106);
inline constexpr TAviResult AVIERR_BADSIZE = MakeAviError(107);
inline constexpr TAviResult AVIERR_BADHANDLE = MakeAviError(108);
// A failed span read drops only that chunk; later writes can go on.
inline constexpr TAviResult AVIERR_FILEREAD = MakeAviError(109);
// Sticky in the writer: after one failed write, later chunks get it too.
inline constexpr TAviResult AVIERR_FILEWRITE = MakeAviError(110);
inline constexpr TAviResult AVIERR_FILEOPEN = MakeAviError(111);
inline constexpr TAviResult AVIERR_COMPRESSOR = MakeAviError(112);
inline constexpr TAviResult AVIERR_NOCOMPRESSOR = MakeAviError(113);
inline constexpr TAviResult AVIERR_READONLY = MakeAviError(114);
inline constexpr TAviResult AVIERR_NODATA = MakeAviError(115);
inline constexpr TAviResult AVIERR_BUFFERTOOSMALL = MakeAviError(116);
inline constexpr TAviResult AVIERR_CANTCOMPRESS = MakeAviError(117);
inline constexpr TAviResult AVIERR_USERABORT = MakeAviError(198);
// 199 is 0xC7, giving 0x800440C7.
inline constexpr TAviResult AVIERR_ERROR = MakeAviError(199);

} // namespace vidmora
