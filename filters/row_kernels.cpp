// SPDX-License-Identifier: GPL-3.0-or-later
#include "filters/row_kernels.h"

#include "filters/colour_filters.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <type_traits>

// The hot loops get an AVX2 copy beside the baseline one; the loader picks by processor.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define VECTOR_CLONES __attribute__((target_clones("avx2", "sse4.2", "default")))
#else
#define VECTOR_CLONES
#endif

namespace vidmora {

int Luminance(int red, int green, int blue) {
    // The exact sum is hundredfold / 100. Away from a tie the extended sum rounds the same way;
    // at a tie it lies a little to one side of the half, and that side decides.
    const int hundredfold = 30 * red + 59 * green + 11 * blue;
    const int below = hundredfold / 100;
    if (hundredfold % 100 != 50) return (hundredfold + 50) / 100;
    const long double sum = 0.3L * red + 0.59L * green + 0.11L * blue;
    const long double half = below + 0.5L;
    if (sum > half) return below + 1;
    if (sum < half) return below;
    return below + (below & 1);
}

namespace kernels {

namespace {

constexpr std::uint32_t NoiseMultiplier = 134775813u;

// Multiplier and increment that advance the generator by 1 .. N steps at once.
template <int N> struct TGeneratorSteps {
    std::array<std::uint32_t, N> Multiplier{};
    std::array<std::uint32_t, N> Increment{};
    constexpr TGeneratorSteps() {
        std::uint32_t multiplier = 1, increment = 0;
        for (int k = 0; k < N; ++k) {
            multiplier *= NoiseMultiplier;
            increment = increment * NoiseMultiplier + 1u;
            Multiplier[k] = multiplier;
            Increment[k] = increment;
        }
    }
};

constexpr int NoiseChunkGroups = 32; // groups whose draws are computed together
constexpr int NoiseChunkBytes = 3 * NoiseChunkGroups;
constexpr TGeneratorSteps<NoiseChunkBytes> noiseSteps;

// For each byte of a chunk, the steps from the chunk's seed to the draw that byte takes:
// colour noise draws red, green, blue per group while the bytes lie blue, green, red; mono
// noise takes one draw per group.
template <int DrawsPerGroup> struct TByteDraws {
    std::array<std::uint32_t, NoiseChunkBytes> Multiplier{};
    std::array<std::uint32_t, NoiseChunkBytes> Increment{};
    constexpr TByteDraws() {
        for (int byte = 0; byte < NoiseChunkBytes; ++byte) {
            const int group = byte / 3, channel = byte % 3;
            const int draw = DrawsPerGroup == 3 ? 3 * group + 2 - channel : group;
            Multiplier[byte] = noiseSteps.Multiplier[draw];
            Increment[byte] = noiseSteps.Increment[draw];
        }
    }
};

// Noise over Groups groups of a row, each byte moved by OffsetOf(the generator's state for its
// draw) and clamped; returns the seed after the last draw.
template <int DrawsPerGroup, class OffsetOf>
[[gnu::always_inline]] inline std::uint32_t NoiseRow(std::uint8_t* bytes, int groups,
                                                     std::uint32_t seed, OffsetOf offsetOf) {
    static constexpr TByteDraws<DrawsPerGroup> byteDraws;
    for (int group = 0; group < groups; group += NoiseChunkGroups) {
        const int chunkGroups = std::min(NoiseChunkGroups, groups - group);
        std::uint8_t* chunk = bytes + 3 * group;
        for (int i = 0; i < 3 * chunkGroups; ++i) {
            const std::uint32_t next = byteDraws.Multiplier[i] * seed + byteDraws.Increment[i];
            const int moved = chunk[i] + offsetOf(next);
            chunk[i] = static_cast<std::uint8_t>(moved > 255 ? 255 : moved < 0 ? 0 : moved);
        }
        const int used = chunkGroups * DrawsPerGroup;
        seed = noiseSteps.Multiplier[used - 1] * seed + noiseSteps.Increment[used - 1];
    }
    return seed;
}

// Ranges up to this take the draw from 32-bit products (the Effects dialog's go up to 255).
constexpr int ShortRange = 1 << 16;

// Noise over Groups groups of a row; returns the seed after the last draw.
template <int DrawsPerGroup>
VECTOR_CLONES std::uint32_t Noise(std::uint8_t* bytes, int groups, std::uint32_t seed, int value) {
    const auto range = static_cast<std::uint32_t>(value);
    const int half = value / 2;
    if (value >= 0 && value <= ShortRange) {
        // The draw (state x range) >> 32 from the state's 16-bit halves: (high x range + (low x
        // range) >> 16) >> 16, whose sum stays below 2^32. The same draw as the 64-bit product,
        // which vectorises badly: the filters take about 0.6 of its time (bench_filters).
        return NoiseRow<DrawsPerGroup>(bytes, groups, seed, [=](std::uint32_t next) {
            const std::uint32_t low = ((next & 0xFFFFu) * range) >> 16;
            return static_cast<int>(((next >> 16) * range + low) >> 16) - half;
        });
    }
    // A draw beyond Half + 256 moves every byte to 255 already: capping it there keeps each
    // offset within an int whatever the value.
    const auto drawCap = static_cast<std::uint32_t>(256 + std::max(half, 0));
    return NoiseRow<DrawsPerGroup>(bytes, groups, seed, [=](std::uint32_t next) {
        const auto draw =
            static_cast<std::uint32_t>((static_cast<std::uint64_t>(next) * range) >> 32);
        return static_cast<int>(draw < drawCap ? draw : drawCap) - half;
    });
}

// |Value| split as 255 q + r, so that a |Value| div 255 = a q + (a r) div 255 stays within
// 16 bits for a byte a once q is capped at 256 (from there on every nonzero a moves a byte
// the whole way).
struct TScale {
    std::uint16_t Q;
    std::uint16_t R;
    explicit TScale(int value) {
        const std::int64_t magnitude = std::llabs(static_cast<std::int64_t>(value));
        Q = static_cast<std::uint16_t>(std::min<std::int64_t>(magnitude / 255, 256));
        R = static_cast<std::uint16_t>(magnitude % 255);
    }
};

// Base moved up or down by min(255, A x |Value| div 255), clamped to a byte; Q and R split
// |Value| as in TScale. Both results are formed and one is picked, which vectorises best.
inline std::uint8_t Moved(std::uint8_t base, std::uint8_t a, std::uint16_t q, std::uint16_t r,
                          bool up) {
    const std::uint16_t scaled = a * q + static_cast<std::uint16_t>(a * r) / 255;
    const std::uint8_t m = scaled < 255 ? scaled : 255;
    const std::uint8_t sum = base + m;
    const std::uint8_t raised = sum < base ? 255 : sum;
    const std::uint8_t lowered = base > m ? base - m : 0;
    return up ? raised : lowered;
}

inline std::uint8_t Distance(std::uint8_t a, std::uint8_t b) {
    return a > b ? a - b : b - a;
}

// Luminances of Count (at most LuminanceChunk) pixels of Stride bytes.
constexpr int LuminanceChunk = 256;

template <int Stride>
VECTOR_CLONES int RoundedLuminances(const std::uint8_t* pixels, int count, std::uint8_t* out,
                                    bool* tie) {
    int ties = 0;
    for (int i = 0; i < count; ++i) {
        const std::uint8_t* p = pixels + Stride * i;
        const int hundredfold = 30 * p[2] + 59 * p[1] + 11 * p[0];
        out[i] = static_cast<std::uint8_t>((hundredfold + 50) / 100);
        tie[i] = hundredfold % 100 == 50;
        ties += tie[i];
    }
    return ties;
}

template <int Stride> void Luminances(const std::uint8_t* pixels, int count, std::uint8_t* out) {
    bool tie[LuminanceChunk];
    if (RoundedLuminances<Stride>(pixels, count, out, tie) == 0) return;
    // Ties are worked out one by one; a run of one colour (pure red, say) only once.
    int lastColour = -1;
    std::uint8_t lastLuminance = 0;
    for (int i = 0; i < count; ++i) {
        if (!tie[i]) continue;
        const std::uint8_t* p = pixels + Stride * i;
        const int colour = (p[2] << 16) | (p[1] << 8) | p[0];
        if (colour != lastColour) {
            lastColour = colour;
            lastLuminance = static_cast<std::uint8_t>(Luminance(p[2], p[1], p[0]));
        }
        out[i] = lastLuminance;
    }
}

// Calls Apply(Stride, pixels, count, luminances) chunk by chunk, with Stride a constant.
template <class Apply>
void WithLuminances(std::uint8_t* pixels, int count, int stride, Apply apply) {
    const auto run = [&](auto strideConstant) {
        constexpr int Stride = decltype(strideConstant)::value;
        std::uint8_t luminances[LuminanceChunk];
        for (int start = 0; start < count; start += LuminanceChunk) {
            const int part = std::min(LuminanceChunk, count - start);
            std::uint8_t* chunk = pixels + Stride * start;
            Luminances<Stride>(chunk, part, luminances);
            apply(strideConstant, chunk, part, luminances);
        }
    };
    if (stride == 4)
        run(std::integral_constant<int, 4>{});
    else
        run(std::integral_constant<int, 3>{});
}

template <int Stride>
VECTOR_CLONES void SetToLuminance(std::uint8_t* pixels, int count, const std::uint8_t* luminance,
                                  std::uint8_t redOffset, std::uint8_t greenOffset) {
    for (int i = 0; i < count; ++i) {
        std::uint8_t* p = pixels + Stride * i;
        const std::uint8_t l = luminance[i];
        const std::uint8_t red = l + redOffset;
        const std::uint8_t green = l + greenOffset;
        p[2] = red < l ? 255 : red;
        p[1] = green < l ? 255 : green;
        p[0] = l;
    }
}

template <int Stride>
VECTOR_CLONES void ScaleAroundLuminance(std::uint8_t* pixels, int count,
                                        const std::uint8_t* luminance, TScale scale, bool reverse) {
    const std::uint16_t q = scale.Q, r = scale.R;
    for (int i = 0; i < count; ++i) {
        std::uint8_t* p = pixels + Stride * i;
        const std::uint8_t l = luminance[i];
        for (int channel = 0; channel < 3; ++channel) {
            const std::uint8_t v = p[channel];
            p[channel] = Moved(l, Distance(v, l), q, r, (v > l) != reverse);
        }
    }
}

} // namespace

VECTOR_CLONES
void ScaledStep(std::uint8_t* bytes, int count, const TScaledStep& step) {
    const TScale scale(step.Value);
    const auto centre = static_cast<std::uint8_t>(step.Centre);
    const auto upFrom = static_cast<std::uint8_t>(step.UpFrom);
    const bool reverse = step.Reverse;
    const std::uint16_t q = scale.Q, r = scale.R;
    for (int i = 0; i < count; ++i) {
        const std::uint8_t v = bytes[i];
        bytes[i] = Moved(v, Distance(v, centre), q, r, (v >= upFrom) != reverse);
    }
}

VECTOR_CLONES
void AddSubPattern(std::uint8_t* bytes, int count, const TPattern& add, const TPattern& sub) {
    const int period = static_cast<int>(add.size());
    for (int start = 0; start < count; start += period) {
        const int part = std::min(period, count - start);
        std::uint8_t* chunk = bytes + start;
        for (int i = 0; i < part; ++i) {
            const std::uint8_t v = chunk[i];
            const std::uint8_t sum = v + add[i];
            const std::uint8_t added = sum < v ? 255 : sum;
            chunk[i] = added > sub[i] ? added - sub[i] : 0;
        }
    }
}

std::uint32_t ColorNoise(std::uint8_t* bytes, int groups, std::uint32_t seed, int value) {
    return Noise<3>(bytes, groups, seed, value);
}

std::uint32_t MonoNoise(std::uint8_t* bytes, int groups, std::uint32_t seed, int value) {
    return Noise<1>(bytes, groups, seed, value);
}

void GrayScale(std::uint8_t* pixels, int count, int stride) {
    WithLuminances(pixels, count, stride,
                   [](auto stride, std::uint8_t* chunk, int part, const std::uint8_t* l) {
                       SetToLuminance<decltype(stride)::value>(chunk, part, l, 0, 0);
                   });
}

void Sepia(std::uint8_t* pixels, int count, int stride) {
    WithLuminances(pixels, count, stride,
                   [](auto stride, std::uint8_t* chunk, int part, const std::uint8_t* l) {
                       SetToLuminance<decltype(stride)::value>(chunk, part, l, 68, 34);
                   });
}

void Saturation(std::uint8_t* pixels, int count, int stride, int value) {
    const TScale scale(value);
    WithLuminances(pixels, count, stride,
                   [&](auto stride, std::uint8_t* chunk, int part, const std::uint8_t* l) {
                       ScaleAroundLuminance<decltype(stride)::value>(chunk, part, l, scale,
                                                                     value < 0);
                   });
}

} // namespace kernels
} // namespace vidmora
