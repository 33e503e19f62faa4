// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/core/stream.h"

#include <algorithm>
#include <cstdint>

namespace vidmora {

// A stream on a disk that fills up after Room bytes: writes past it stop short.
class TFullDisk : public TMemoryStream {
public:
    explicit TFullDisk(std::int64_t room) : FRoom(room) {}
    std::int64_t Write(const void* buffer, std::int64_t count) override {
        const std::int64_t fits = std::clamp<std::int64_t>(FRoom - Position(), 0, count);
        return TMemoryStream::Write(buffer, fits);
    }

private:
    std::int64_t FRoom;
};

} // namespace vidmora
