// SPDX-License-Identifier: GPL-3.0-or-later
#include "filters/colour_filters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <random>
#include <vector>

using namespace vidmora;

namespace {

// A bitmap whose every stored byte (padding included) is Fill(row, byte index).
TBitmap FilledBitmap(int width, int height, TPixelFormat format,
                     const std::function<std::uint8_t(int, int)>& fill) {
    TBitmap bitmap(width, height, format);
    // BytesPerLine takes in the padding: a row of five 24-bit pixels has 15 bytes of colour and is
    // stored as 16.
    for (int row = 0; row < height; ++row)
        for (int i = 0; i < bitmap.BytesPerLine(); ++i)
            bitmap.ScanLine(row)[i] = fill(row, i);
    return bitmap;
}

// The seed comes from the size, so a given size and format gives the same bytes in every run and a
// failure can be repeated; 37 by 5 seeds with 264.
TBitmap RandomBitmap(int width, int height, TPixelFormat format) {
    std::mt19937 random(width * 7 + height);
    return FilledBitmap(width, height, format, [&](int, int) { return random() & 0xFF; });
}

// Collects the rows one by one through ScanLine, so nothing is assumed about how they lie in
// memory. Padding is included, and a filter that writes into it is caught by the comparison.
std::vector<std::uint8_t> Bytes(const TBitmap& bitmap) {
    std::vector<std::uint8_t> bytes;
    for (int row = 0; row < bitmap.Height(); ++row)
        bytes.insert(bytes.end(), bitmap.ScanLine(row),
                     bitmap.ScanLine(row) + bitmap.BytesPerLine());
    return bytes;
}

// A one-row 24-bit bitmap holding every byte value 0..255 once (86 pixels).
TBitmap AllValues() {
    // 86 pixels have 258 bytes, two more than there are values; those and the padding are 0. The
    // byte at index v holds v, so after a filter ScanLine(0)[v] is the filter's result for v.
    return FilledBitmap(86, 1, pf24bit,
                        [](int, int i) { return static_cast<std::uint8_t>(i < 256 ? i : 0); });
}

using TFilter = std::function<void(TBitmap&)>;

} // namespace

TEST(ColourFilters, NeutralValuesLeaveEveryByteUnchanged) {
    // The neutral value is not 0 for each filter: saturation keeps the colours at 255. Noise of 1
    // draws from a range of one number, so the draw is 0, and half of 1 in whole numbers is 0 as
    // well. Posterize 1 rounds to steps of one.
    const std::vector<std::pair<const char*, TFilter>> neutral = {
        {"brightness 0", [](TBitmap& b) { ApplyBrightness(b, 0); }},
        {"darkness 0", [](TBitmap& b) { ApplyDarkness(b, 0); }},
        {"contrast 0", [](TBitmap& b) { ApplyContrast(b, 0); }},
        {"saturation 255", [](TBitmap& b) { ApplySaturation(b, 255); }},
        {"colour noise 0", [](TBitmap& b) { ApplyColorNoise(b, 0); }},
        {"mono noise 0", [](TBitmap& b) { ApplyMonoNoise(b, 0); }},
        {"colour noise 1", [](TBitmap& b) { ApplyColorNoise(b, 1); }},
        {"mono noise 1", [](TBitmap& b) { ApplyMonoNoise(b, 1); }},
        {"colour adjust 0", [](TBitmap& b) { ApplyColorAdjust(b, 0, 0, 0); }},
        {"posterize 1", [](TBitmap& b) { ApplyPosterize(b, 1); }},
    };
    for (TPixelFormat format : {pf8bit, pf16bit, pf24bit, pf32bit}) {
        for (const auto& [name, filter] : neutral) {
            // Made anew for each filter, so that a change by one cannot hide or cause a failure of
            // the next.
            TBitmap bitmap = RandomBitmap(37, 5, format);
            const auto before = Bytes(bitmap);
            filter(bitmap);
            EXPECT_EQ(Bytes(bitmap), before) << name << " at " << BitsPerPixel(format) << " bits";
        }
    }
}

