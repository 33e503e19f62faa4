// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/run_settings.h"

#include <cstdint>
#include <string>

namespace vidmora {

// The codec a run with Settings saves its video with: 0 for uncompressed frames, the default
// codec when the run would fall back on it because none is chosen.
std::uint32_t SavedVideoCodec(const TRunSettings& settings);

// Empty when video of the codec FourCC (0: uncompressed frames) can go into the container of
// Target's extension; otherwise why not, naming the codec and the containers that take it.
// The start of a run and vidmora-rec ask it before recording.
std::string ContainerProblem(const std::string& target, std::uint32_t fourCC);

// A GIF recording planned to last longer than this, or without a limit, is told at its start
// that its file will be large.
inline constexpr double GifLengthNoticeSeconds = 60;
// That notice for a run with Settings; empty when its target is no GIF or it is short enough.
std::string GifLengthNotice(const TRunSettings& settings);

// Empty when a run with Settings records no sound, or sound of the codec it asks for can go
// into its target's kind of file; otherwise why not, naming the kinds that take it.
std::string SoundCodecProblem(const TRunSettings& settings);

} // namespace vidmora
