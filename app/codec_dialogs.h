// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace vidmora {

// Makes the codecs show their About boxes and settings dialogs as this program's windows.
void InstallCodecDialogs();

} // namespace vidmora
