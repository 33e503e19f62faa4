// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/core/stream.h"

#include "platform/core/disk_sync.h"
#include "platform/core/safe_files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace vidmora {

namespace {

// Implements byte streams over a file descriptor and over a vector in memory. The base class
// builds its whole-count calls on the virtual Read, Write and Seek: those may return a short
// count, which ReadBuffer and WriteBuffer turn into EStreamError. System failures carry errno as
// the error's code, so it has to be read before another call changes it. Size, Position and
// CopyFrom work through the one position a stream has, so threads sharing a stream need a lock of
// their own. TMemoryStream loads and saves itself through a short-lived TFileStream.
std::error_code LastSystemError() {
    return {errno, std::generic_category()};
}

// Reads errno first, because building the message may allocate memory and change it.
[[noreturn]] void Fail(const std::string& what, const std::string& fileName) {
    const std::error_code reason = LastSystemError();
    throw EStreamError(what + " \"" + fileName + "\": " + reason.message(), reason);
}

} // namespace

// Finds the end by seeking there and then puts the position back, so the position moves for a
// moment during the call.
std::int64_t TStream::Size() {
    const std::int64_t position = Seek(0, soCurrent);
    const std::int64_t size = Seek(0, soEnd);
    Seek(position, soBeginning);
    return size;
}

void TStream::ReadBuffer(void* buffer, std::int64_t count) {
    if (count > 0 && Read(buffer, count) != count) throw EStreamError("Stream read error");
}

void TStream::WriteBuffer(const void* buffer, std::int64_t count) {
    if (count <= 0) return;
    // Cleared so that a reason left by an earlier call is not reported; if it is still 0 after a
    // short write, the error becomes io_error.
    errno = 0;
    // A file's write that stops short leaves the system's reason in errno.
    if (Write(buffer, count) != count)
        throw EStreamError("Stream write error", errno != 0
                                                     ? LastSystemError()
                                                     : std::make_error_code(std::errc::io_error));
}

void TStream::WriteBuffers(std::initializer_list<TWritePiece> pieces) {
    for (const TWritePiece& piece : pieces)
        WriteBuffer(piece.Data, piece.Size);
}

std::int64_t TStream::CopyFrom(TStream& source, std::int64_t count) {
    // If nothing is left in Source, the count stays 0, the loop does not run and 0 is returned.
    if (count == 0) count = source.Size() - source.Position();
    std::vector<std::uint8_t> block(
        static_cast<std::size_t>(std::min<std::int64_t>(count, 1 << 20)));
    std::int64_t left = count;
    // Goes in blocks of at most 1 MiB: 2.5 MiB takes rounds of 1, 1 and 0.5. If Source ends early,
    // ReadBuffer throws after the earlier blocks have already been written.
    while (left > 0) {
        const std::int64_t part =
            std::min<std::int64_t>(left, static_cast<std::int64_t>(block.size()));
        source.ReadBuffer(block.data(), part);
        WriteBuffer(block.data(), part);
        left -= part;
    }
    return count;
}

