// SPDX-License-Identifier: GPL-3.0-or-later
#include "filters/filter_settings.h"

namespace vidmora {

void TFilterValues::SetFilterValue(std::uint32_t index, std::int32_t value) {
    std::lock_guard guard(FLock);
    // A value's position here is its public index, so reordering the entries would redirect
    // callers: index 2 must stay posterize. The rotation kind is absent because
    // SetTypeScreenRotate writes it.
    int* const fields[] = {&FValues.ValueColorNoise, &FValues.ValueMonoNoise,
                           &FValues.ValuePosterize,  &FValues.ValueRedColor,
                           &FValues.ValueGreenColor, &FValues.ValueBlueColor,
                           &FValues.ValueSaturation, &FValues.ValueDarkness,
                           &FValues.ValueBrightness, &FValues.ValueContrast};
    // Being unsigned, a negative index arrives as a huge one and is dropped here too.
    if (index >= std::size(fields)) return;
    if (*fields[index] != value) *fields[index] = value;
}

} // namespace vidmora