TEST(ColourFilters, PerByteMappings) {
    struct Case {
        const char* name;
        TFilter filter;
        std::vector<std::pair<int, int>> expected; // byte in, byte out
    };
    // Brightness -2550 takes away ten times the distance to 255: 232 loses 230 and becomes 2, 231
    // would be -9 and is held at 0. Contrast moves a byte away from 127 by its own distance: 100
    // lies 27 below and becomes 73, 200 would be 273 and is held at 255. Posterize rounds to the
    // nearest multiple, a tie going to the even one: with 64, 32 is half a step and gives 0, 96 is
    // one and a half and gives 128, 224 is three and a half and gives 256, held at 255.
    const std::vector<Case> cases = {
        {"brightness 255",
         [](TBitmap& b) { ApplyBrightness(b, 255); },
         {{0, 255}, {100, 255}, {255, 255}}},
        {"brightness -2550",
         [](TBitmap& b) { ApplyBrightness(b, -2550); },
         {{0, 0}, {100, 0}, {231, 0}, {232, 2}, {254, 244}, {255, 255}}},
        {"darkness 255", [](TBitmap& b) { ApplyDarkness(b, 255); }, {{0, 0}, {128, 0}, {255, 0}}},
        {"darkness 128",
         [](TBitmap& b) { ApplyDarkness(b, 128); },
         {{255, 127}, {1, 1}, {100, 50}}},
        {"contrast 255",
         [](TBitmap& b) { ApplyContrast(b, 255); },
         {{127, 127}, {128, 129}, {0, 0}, {200, 255}, {100, 73}}},
        {"contrast -255",
         [](TBitmap& b) { ApplyContrast(b, -255); },
         {{0, 127}, {255, 127}, {127, 127}}},
        {"posterize 64",
         [](TBitmap& b) { ApplyPosterize(b, 64); },
         {{31, 0}, {32, 0}, {33, 64}, {96, 128}, {224, 255}, {160, 128}}},
        {"posterize 300",
         [](TBitmap& b) { ApplyPosterize(b, 300); },
         {{0, 0}, {149, 0}, {150, 0}, {151, 255}, {255, 255}}},
        {"posterize 0 leaves the frame",
         [](TBitmap& b) { ApplyPosterize(b, 0); },
         {{7, 7}, {200, 200}}},
    };
    for (const Case& c : cases) {
        // The filters work in place, so each case starts from untouched values.
        TBitmap bitmap = AllValues();
        c.filter(bitmap);
        for (const auto& [in, out] : c.expected)
            EXPECT_EQ(bitmap.ScanLine(0)[in], out) << c.name << ", byte " << in;
    }
}

TEST(ColourFilters, LuminanceRoundsTiesInExtendedPrecision) {
    struct Case {
        int red, green, blue, luminance;
    };
    // Ties go to the even number: pure red is 76.5 and gives 76, and 100, 150, 200 add up to 140.5
    // and give 140. The last case would be 3.5 on paper and so round to 4; the sum actually
    // computed lies just below and gives 3.
    for (const Case& c : std::vector<Case>{{255, 0, 0, 76},
                                           {0, 255, 0, 150},
                                           {0, 0, 255, 28},
                                           {255, 255, 255, 255},
                                           {100, 150, 200, 140},
                                           {0, 0, 0, 0},
                                           // 3.4999..: below the tie in extended precision
                                           {0, 5, 5, 3}})
        EXPECT_EQ(Luminance(c.red, c.green, c.blue), c.luminance)
            << c.red << "," << c.green << "," << c.blue;
}

