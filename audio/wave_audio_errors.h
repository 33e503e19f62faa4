// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <stdexcept>

namespace vidmora {

class EWaveAudioError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A device or system call failed; the message is the system's error text.
class EWaveAudioSysError : public EWaveAudioError {
public:
    using EWaveAudioError::EWaveAudioError;
};

// An operation was asked for in a state that forbids it.
class EWaveAudioInvalidOperation : public EWaveAudioError {
public:
    using EWaveAudioError::EWaveAudioError;
};

} // namespace vidmora
