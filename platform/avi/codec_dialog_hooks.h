// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace vidmora {

// What a codec's About box tells.
struct TCodecAbout {
    std::string Name;
    std::string Description;
    std::string FourCC;
    // The encoder behind the codec with the version of its library.
    std::string Encoder;
};

// A codec's settings as its Configure dialog offers them: one of its named presets.
struct TCodecPresetChoice {
    std::string Name;
    std::vector<std::string> Presets;
    std::string Chosen;
};

// The codecs' dialogs belong to the application, which sets them at its start; until then a
// codec shows nothing. Parent, possibly null, is the window the dialog belongs to.
struct TCodecDialogHooks {
    std::function<void(const TCodecAbout& about, QWidget* parent)> About;
    // The preset the user chose, or nothing when the dialog was cancelled.
    std::function<std::optional<std::string>(const TCodecPresetChoice& choice, QWidget* parent)>
        Configure;
};

void SetCodecDialogHooks(TCodecDialogHooks hooks);
TCodecDialogHooks CodecDialogHooks();

} // namespace vidmora
