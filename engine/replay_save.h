// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "audio/wave_format.h"
#include "engine/orvane_types.h"
#include "engine/recorded_sound.h"
#include "engine/replay_ring.h"
#include "engine/save_target.h"
#include "platform/avi/interleaved_walk.h"
#include "platform/avi/media_container.h"

#include <QDateTime>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vidmora {

// What saving a replay takes: the ring's pieces and what the run records.
struct TReplaySave {
    std::vector<TReplayPiece> Pieces;
    // The run's end, in stream positions; -1 for all that the pieces hold.
    std::int64_t End = -1;
    std::int64_t KeepPositions = 0;
    double FramePeriodMs = 20;
    // The run's WAV files, whole or still being written (Separate and SecondLater as the save
    // of a recording takes them).
    TRecordedSound Sound;
    // The files are still being written: the save waits (a little) for the sound up to End,
    // which reaches them a buffer at a time.
    bool SoundStillWritten = false;
    // How much earlier than stream position 0 the first sound file's first sample was
    // recorded (its device starts before the capture loop).
    std::chrono::microseconds SoundLead{0};
    // The recording folder, which holds the files a save makes on its way.
    std::string Folder;
    // Where the file goes, with which extension, and when the run's position 0 was recorded.
    std::string StorageFolder;
    std::string Extension;
    QDateTime RunStart;
    // The video is compressed at the save when the run compresses after recording.
    TTypeRecord RecordType = CompressOnFly;
    std::uint32_t CodecHandler = 0;
    int KeyFramesEvery = 0;
    int Quality = 0;
    // The sound's codec and a GIF's pictures in the file.
    TTargetOptions TargetOptions;
};

// The Problem of a save when the pieces hold no frame.
inline constexpr const char* NoReplayYet = "There is no replay to save yet.";

struct TReplaySaved {
    std::string FileName; // empty when nothing was saved
    std::string Problem;  // what went wrong, empty when nothing did
};

// Saves the last KeepPositions before End, from the key frame at or before their first, with
// the sound of that time, into a new file "Replay" + its first frame's time + Extension in
// StorageFolder (a name no file has). Progress hears the save's percentages.
TReplaySaved SaveReplay(const TReplaySave& save, const TSaveProgress& progress);

// The format and where the samples begin of the WAV file FileName, which may still be being
// written (its sizes not yet set); false before its header is there.
bool ReadGrowingWaveHeader(const std::string& fileName, TWaveFormatPtr& format,
                           std::int64_t& dataOffset);

// Copies the sound between FromMs and ToMs (or the end of what was written) of the WAV file
// Source, which may still be being written, into the new WAV file Destination; false with
// Problem set when there is none or it cannot be copied.
bool CutWaveFile(const std::string& source, const std::string& destination, double fromMs,
                 double toMs, std::string& problem);

} // namespace vidmora