// Goes through all 16777216 colours. ASSERT_EQ stops at the first mismatch, where EXPECT_EQ could
// print millions.
TEST(ColourFilters, LuminanceMatchesExtendedSumForEveryColour) {
    for (int red = 0; red < 256; ++red)
        for (int green = 0; green < 256; ++green)
            for (int blue = 0; blue < 256; ++blue) {
                // The L suffixes matter: plain constants would be rounded to double before the
                // sum, which can push a near tie to the other side.
                const long double sum = 0.3L * red + 0.59L * green + 0.11L * blue;
                // nearbyint follows the current rounding mode, by default to the nearest number
                // with ties to even; a cast alone would cut the fraction off.
                ASSERT_EQ(Luminance(red, green, blue), static_cast<int>(std::nearbyint(sum)))
                    << red << "," << green << "," << blue;
            }
}

TEST(ColourFilters, LuminanceBasedFiltersOnOnePixel) {
    struct Case {
        const char* name;
        TFilter filter;
        std::array<int, 3> in;  // red, green, blue
        std::array<int, 3> out; // red, green, blue
    };
    // Saturation scales each channel's distance from the luminance, here 140. At 510 the distances
    // double: 100 goes to 60, 150 to 160, and 200 would reach 260 and is held at 255. At 0 only
    // the luminance is left. The colour adjustment adds its three amounts to red, green and blue
    // in that order, and runs past both ends of the range.
    const std::vector<Case> cases = {
        {"sepia of black", ApplySepia, {0, 0, 0}, {68, 34, 0}},
        {"sepia of white", ApplySepia, {255, 255, 255}, {255, 255, 255}},
        {"grey of red", ApplyGrayScale, {255, 0, 0}, {76, 76, 76}},
        {"saturation 0",
         [](TBitmap& b) { ApplySaturation(b, 0); },
         {100, 150, 200},
         {140, 140, 140}},
        {"saturation 510",
         [](TBitmap& b) { ApplySaturation(b, 510); },
         {100, 150, 200},
         {60, 160, 255}},
        {"colour adjust",
         [](TBitmap& b) { ApplyColorAdjust(b, 10, -20, 255); },
         {250, 10, 1},
         {255, 0, 255}},
    };
    for (TPixelFormat format : {pf24bit, pf32bit}) {
        for (const Case& c : cases) {
            TBitmap bitmap(1, 1, format);
            std::uint8_t* p = bitmap.ScanLine(0);
            // Pixels are stored blue first, while the cases are written red first, so the indexes
            // run the other way round.
            p[0] = c.in[2], p[1] = c.in[1], p[2] = c.in[0];
            // A marker that is neither 0 nor 255, so that clearing or filling the fourth byte
            // would show.
            if (format == pf32bit) p[3] = 0x5A;
            c.filter(bitmap);
            EXPECT_EQ((std::array<int, 3>{p[2], p[1], p[0]}), c.out) << c.name;
            if (format == pf32bit) {
                EXPECT_EQ(p[3], 0x5A) << c.name << " touched the fourth byte";
            }
        }
    }
}

TEST(ColourFilters, ByteGroupsCoverOnlyWholeGroupsOfStoredBytes) {
    struct Case {
        int width;
        TPixelFormat format;
        int changedBytes; // bytes of each row that the byte-group walk reaches
    };
    // In each case the reach is the stored bytes divided by three, rounded down, times three. Four
    // pixels at 32 bits are stored in 16 bytes: five groups, 15 bytes, and the sixteenth stays as
    // it was.
    const std::vector<Case> cases = {
        {5, pf24bit, 15}, // five pixels, the sixteenth (padding) byte untouched
        {6, pf8bit, 6},   // two groups over six bytes
        {6, pf16bit, 12}, // four groups over twelve bytes
        {7, pf8bit, 6},   // three groups would need nine of the eight stored bytes
        {3, pf32bit, 12}, // four groups straddling the three pixels
        {4, pf32bit, 15}, // five groups; the last byte of the row untouched
    };
    for (const Case& c : cases) {
        // Two rows show that the walk starts afresh on each row; groups carried on from the first
        // would shift the pattern of the second.
        TBitmap bitmap = FilledBitmap(c.width, 2, c.format, [](int, int) { return 0; });
        // Full brightness turns 0 into 255, so each byte the walk reached can be told from one it
        // did not.
        ApplyBrightness(bitmap, 255);
        for (int row = 0; row < 2; ++row)
            for (int i = 0; i < bitmap.BytesPerLine(); ++i)
                EXPECT_EQ(bitmap.ScanLine(row)[i], i < c.changedBytes ? 255 : 0)
                    << c.width << " wide at " << BitsPerPixel(c.format) << " bits, byte " << i;
    }
}

