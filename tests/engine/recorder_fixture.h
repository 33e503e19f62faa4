// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/orvane.h"

#include <QTemporaryDir>
#include <map>
#include <mutex>
#include <string>
#include <vector>

// The events a recorder raised, in order, as short texts ("Start", "Error: ...").
class TEventLog {
public:
    void Attach(vidmora::TOrvane& recorder);
    void Add(const std::string& entry);
    std::vector<std::string> Entries() const;
    // The entries whose text starts with one of Prefixes.
    std::vector<std::string> Only(const std::vector<std::string>& prefixes) const;
    // Answer given to every question (No unless set).
    bool Answer = false;

private:
    mutable std::mutex FLock;
    std::vector<std::string> FEntries;
};

// A recorder set up for tests: no minimising, no cursor, no time stamp, no compression.
void PrepareRecorder(vidmora::TOrvane& recorder, const vidmora::TRect& area);

// Has the recorder compress while recording with the codec of FourCC ("H264"); nothing for
// none.
void UseCodec(vidmora::TOrvane& recorder, const char* fourCC);

// Lets a recording run for about Milliseconds, serving Qt's events.
void RunFor(int milliseconds);

// Waits (serving Qt's events) until the recorder's thread has finished; false on time-out.
bool WaitForRunEnd(vidmora::TOrvane& recorder, int timeoutMs = 20000);

// Standard output of a shell command.
std::string RunCommand(const std::string& command);

// codec_name, pix_fmt, width, height, r_frame_rate, nb_frames of the first video stream, and
// "streams", the number of streams.
std::map<std::string, std::string> ProbeVideo(const std::string& file);

// Frame Index of the video decoded to 24-bit RGB, top row first.
std::vector<std::uint8_t> DecodeFrame(const std::string& file, int index);

// What ffmpeg says at warning level while decoding the whole file.
std::string DecoderWarnings(const std::string& file);

// A recorder prepared for Area, its event log and a target file in a folder of its own.
struct TTestRecording {
    explicit TTestRecording(const vidmora::TRect& area);
    QTemporaryDir Folder;
    std::string Target;
    vidmora::TOrvane Recorder;
    TEventLog Log;
};
