// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/avi/video_codec.h"

#include "avi_test_files.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace vidmora;

namespace {

constexpr int Width = 98;
constexpr int Height = 146;

struct TEncodedFrame {
    std::int64_t Position;
    bool Key;
    std::vector<std::uint8_t> Bytes;
    bool operator==(const TEncodedFrame&) const = default;
};

// A picture of noise with a square that moves nine rows down and two right per frame; on
// frame 5 also rows at the top and the bottom edge change, and frame 7 repeats frame 6.
class TMovingSquare {
public:
    explicit TMovingSquare(int bitCount) : FPixelBytes(bitCount / 8), FPixels(Bytes()) {
        std::uint32_t seed = 12345;
        for (std::uint8_t& byte : FPixels) {
            seed = seed * 1664525u + 1013904223u;
            byte = static_cast<std::uint8_t>(seed >> 24);
        }
    }

    // Frame Index's pixels (frames come in order), and the rows in which it differs from the
    // frame before it.
    TChangedRows Next(int index) {
        TChangedRows rows = TChangedRows::NoRows();
        if (index == 7) return rows;
        const int top = 4 + 9 * index, left = 6 + 2 * index;
        rows.Add(top, top + 10, Height);
        Fill(top, top + 10, left, left + 12, 0x20 + 16 * index);
        if (index == 5) {
            Fill(0, 3, 0, Width, 0xC0);
            Fill(140, Height, 40, Width, 0x40);
            rows.Add(0, 3, Height);
            rows.Add(140, Height, Height);
        }
        return index == 0 ? TChangedRows::Every() : rows;
    }

    const std::uint8_t* TopRow() const { return FPixels.data(); }
    std::ptrdiff_t RowStep() const { return RowBytes(); }

private:
    std::ptrdiff_t RowBytes() const { return (Width * FPixelBytes + 3) / 4 * 4; }
    std::size_t Bytes() const { return static_cast<std::size_t>(RowBytes() * Height); }
    void Fill(int top, int bottom, int left, int right, int value) {
        for (int y = top; y < bottom; ++y)
            std::memset(&FPixels[static_cast<std::size_t>(y * RowBytes() + left * FPixelBytes)],
                        value, static_cast<std::size_t>((right - left) * FPixelBytes));
    }

    int FPixelBytes;
    std::vector<std::uint8_t> FPixels;
};

// The packets of ten frames of the moving square through the codec, each frame prepared whole
// or only in its changed rows.
std::vector<TEncodedFrame> Encode(TVideoCodec& codec, int bitCount, bool onlyChangedRows) {
    const BITMAPINFOHEADER header = DibHeader(Width, Height, bitCount);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&header);
    TCompressSettings settings;
    settings.Rate = 10;
    TAviResult error = AVIERR_OK;
    std::unique_ptr<TFrameEncoder> encoder =
        codec.MakeEncoder({bytes, bytes + sizeof header}, settings, 3, error);
    EXPECT_NE(encoder, nullptr) << error;
    if (!encoder) return {};
    std::vector<TEncodedFrame> packets;
    const TPacketSink sink = [&](TPacket packet) {
        packets.push_back({packet.Position, packet.Key, {packet.Data, packet.Data + packet.Size}});
        return AVIERR_OK;
    };
    TMovingSquare picture(bitCount);
    for (int index = 0; index < 10; ++index) {
        const TChangedRows changed = picture.Next(index);
        const int slot = index % 3;
        EXPECT_EQ(encoder->Prepare(slot, picture.TopRow(), picture.RowStep(),
                                   onlyChangedRows ? changed : TChangedRows::Every()),
                  AVIERR_OK);
        EXPECT_EQ(encoder->Encode(slot, index, index % 4 == 0, sink), AVIERR_OK);
    }
    EXPECT_EQ(encoder->Finish(sink), AVIERR_OK);
    return packets;
}

} // namespace

// Taking only the rows that changed gives every codec the same pictures as taking each frame
// whole: the compressed frames are the same bytes.
TEST(PartialFrames, CompressToTheSameBytesAsWholeFrames) {
    int compared = 0;
    for (const char* name :
         {"H264", "ULRG", "MJPG", "ZMBV", "FFV1", "HFYU", "FMP4", "MPNG", "MSVC"})
        for (const int bitCount : {24, 32}) {
            SCOPED_TRACE(std::string(name) + " at " + std::to_string(bitCount) + " bits");
            const std::shared_ptr<TVideoCodec> codec = FindVideoCodec(FourCCFromText(name));
            ASSERT_NE(codec, nullptr);
            if (!codec->Available() || !codec->Accepts(DibHeader(Width, Height, bitCount)))
                continue;
            const std::vector<TEncodedFrame> whole = Encode(*codec, bitCount, false);
            const std::vector<TEncodedFrame> partial = Encode(*codec, bitCount, true);
            ASSERT_EQ(whole.size(), 10u);
            ASSERT_EQ(partial.size(), whole.size());
            for (std::size_t i = 0; i < whole.size(); ++i)
                EXPECT_TRUE(partial[i] == whole[i]) << "frame " << i;
            ++compared;
        }
    EXPECT_GE(compared, 14);
}
