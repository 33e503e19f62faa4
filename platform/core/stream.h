// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace vidmora {

enum TSeekOrigin { soBeginning, soCurrent, soEnd };

// Size bytes at Data, one of the pieces written by TStream::WriteBuffers.
struct TWritePiece {
    const void* Data;
    std::int64_t Size;
};

// A failed stream operation: a file that cannot be opened, a short read, a failed write. Code
// is the system's reason where there is one (ENOSPC for a full disk), else empty.
class EStreamError : public std::runtime_error {
public:
    explicit EStreamError(const std::string& what, std::error_code code = {})
        : std::runtime_error(what), FCode(code) {}
    const std::error_code& Code() const { return FCode; }

private:
    std::error_code FCode;
};

// A sequence of bytes with a position, read and written in place.
class TStream {
public:
    virtual ~TStream() = default;

    // Reads up to Count bytes at the position; returns how many were read.
    virtual std::int64_t Read(void* buffer, std::int64_t count) = 0;
    // Writes Count bytes at the position; returns how many were written.
    virtual std::int64_t Write(const void* buffer, std::int64_t count) = 0;
    // Moves the position and returns the new one.
    virtual std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) = 0;
    // Cuts or extends the stream; the position stays unless it lay beyond the new end.
    virtual void SetSize(std::int64_t size) = 0;

    std::int64_t Position() { return Seek(0, soCurrent); }
    void SetPosition(std::int64_t position) { Seek(position, soBeginning); }
    std::int64_t Size();

    // Read and Write of exactly Count bytes, or EStreamError.
    void ReadBuffer(void* buffer, std::int64_t count);
    void WriteBuffer(const void* buffer, std::int64_t count);
    // WriteBuffer of each piece in turn; a file writes them with one call.
    virtual void WriteBuffers(std::initializer_list<TWritePiece> pieces);
    // Copies Count bytes from Source's position (the rest of Source when Count is 0).
    std::int64_t CopyFrom(TStream& source, std::int64_t count);
};

// Every mode opens regular files only: a pipe or a device is refused without waiting on it.
// The modes that write never follow a link (a path of DescriptorPath excepted, which names a
// file already open), and a file they make has mode 0600.
enum TFileMode {
    fmOpenRead,      // an existing file, read only
    fmOpenOwnRead,   // an existing file of the program's own, read only; a link is refused
    fmOpenReadWrite, // an existing file, read and write
    fmCreate,        // a new or truncated file, read and write
};

class TFileStream : public TStream {
public:
    TFileStream(const std::string& fileName, TFileMode mode);
    ~TFileStream() override;
    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;

    std::int64_t Read(void* buffer, std::int64_t count) override;
    std::int64_t Write(const void* buffer, std::int64_t count) override;
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
    void SetSize(std::int64_t size) override;
    void WriteBuffers(std::initializer_list<TWritePiece> pieces) override;

    const std::string& FileName() const { return FFileName; }
    // The file descriptor, for calls that work on the file itself (copy_file_range).
    int Handle() const { return FHandle; }
    // From now until it is closed, what is written gets onto the disk within about a second
    // (TDiskSyncer::Shared), without the writes waiting for it.
    void SyncPeriodically();
    // Gets what was written onto the disk now (fdatasync); EStreamError when it cannot.
    void SyncNow();

private:
    std::string FFileName;
    int FHandle = -1;
    bool FSyncedPeriodically = false;
};

class TMemoryStream : public TStream {
public:
    std::int64_t Read(void* buffer, std::int64_t count) override;
    std::int64_t Write(const void* buffer, std::int64_t count) override;
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
    void SetSize(std::int64_t size) override;

    std::uint8_t* Memory() { return FData.data(); }
    const std::uint8_t* Memory() const { return FData.data(); }
    void Clear();
    void LoadFromFile(const std::string& fileName);
    void SaveToFile(const std::string& fileName) const;

private:
    std::vector<std::uint8_t> FData;
    std::int64_t FPosition = 0;
};

} // namespace vidmora