TEST(ColourFilters, GreyScaleOn32BitsTakesPixelsButNoiseTakesByteGroups) {
    // Equal colour bytes stay 200 in grey. Had the filter taken groups of three bytes instead of
    // pixels, the 9 in the fourth byte would have entered a luminance and changed the result.
    TBitmap grey = FilledBitmap(3, 1, pf32bit, [](int, int i) { return i % 4 == 3 ? 9 : 200; });
    ApplyGrayScale(grey);
    EXPECT_EQ(Bytes(grey),
              (std::vector<std::uint8_t>{200, 200, 200, 9, 200, 200, 200, 9, 200, 200, 200, 9}));

    // Mono noise adds one offset to each group of three bytes, fourth bytes included.
    TBitmap noisy = FilledBitmap(3, 1, pf32bit, [](int, int) { return 128; });
    // The offset is a draw from 0 to 255 less 128, so 128 becomes something from 0 to 255 and is
    // never clamped. Equal bytes therefore mean equal offsets, not a shared limit.
    ApplyMonoNoise(noisy, 256);
    const auto bytes = Bytes(noisy);
    // Twelve bytes make four groups. The second group is bytes 3 to 5: the fourth byte of the
    // first pixel, then blue and green of the second.
    for (int group = 0; group < 4; ++group) {
        EXPECT_EQ(bytes[3 * group], bytes[3 * group + 1]) << group;
        EXPECT_EQ(bytes[3 * group], bytes[3 * group + 2]) << group;
    }
}

