// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <map>
#include <string>
#include <vector>

// FFmpeg's command-line tools as independent readers of the files the tests write. Each call
// expects the tool to print no message at all (warnings included) other than one allowed.

// A message ffmpeg may print about a file: for every AVI file with sound alone, its own
// ones too, it estimates the duration from the bit rate and says so. For Motion JPEG its
// decoder calls an empty frame (a skipped position) a frame without its end, and its scaler
// warns about the JPEG pixel formats, for its own files too. For a plain PCM sound (no
// channel mask, as the recorder writes it) it says which channel layout it assumes.
// LargeFrames: uncompressed frames larger than ffprobe's probe size leave it no rate guess.
enum class TAllowedMessage { None, DurationEstimate, MotionJpeg, ChannelLayoutGuess, LargeFrames };

// ffprobe's fields of the file (nb_streams, format_name) and of its first stream of the kind ("v"
// or "a"): codec_name, r_frame_rate, time_base (the rate the file declares), nb_frames, duration,
// sample_rate, channels, width, height and the stream's name as TAG:title. Index picks a later
// stream of the kind.
std::map<std::string, std::string> ProbeStream(const std::string& fileName, const std::string& kind,
                                               TAllowedMessage allowed = TAllowedMessage::None,
                                               int index = 0);

// A packet of a stream as ffprobe reads it: its bytes, whether it is a key frame, and where it
// starts (its decoding time where it has no other) and how long it plays, in seconds.
struct TProbedPacket {
    long Size;
    bool Key;
    double Time;
    double Duration;
};

// The packets of the file's first stream of the kind, in the file's order.
std::vector<TProbedPacket> ProbePackets(const std::string& fileName, const std::string& kind,
                                        TAllowedMessage allowed = TAllowedMessage::None);

// Where the file's first stream of the kind ends: the latest packet's start plus its duration,
// in seconds.
double StreamEnd(const std::string& fileName, const std::string& kind,
                 TAllowedMessage allowed = TAllowedMessage::None);

// The file's first stream of the kind (or the later one Index picks), decoded by ffmpeg with
// Arguments (for example "-f s16le") and written to the standard output.
std::string Decode(const std::string& fileName, const std::string& kind,
                   const std::string& arguments, TAllowedMessage allowed = TAllowedMessage::None,
                   int index = 0);
