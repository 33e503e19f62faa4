// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/core/stream.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <unistd.h>
#include <vector>

namespace vidmora {

// Size bytes at Offset of a file.
struct TFileSpan {
    std::int64_t Offset;
    std::int64_t Size;
};

// The source of a copy of spans could not be read; a failed write is a plain EStreamError.
class ESpanReadError : public EStreamError {
public:
    using EStreamError::EStreamError;
};

namespace file_span_detail {

// How much of Size bytes at Offset of Source the kernel copies to At of Target: all of them,
// or fewer where it cannot go on (files it does not copy between, a failure, a short source).
inline std::int64_t CopyInKernel(int source, std::int64_t offset, int target, std::int64_t at,
                                 std::int64_t size) {
    off_t in = offset;
    off_t out = at;
    std::int64_t done = 0;
    while (done < size) {
        const ssize_t copied =
            ::copy_file_range(source, &in, target, &out, static_cast<std::size_t>(size - done), 0);
        if (copied < 0 && errno == EINTR) continue;
        if (copied <= 0) break;
        done += copied;
    }
    return done;
}

// Size bytes at Offset of Source to Target's position, read and written through Buffer.
inline void CopyThroughBuffer(TFileStream& source, std::int64_t offset, std::int64_t size,
                              TFileStream& target, std::vector<std::uint8_t>& buffer) {
    constexpr std::int64_t BlockSize = std::int64_t{1} << 20;
    const auto wanted = static_cast<std::size_t>(std::min(size, BlockSize));
    if (buffer.size() < wanted) buffer.resize(wanted); // kept from chunk to chunk
    source.SetPosition(offset);
    for (std::int64_t left = size; left > 0;) {
        const std::int64_t part = std::min(left, static_cast<std::int64_t>(buffer.size()));
        if (source.Read(buffer.data(), part) != part)
            throw ESpanReadError("Cannot read file \"" + source.FileName() + "\"");
        target.WriteBuffer(buffer.data(), part);
        left -= part;
    }
}

} // namespace file_span_detail

// Copies Spans of Source one after the other to Target's position, which ends after them.
// With InKernel the kernel copies from file to file (copy_file_range), so that the bytes do
// not pass through this process; what it does not copy (between files on different file
// systems, to a target that is not a regular file, after a failure) goes through Buffer, which
// also tells a read error (ESpanReadError) from a write error (EStreamError).
inline void CopySpans(TFileStream& source, const std::vector<TFileSpan>& spans, TFileStream& target,
                      std::vector<std::uint8_t>& buffer, bool inKernel) {
    for (const TFileSpan& span : spans) {
        std::int64_t copied = 0;
        if (inKernel) {
            const std::int64_t at = target.Position();
            copied = file_span_detail::CopyInKernel(source.Handle(), span.Offset, target.Handle(),
                                                    at, span.Size);
            target.SetPosition(at + copied);
        }
        if (copied < span.Size)
            file_span_detail::CopyThroughBuffer(source, span.Offset + copied, span.Size - copied,
                                                target, buffer);
    }
}

} // namespace vidmora