TEST(ColourFilters, NoiseFollowsTheProcessGeneratorInWalkOrder) {
    // The generator: seed := seed * 134775813 + 1; draw := (seed * range) >> 32, carried on
    // from call to call and from row to row.
    std::uint32_t seed = NoiseSeed();
    // Keeps a copy of the generator in step with the filters', by capturing the seed by reference.
    // A negative value passed as the range wraps to a large unsigned one, so -1 draws from a range
    // of 4294967295.
    const auto draw = [&seed](std::uint32_t range) {
        // Unsigned arithmetic wraps at 2^32, which is part of the generator.
        seed = seed * 134775813u + 1u;
        // The product needs 64 bits before the shift: a seed of 2^31 and a range of 100 give 50.
        // The result is signed so that the offset taken from it can be negative.
        return static_cast<std::int64_t>((static_cast<std::uint64_t>(seed) * range) >> 32);
    };
    const auto clamp = [](std::int64_t x) { return std::clamp<std::int64_t>(x, 0, 255); };
    struct Case {
        int value, width, height;
    };
    // 37 pixels: rows end in the middle of a batch of draws. The Effects dialog's values, one of
    // them over many pixels so that draws one off would show, and values either side of 2^16,
    // past which draws take other steps.
    std::vector<Case> cases{{100, 37, 3}, {255, 37, 3}, {7, 37, 3}, {255, 1001, 20}};
    // The smallest int is written as a subtraction because 2147483648 does not fit an int as a
    // literal.
    for (int value :
         {0, 1, 65535, 65536, 65537, 100000, 1000000, -1, -301, 2147483647, -2147483647 - 1})
        cases.push_back({value, 37, 3});
    for (const auto [value, width, height] : cases) {
        // Differs from row to row and byte to byte, so that reading the wrong row or pixel shows;
        // byte 2 of row 1 is 46.
        const auto rows = [](int row, int i) { return (row * 40 + i * 3) & 0xFF; };
        TBitmap colour = FilledBitmap(width, height, pf24bit, rows);
        const TBitmap before = colour;
        ApplyColorNoise(colour, value);
        for (int row = 0; row < height; ++row)
            for (int pixel = 0; pixel < width; ++pixel) {
                // Red is drawn first although blue is stored first. The declarators of one
                // declaration are evaluated from left to right, so the three draws come in this
                // order; as arguments of one call they would have no fixed order.
                const std::int64_t red = draw(value), green = draw(value), blue = draw(value);
                const std::uint8_t* was = before.ScanLine(row) + 3 * pixel;
                const std::uint8_t* p = colour.ScanLine(row) + 3 * pixel;
                // Taking off half the value centres the noise: 100 gives offsets from -50 to 49,
                // 255 gives -127 to 127. Halving truncates toward zero for negative values too, so
                // -301 takes off -150.
                ASSERT_EQ(p[2], clamp(was[2] + red - value / 2))
                    << value << ": " << row << "," << pixel;
                ASSERT_EQ(p[1], clamp(was[1] + green - value / 2))
                    << value << ": " << row << "," << pixel;
                ASSERT_EQ(p[0], clamp(was[0] + blue - value / 2))
                    << value << ": " << row << "," << pixel;
            }
        // Equal seeds prove that the filter drew exactly as often as expected, three times a pixel
        // or 333 times for 37 by 3, and that the next filter starts from the state this test has
        // reached.
        EXPECT_EQ(NoiseSeed(), seed);

        TBitmap mono = FilledBitmap(width, height, pf24bit, rows);
        ApplyMonoNoise(mono, value);
        for (int row = 0; row < height; ++row)
            for (int pixel = 0; pixel < width; ++pixel) {
                // One draw serves all three channels of a pixel, so 37 by 3 pixels take 111 draws,
                // carried on from where the colour noise stopped.
                const std::int64_t offset = draw(value) - value / 2;
                for (int channel = 0; channel < 3; ++channel)
                    ASSERT_EQ(mono.ScanLine(row)[3 * pixel + channel],
                              clamp(before.ScanLine(row)[3 * pixel + channel] + offset))
                        << value << ": " << row << "," << pixel;
            }
        EXPECT_EQ(NoiseSeed(), seed);
    }
}

TEST(ColourFilters, CanFilterFrameRefusesOnly1280WideFramesAt8Or16Bits) {
    struct Case {
        int width;
        TPixelFormat format;
        bool allowed;
    };
    // The widths on either side of 1280 are allowed at 8 bits, so the refusal depends on the exact
    // width and not on a limit.
    for (const Case& c : std::vector<Case>{{1280, pf8bit, false},
                                           {1280, pf16bit, false},
                                           {1280, pf24bit, true},
                                           {1280, pf32bit, true},
                                           {1279, pf8bit, true},
                                           {1281, pf8bit, true}}) {
        const TBitmap bitmap(c.width, 2, c.format);
        EXPECT_EQ(CanFilterFrame(&bitmap), c.allowed)
            << c.width << " at " << BitsPerPixel(c.format);
    }
    // No frame at all is answered with a refusal, so a caller may pass a null pointer.
    EXPECT_FALSE(CanFilterFrame(nullptr));
}

