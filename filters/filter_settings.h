// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <mutex>

namespace vidmora {

enum TScreenRotate : std::uint8_t { RLeft, RRight, RReverse, RHorizontal, RVertical };

// The effects a frame can pass through; bit n of a TUseFilters stands for the member of
// ordinal n.
enum TUseFilter : std::uint8_t {
    UseReverseColor,
    UseGrayScale,
    UseSepia,
    UseRotateImage,
    UseColorNoise,
    UseMonoNoise,
    UsePosterize,
    UseColorAdjust,
    UseSaturation,
    UseDarkness,
    UseBrightness,
    UseContrast,
};

// A set of TUseFilter, held in 16 bits.
class TUseFilters {
public:
    constexpr TUseFilters() = default;
    constexpr TUseFilters(std::initializer_list<TUseFilter> members) {
        for (TUseFilter member : members)
            FBits |= Bit(member);
    }
    static constexpr TUseFilters FromBits(std::uint16_t bits) {
        TUseFilters set;
        set.FBits = bits;
        return set;
    }

    constexpr bool Contains(TUseFilter member) const { return (FBits & Bit(member)) != 0; }
    constexpr TUseFilters With(TUseFilter member) const { return FromBits(FBits | Bit(member)); }
    constexpr TUseFilters Without(TUseFilter member) const {
        return FromBits(FBits & ~Bit(member));
    }
    constexpr bool Empty() const { return FBits == 0; }
    constexpr std::uint16_t Bits() const { return FBits; }
    constexpr bool operator==(const TUseFilters&) const = default;

private:
    static constexpr std::uint16_t Bit(TUseFilter member) {
        return static_cast<std::uint16_t>(1u << member);
    }
    std::uint16_t FBits = 0;
};

// The filters' parameters as one plain value.
struct TFilterValueSet {
    TScreenRotate TypeScreenRotate = RLeft;
    int ValueColorNoise = 0;
    int ValueMonoNoise = 0;
    int ValuePosterize = 1;
    int ValueRedColor = 0;
    int ValueGreenColor = 0;
    int ValueBlueColor = 0;
    int ValueSaturation = 255;
    int ValueDarkness = 0;
    int ValueBrightness = 0;
    int ValueContrast = 0;
    bool operator==(const TFilterValueSet&) const = default;
};

// The filters' parameters as the recorder publishes them. The effects dialog writes them
// while a recording thread reads them, so every access takes a short lock and a frame reads
// them all at once (Snapshot).
class TFilterValues {
public:
    TFilterValues() = default;
    TFilterValues(const TFilterValues& other) : FValues(other.Snapshot()) {}
    TFilterValues& operator=(const TFilterValues& other) {
        Assign(other);
        return *this;
    }

    TFilterValueSet Snapshot() const {
        std::lock_guard guard(FLock);
        return FValues;
    }
    // Copies every value of Other.
    void Assign(const TFilterValues& other) {
        const TFilterValueSet values = other.Snapshot();
        std::lock_guard guard(FLock);
        FValues = values;
    }

    TScreenRotate TypeScreenRotate() const { return Snapshot().TypeScreenRotate; }
    void SetTypeScreenRotate(TScreenRotate value) {
        std::lock_guard guard(FLock);
        FValues.TypeScreenRotate = value;
    }
    int ValueColorNoise() const { return Snapshot().ValueColorNoise; }
    int ValueMonoNoise() const { return Snapshot().ValueMonoNoise; }
    int ValuePosterize() const { return Snapshot().ValuePosterize; }
    int ValueRedColor() const { return Snapshot().ValueRedColor; }
    int ValueGreenColor() const { return Snapshot().ValueGreenColor; }
    int ValueBlueColor() const { return Snapshot().ValueBlueColor; }
    int ValueSaturation() const { return Snapshot().ValueSaturation; }
    int ValueDarkness() const { return Snapshot().ValueDarkness; }
    int ValueBrightness() const { return Snapshot().ValueBrightness; }
    int ValueContrast() const { return Snapshot().ValueContrast; }

    // The one writer of the ten values: index 0 to 9 in the order colour noise, mono noise,
    // posterize, red, green, blue, saturation, darkness, brightness, contrast. Stores the
    // value when it differs; checks no range; an index above 9 does nothing.
    void SetFilterValue(std::uint32_t index, std::int32_t value);

private:
    mutable std::mutex FLock;
    TFilterValueSet FValues;
};

} // namespace vidmora
