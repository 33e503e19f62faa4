// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/avi/bitmap_info_header.h"
#include "platform/core/bitmap.h"
#include "platform/core/changed_rows.h"

#include <cstdint>
#include <memory>
#include <utility>

namespace vidmora {

// A frame as a packed device-independent bitmap in one block of exactly its size: the
// header, the colour table (256 entries at 8 bits) and the rows, bottom-up.
class TFrameDib {
public:
    TFrameDib(int width, int height, int bitCount);
    // A 32-bit frame of Rows: the rows are copied into the block only when Bits or Block asks
    // for them (which moves the header too), so a compressor can take them straight from the
    // bitmap (TopRow, RowStep).
    explicit TFrameDib(const TBitmap& rows);

    BITMAPINFOHEADER* Header() { return reinterpret_cast<BITMAPINFOHEADER*>(FBlock.get()); }
    const BITMAPINFOHEADER* Header() const {
        return reinterpret_cast<const BITMAPINFOHEADER*>(FBlock.get());
    }
    // The header and the colour table: what a stream's format is made of.
    std::int64_t FormatSize() const;
    std::uint8_t* Bits() {
        FillRows();
        return FBlock.get() + FormatSize();
    }
    const std::uint8_t* Bits() const {
        FillRows();
        return FBlock.get() + FormatSize();
    }
    const std::uint8_t* Block() const {
        FillRows();
        return FBlock.get();
    }
    std::int64_t BlockSize() const { return FSize; }
    // The frame's top row, and the step in bytes from a row to the one below it (negative in
    // the block, where rows lie bottom-up).
    const std::uint8_t* TopRow() const;
    std::ptrdiff_t RowStep() const;
    // The rows (from the top) in which the frame may differ from the one grabbed before it;
    // every row unless told otherwise.
    const TChangedRows& ChangedRows() const { return FChangedRows; }
    void SetChangedRows(TChangedRows rows) { FChangedRows = std::move(rows); }

private:
    void FillRows() const;

    mutable std::unique_ptr<std::uint8_t[]> FBlock;
    std::int64_t FSize;
    mutable TBitmap FPendingRows; // rows not yet copied into the block
    TChangedRows FChangedRows;
};

using TDibHandle = std::unique_ptr<TFrameDib>;

// Writes the header fields of a Width x Height frame at BitCount bits.
void FillDibHeader(BITMAPINFOHEADER& header, int width, int height, int bitCount);

// A frame DIB of a 32-bit bitmap at BitCount (8, 16, 24 or 32) bits.
TDibHandle BitmapToDib(const TBitmap& bitmap, int bitCount);

inline void FreeDib(TDibHandle& dib) {
    dib.reset();
}

} // namespace vidmora