TEST(ColourFilters, EveryByteAndValueFollowsTheFormulas) {
    // The formulas with exact 64-bit products and quotients truncated toward zero.
    const auto brightness = [](std::int64_t v, std::int64_t value) {
        // Truncation shows with small negative values: at -1, a byte of 100 gives -155 / 255,
        // which is 0, and the byte stays 100, where rounding down would make it 99.
        return v + ((255 - v) * value) / 255;
    };
    const auto darkness = [](std::int64_t v, std::int64_t value) { return v - (v * value) / 255; };
    const auto contrast = [](std::int64_t v, std::int64_t value) {
        // Works on the distance from 127 and lets the branch below choose the direction. At 128, a
        // byte of 200 is 73 away, 73 * 128 / 255 is 36, and the result is 236. A byte of 127 has
        // no distance and never moves.
        const std::int64_t d = (std::abs(127 - v) * value) / 255;
        return v > 127 ? v + d : v - d;
    };
    // Clamps while the number still has 64 bits; narrowing first could wrap a huge result back
    // into the range.
    const auto clamp = [](std::int64_t x) {
        return static_cast<int>(std::clamp<std::int64_t>(x, 0, 255));
    };
    // Takes in both ends of int, where 255 times the value no longer fits 32 bits, and the
    // neighbours of 255 and its multiples, where a quotient moves by one.
    for (int value : {-2147483647 - 1,
                      -1000000,
                      -2550,
                      -1000,
                      -256,
                      -255,
                      -254,
                      -128,
                      -1,
                      1,
                      2,
                      127,
                      128,
                      254,
                      255,
                      256,
                      509,
                      510,
                      2550,
                      65280,
                      65535,
                      1000000,
                      2147483647}) {
        // One bitmap for each filter, since each overwrites its input.
        TBitmap b = AllValues(), d = AllValues(), c = AllValues(), s = AllValues();
        ApplyBrightness(b, value);
        ApplyDarkness(d, value);
        ApplyContrast(c, value);
        ApplySaturation(s, value);
        for (int v = 0; v < 256; ++v) {
            ASSERT_EQ(b.ScanLine(0)[v], clamp(brightness(v, value)))
                << "brightness " << value << " of " << v;
            ASSERT_EQ(d.ScanLine(0)[v], clamp(darkness(v, value)))
                << "darkness " << value << " of " << v;
            ASSERT_EQ(c.ScanLine(0)[v], clamp(contrast(v, value)))
                << "contrast " << value << " of " << v;
        }
        // The saturation formula needs the untouched channels, both for the luminance and for each
        // distance from it.
        const TBitmap original = AllValues();
        // These 85 pixels hold the bytes 0 to 254, three to a pixel and no two the same, so a
        // mix-up of channels shows.
        for (int pixel = 0; pixel < 85; ++pixel) {
            const std::uint8_t* p = original.ScanLine(0) + 3 * pixel;
            // Luminance takes red first, which is the last byte of the stored pixel. The first
            // pixel is 0, 1, 2, so its sum is 0.6 + 0.59 = 1.19 and l is 1.
            const std::int64_t l = Luminance(p[2], p[1], p[0]);
            for (int channel = 0; channel < 3; ++channel)
                ASSERT_EQ(s.ScanLine(0)[3 * pixel + channel],
                          clamp(l + ((p[channel] - l) * value) / 255))
                    << "saturation " << value << " of pixel " << pixel;
        }
    }
}

// The width of 37 is odd, so a filter that takes pixels in even batches still has to finish the
// last one by itself.
TEST(ColourFilters, ColourAdjustReachesEveryChannelOfWideRows) {
    for (TPixelFormat format : {pf24bit, pf32bit}) {
        TBitmap bitmap =
            FilledBitmap(37, 2, format, [](int row, int i) { return (row * 31 + i * 7) & 0xFF; });
        const TBitmap before = bitmap;
        // The red amount is beyond the byte range: even a red of 0 becomes 300, which is why 255
        // is expected for every pixel. The other two amounts clamp only some pixels.
        ApplyColorAdjust(bitmap, 300, -40, 7);
        const int stride = format == pf32bit ? 4 : 3;
        for (int row = 0; row < 2; ++row)
            for (int pixel = 0; pixel < 37; ++pixel) {
                const std::uint8_t* was = before.ScanLine(row) + stride * pixel;
                const std::uint8_t* now = bitmap.ScanLine(row) + stride * pixel;
                EXPECT_EQ(now[0], ClampByte(was[0] + 7));
                EXPECT_EQ(now[1], ClampByte(was[1] - 40));
                EXPECT_EQ(now[2], 255);
                if (stride == 4) {
                    EXPECT_EQ(now[3], was[3]);
                }
            }
    }
}
