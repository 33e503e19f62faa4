// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "filters/filter_settings.h"
#include "platform/core/bitmap.h"

#include <atomic>
#include <functional>
#include <string>

namespace vidmora {

inline constexpr const char* FilterRefusedNotice =
    "In mode 8-bit or 16-bit with width image 1280 effect setting is not possible.";

// Whether Selected holds a colour filter, so that the filter step changes the frame.
bool SelectsFilterStep(TUseFilters selected);

// The filter step of a grabbed frame: the selected colour filters on Work (already at the
// recording depth) in their fixed order. A filter the frame cannot take is skipped, leaves
// Selected for good, and Notice is called with the text above before the next is tried.
void ApplyFilterStep(TBitmap& work, std::atomic<std::uint16_t>& selected,
                     const TFilterValueSet& values,
                     const std::function<void(const std::string&)>& notice);

// The rotation step: Frame (32 bits, Width x Height) turned or mirrored by Rotate, passing
// through a bitmap at the recording depth Colors. A quarter turn makes it Height x Width.
void ApplyRotationStep(TBitmap& frame, TPixelFormat colors, TScreenRotate rotate);

// Frame (32 bits) made Width x Height: the whole picture scaled to fit, keeping its shape,
// centred between black bars. A frame of that size stays as it is.
void FitWhole(TBitmap& frame, int width, int height);

} // namespace vidmora
