#include "filters/colour_filters.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdlib>

namespace vidmora {

namespace {

std::atomic<std::uint32_t> noiseSeed{0};

// Draws of the process-wide generator; a filter call takes the seed, draws, and puts it back.
class TNoiseDraws {
public:
    TNoiseDraws() : FSeed(noiseSeed.load(std::memory_order_relaxed)) {}
    ~TNoiseDraws() { noiseSeed.store(FSeed, std::memory_order_relaxed); }
    TNoiseDraws(const TNoiseDraws&) = delete;
    TNoiseDraws& operator=(const TNoiseDraws&) = delete;

    // Uniform over 0 .. Range - 1 (0 for a range of 0).
    int Next(int range) {
        FSeed = FSeed * 134775813u + 1u;
        return static_cast<int>((static_cast<std::uint64_t>(FSeed) * static_cast<std::uint32_t>(range)) >> 32);
    }

private:
    std::uint32_t FSeed;
};

using TByteTable = std::array<std::uint8_t, 256>;

template <class Function> TByteTable MakeTable(Function function) {
    TByteTable table{};
    for (int value = 0; value < 256; ++value) table[value] = ClampByte(function(value));
    return table;
}

// Number of whole three-byte groups a row is read as.
int ByteGroupCount(const TBitmap& bitmap) {
    const int width = bitmap.Width();
    int groups = width;
    switch (bitmap.PixelFormat()) {
    case pf8bit:
        groups = width - 2 * (width / 3);
        break;
    case pf16bit:
        groups = width - width / 3;
        break;
    case pf32bit:
        groups = width + width / 3;
        break;
    default:
        break;
    }
    return std::min(groups, bitmap.BytesPerLine() / 3);
}

// Calls Visit(pointer to blue, green, red) for every byte group of every row, top to bottom.
template <class Visit> void ForEachByteGroup(TBitmap& bitmap, Visit visit) {
    const int groups = ByteGroupCount(bitmap);
    for (int row = 0; row < bitmap.Height(); ++row) {
        std::uint8_t* bytes = bitmap.ScanLine(row);
        for (int group = 0; group < groups; ++group, bytes += 3) visit(bytes);
    }
}

// As ForEachByteGroup, but whole pixels (skipping the fourth byte) on 32-bit frames.
template <class Visit> void ForEachPixel(TBitmap& bitmap, Visit visit) {
    if (bitmap.PixelFormat() != pf32bit) return ForEachByteGroup(bitmap, visit);
    for (int row = 0; row < bitmap.Height(); ++row) {
        std::uint8_t* bytes = bitmap.ScanLine(row);
        for (int pixel = 0; pixel < bitmap.Width(); ++pixel, bytes += 4) visit(bytes);
    }
}

// The same table on every byte of the byte groups.
void ApplyByteTable(TBitmap& bitmap, const TByteTable& table) {
    const int bytesPerRow = 3 * ByteGroupCount(bitmap);
    for (int row = 0; row < bitmap.Height(); ++row) {
        std::uint8_t* bytes = bitmap.ScanLine(row);
        for (int i = 0; i < bytesPerRow; ++i) bytes[i] = table[bytes[i]];
    }
}

} // namespace

int Luminance(int red, int green, int blue) {
    // Far from a tie the exact integer sum rounds like the extended one; at a tie the
    // extended sum lies a little to one side of it, so that case is computed as such.
    const int hundredfold = 30 * red + 59 * green + 11 * blue;
    if (hundredfold % 100 != 50) return (hundredfold + 50) / 100;
    return static_cast<int>(std::nearbyint(0.3L * red + 0.59L * green + 0.11L * blue));
}

void ApplyBrightness(TBitmap& bitmap, int value) {
    ApplyByteTable(bitmap, MakeTable([value](int v) { return v + ((255 - v) * value) / 255; }));
}

void ApplyDarkness(TBitmap& bitmap, int value) {
    ApplyByteTable(bitmap, MakeTable([value](int v) { return v - (v * value) / 255; }));
}

void ApplyContrast(TBitmap& bitmap, int value) {
    ApplyByteTable(bitmap, MakeTable([value](int v) {
                       const int distance = (std::abs(127 - v) * value) / 255;
                       return v > 127 ? v + distance : v - distance;
                   }));
}

void ApplySaturation(TBitmap& bitmap, int value) {
    ForEachPixel(bitmap, [value](std::uint8_t* p) {
        const int luminance = Luminance(p[2], p[1], p[0]);
        for (int channel = 0; channel < 3; ++channel)
            p[channel] = ClampByte(luminance + ((p[channel] - luminance) * value) / 255);
    });
}

void ApplyColorNoise(TBitmap& bitmap, int value) {
    TNoiseDraws draws;
    const int half = value / 2;
    ForEachByteGroup(bitmap, [&](std::uint8_t* p) {
        const int red = draws.Next(value);
        const int green = draws.Next(value);
        const int blue = draws.Next(value);
        p[2] = ClampByte(p[2] + red - half);
        p[1] = ClampByte(p[1] + green - half);
        p[0] = ClampByte(p[0] + blue - half);
    });
}

void ApplyMonoNoise(TBitmap& bitmap, int value) {
    TNoiseDraws draws;
    const int half = value / 2;
    ForEachByteGroup(bitmap, [&](std::uint8_t* p) {
        const int offset = draws.Next(value) - half;
        for (int channel = 0; channel < 3; ++channel) p[channel] = ClampByte(p[channel] + offset);
    });
}

void ApplyPosterize(TBitmap& bitmap, int value) {
    // A level of 0 would divide by zero: such a frame is left as it is.
    if (value == 0) return;
    ApplyByteTable(bitmap, MakeTable([value](int v) {
                       return value * static_cast<int>(std::nearbyint(static_cast<long double>(v) / value));
                   }));
}

void ApplyColorAdjust(TBitmap& bitmap, int red, int green, int blue) {
    const auto offsetTable = [](int offset) { return MakeTable([offset](int v) { return v + offset; }); };
    const TByteTable redTable = offsetTable(red);
    const TByteTable greenTable = offsetTable(green);
    const TByteTable blueTable = offsetTable(blue);
    ForEachPixel(bitmap, [&](std::uint8_t* p) {
        p[0] = blueTable[p[0]];
        p[1] = greenTable[p[1]];
        p[2] = redTable[p[2]];
    });
}

void ApplyGrayScale(TBitmap& bitmap) {
    ForEachPixel(bitmap, [](std::uint8_t* p) {
        const std::uint8_t luminance = ClampByte(Luminance(p[2], p[1], p[0]));
        p[0] = p[1] = p[2] = luminance;
    });
}

void ApplySepia(TBitmap& bitmap) {
    ForEachPixel(bitmap, [](std::uint8_t* p) {
        const int luminance = Luminance(p[2], p[1], p[0]);
        p[2] = ClampByte(luminance + 68);
        p[1] = ClampByte(luminance + 34);
        p[0] = ClampByte(luminance);
    });
}

bool CanFilterFrame(const TBitmap* bitmap) {
    if (!bitmap) return false;
    return !(bitmap->Width() == 1280 &&
             (bitmap->PixelFormat() == pf8bit || bitmap->PixelFormat() == pf16bit));
}

std::uint32_t NoiseSeed() { return noiseSeed.load(std::memory_order_relaxed); }

} // namespace vidmora