TFileStream::TFileStream(const std::string& fileName, TFileMode mode) : FFileName(fileName) {
    // Not blocking at the open, so that a pipe does not wait for its other end.
    int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    switch (mode) {
    case fmOpenRead:
        flags |= O_RDONLY;
        break;
    case fmOpenOwnRead:
        flags |= O_RDONLY | O_NOFOLLOW;
        break;
    case fmOpenReadWrite:
        flags |= O_RDWR | O_NOFOLLOW;
        break;
    case fmCreate:
        flags |= O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW;
        break;
    }
    // Such a path is itself a link to the open file, so O_NOFOLLOW would make the open fail.
    if (IsDescriptorPath(fileName)) flags &= ~O_NOFOLLOW;
    const char* failure = mode == fmCreate ? "Cannot create file" : "Cannot open file";
    // The mode 0600 applies to a file made here; one that already exists keeps its own.
    FHandle = ::open(fileName.c_str(), flags, 0600);
    if (FHandle < 0) Fail(failure, fileName);
    struct stat status {};
    // Asked of the descriptor rather than the path, so the answer is about the file that was
    // really opened. The handle is closed by hand, as a constructor that throws does not run the
    // destructor.
    if (::fstat(FHandle, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(FHandle);
        FHandle = -1;
        throw EStreamError(std::string(failure) + " \"" + fileName + "\": not a regular file",
                           std::make_error_code(std::errc::invalid_argument));
    }
    ::fcntl(FHandle, F_SETFL, ::fcntl(FHandle, F_GETFL) & ~O_NONBLOCK);
}

TFileStream::~TFileStream() {
    // Unregistered before the close: the system may give the same number to the next file opened,
    // which the syncer would then take for this one.
    if (FSyncedPeriodically) TDiskSyncer::Shared().Unregister(FHandle);
    if (FHandle >= 0) ::close(FHandle);
}

void TFileStream::SyncNow() {
    if (::fdatasync(FHandle) != 0) Fail("Cannot sync file", FFileName);
}

void TFileStream::SyncPeriodically() {
    if (FSyncedPeriodically) return;
    TDiskSyncer::Shared().Register(FHandle);
    FSyncedPeriodically = true;
}

// Repeats partial reads until count bytes are there, the file ends or an error occurs. The last
// two both give a short count.
std::int64_t TFileStream::Read(void* buffer, std::int64_t count) {
    std::int64_t done = 0;
    auto* bytes = static_cast<std::uint8_t*>(buffer);
    while (done < count) {
        const ssize_t got = ::read(FHandle, bytes + done, static_cast<std::size_t>(count - done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += got;
    }
    return done;
}

std::int64_t TFileStream::Write(const void* buffer, std::int64_t count) {
    std::int64_t done = 0;
    const auto* bytes = static_cast<const std::uint8_t*>(buffer);
    while (done < count) {
        const ssize_t put = ::write(FHandle, bytes + done, static_cast<std::size_t>(count - done));
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) break;
        done += put;
    }
    return done;
}

void TFileStream::WriteBuffers(std::initializer_list<TWritePiece> pieces) {
    // A chunk's header, its data and pad byte: one system call rather than three.
    constexpr std::size_t MostPieces = 8;
    iovec vectors[MostPieces];
    std::size_t count = 0;
    for (const TWritePiece& piece : pieces) {
        // Empty pieces do not count towards the limit, and too many pieces throw before anything
        // is written.
        if (piece.Size <= 0) continue;
        if (count == MostPieces) throw std::invalid_argument("TFileStream: too many pieces");
        vectors[count++] = {const_cast<void*>(piece.Data), static_cast<std::size_t>(piece.Size)};
    }
    iovec* next = vectors;
    while (count > 0) {
        const ssize_t put = ::writev(FHandle, next, static_cast<int>(count));
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0)
            throw EStreamError("Stream write error",
                               put < 0 ? LastSystemError()
                                       : std::make_error_code(std::errc::io_error));
        // What a short write left: the pieces not reached, the first of them in part.
        auto done = static_cast<std::size_t>(put);
        // With pieces of 8, 100 and 1 bytes and 50 written, the first is passed over (42 left),
        // and the second then starts 42 bytes further on with 58 to go.
        while (count > 0 && done >= next->iov_len) {
            done -= next->iov_len;
            ++next;
            --count;
        }
        if (count > 0) {
            next->iov_base = static_cast<std::uint8_t*>(next->iov_base) + done;
            next->iov_len -= done;
        }
    }
}

std::int64_t TFileStream::Seek(std::int64_t offset, TSeekOrigin origin) {
    const int whence = origin == soBeginning ? SEEK_SET : origin == soCurrent ? SEEK_CUR : SEEK_END;
    const off_t position = ::lseek(FHandle, offset, whence);
    if (position < 0) Fail("Cannot seek in file", FFileName);
    return position;
}

void TFileStream::SetSize(std::int64_t size) {
    if (::ftruncate(FHandle, size) != 0) Fail("Cannot set the size of file", FFileName);
    // ftruncate leaves the position alone; from beyond the new end, the next write would leave a
    // gap of zeros.
    if (Position() > size) Seek(size, soBeginning);
}

std::int64_t TMemoryStream::Read(void* buffer, std::int64_t count) {
    const std::int64_t available = static_cast<std::int64_t>(FData.size()) - FPosition;
    // After a Seek beyond the end, available is negative; it is raised to 0 because clamp needs an
    // upper bound not below the lower one.
    const std::int64_t part =
        std::clamp<std::int64_t>(count, 0, std::max<std::int64_t>(available, 0));
    if (part > 0) std::memcpy(buffer, FData.data() + FPosition, static_cast<std::size_t>(part));
    FPosition += part;
    return part;
}

std::int64_t TMemoryStream::Write(const void* buffer, std::int64_t count) {
    if (count <= 0) return 0;
    // Also fills a gap left by a Seek beyond the end: with 10 bytes, position 15 and count 5, the
    // size becomes 20 and bytes 10 to 14 are zero.
    if (FPosition + count > static_cast<std::int64_t>(FData.size()))
        FData.resize(static_cast<std::size_t>(FPosition + count));
    std::memcpy(FData.data() + FPosition, buffer, static_cast<std::size_t>(count));
    FPosition += count;
    return count;
}

std::int64_t TMemoryStream::Seek(std::int64_t offset, TSeekOrigin origin) {
    const std::int64_t base = origin == soBeginning ? 0
                              : origin == soCurrent ? FPosition
                                                    : static_cast<std::int64_t>(FData.size());
    if (base + offset < 0) throw EStreamError("Cannot seek before the start of a stream");
    FPosition = base + offset;
    return FPosition;
}

void TMemoryStream::SetSize(std::int64_t size) {
    FData.resize(static_cast<std::size_t>(std::max<std::int64_t>(size, 0)));
    FPosition = std::min(FPosition, static_cast<std::int64_t>(FData.size()));
}

void TMemoryStream::Clear() {
    FData.clear();
    FPosition = 0;
}

void TMemoryStream::LoadFromFile(const std::string& fileName) {
    // Opened before Clear, so a file that cannot be opened leaves the old contents in place.
    TFileStream file(fileName, fmOpenRead);
    Clear();
    SetSize(file.Size());
    file.ReadBuffer(FData.data(), static_cast<std::int64_t>(FData.size()));
}

void TMemoryStream::SaveToFile(const std::string& fileName) const {
    TFileStream file(fileName, fmCreate);
    file.WriteBuffer(FData.data(), static_cast<std::int64_t>(FData.size()));
}

} // namespace vidmora
