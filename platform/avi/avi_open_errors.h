// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/avi/avi_errors.h"

namespace vidmora {

// The result of opening a file that is neither an AVI nor a WAV file: no file handler is
// registered for it (the COM code Video for Windows gives, 0x80040154).
inline constexpr TAviResult REGDB_E_CLASSNOTREG = static_cast<TAviResult>(0x80040154u);

} // namespace vidmora
