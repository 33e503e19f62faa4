// SPDX-License-Identifier: GPL-3.0-or-later
#include "media_tools.h"

#include <gtest/gtest.h>

#include <QTemporaryFile>
#include <algorithm>
#include <cstdio>
#include <sstream>

namespace {

// Runs ffprobe and ffmpeg through the shell and turns their output into values the tests can
// compare. The public functions build a command and hand it to Run, which returns the standard
// output and fails the test on a bad exit status or a message that IsAllowed does not accept;
// StreamEnd gets there through ProbePackets. Such failures do not stop the test, so a caller may
// go on with empty or partial results.
bool IsAllowed(const std::string& line, TAllowedMessage allowed) {
    const auto says = [&](const char* text) { return line.find(text) != std::string::npos; };
    switch (allowed) {
    case TAllowedMessage::DurationEstimate:
        return says("Estimating duration from bitrate");
    case TAllowedMessage::MotionJpeg:
        // The repeat line does not say which message it repeats, but one that is not allowed has
        // already failed the test when first printed.
        return says("EOI missing, emulating") || says("deprecated pixel format used") ||
               says("Last message repeated");
    case TAllowedMessage::ChannelLayoutGuess:
        return says("Guessed Channel Layout");
    case TAllowedMessage::LargeFrames:
        return says("not enough frames to estimate rate");
    default:
        return false;
    }
}

// What Command printed on its output; messages other than the allowed one fail the test.
std::string Run(const std::string& command, TAllowedMessage allowed) {
    QTemporaryFile messages;
    if (!messages.open()) {
        ADD_FAILURE() << "no file for the messages of " << command;
        return {};
    }
    // Messages go to a file so that they neither mix with the decoded bytes nor fill a second pipe
    // that nobody reads.
    FILE* pipe = popen((command + " 2>'" + messages.fileName().toStdString() + "'").c_str(), "r");
    if (!pipe) {
        ADD_FAILURE() << "cannot run " << command;
        return {};
    }
    std::string output;
    char buffer[65536];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        output.append(buffer, got);
    // pclose waits for the tool to end, so the messages are complete before they are read below.
    EXPECT_EQ(pclose(pipe), 0) << command;
    std::istringstream lines(messages.readAll().toStdString());
    for (std::string line; std::getline(lines, line);)
        if (!IsAllowed(line, allowed)) ADD_FAILURE() << command << "\nprinted: " << line;
    return output;
}

// Keeps spaces and shell characters in the name literal; the name itself must hold no single
// quote.
std::string Quoted(const std::string& fileName) {
    return "'" + fileName + "'";
}

} // namespace

std::map<std::string, std::string> ProbeStream(const std::string& fileName, const std::string& kind,
                                               TAllowedMessage allowed, int index) {
    const std::string output =
        Run("ffprobe -v warning -select_streams " + kind + ":" + std::to_string(index) +
                " -show_entries "
                "format=nb_streams,format_name:stream=codec_name,r_frame_rate,time_base,nb_frames,"
                "duration,sample_rate,channels,width,height:stream_tags=title"
                " -of default=noprint_wrappers=1 " +
                Quoted(fileName),
            allowed);
    std::map<std::string, std::string> fields;
    std::istringstream lines(output);
    // Splits at the first equals sign only: "TAG:title=a=b" gives "TAG:title" the value "a=b". A
    // key printed twice keeps its last value.
    for (std::string line; std::getline(lines, line);)
        if (const auto equals = line.find('='); equals != std::string::npos)
            fields[line.substr(0, equals)] = line.substr(equals + 1);
    return fields;
}

std::vector<TProbedPacket> ProbePackets(const std::string& fileName, const std::string& kind,
                                        TAllowedMessage allowed) {
    const std::string output = Run("ffprobe -v warning -select_streams " + kind + ":0" +
                                       " -show_entries packet=pts_time,dts_time,duration_time,"
                                       "size,flags"
                                       " -of csv=p=0 " +
                                       Quoted(fileName),
                                   allowed);
    std::vector<TProbedPacket> packets;
    std::istringstream lines(output);
    // ffprobe lists the fields in this order, and a line of its own for a packet's side data.
    for (std::string line; std::getline(lines, line);) {
        if (line.empty()) continue;
        // For example, "N/A,0.200000,0.100000,512,K__" becomes 512 bytes, a key frame, start 0.2
        // and duration 0.1.
        std::istringstream fields(line);
        std::string time, decodingTime, duration, size, flags;
        std::getline(fields, time, ',');
        std::getline(fields, decodingTime, ',');
        std::getline(fields, duration, ',');
        std::getline(fields, size, ',');
        std::getline(fields, flags, ',');
        // std::stod throws on text without a number, so a missing time counts as 0.
        const auto seconds = [](const std::string& text) {
            return text == "N/A" || text.empty() ? 0.0 : std::stod(text);
        };
        // AVI files have decoding times only.
        packets.push_back({std::stol(size), flags.find('K') != std::string::npos,
                           seconds(time == "N/A" ? decodingTime : time), seconds(duration)});
    }
    return packets;
}

// Packets may be stored out of playing order, so the last one need not end last: starts 0, 0.2 and
// 0.1 with durations of 0.1 end at 0.3, not 0.2. Without packets the end is 0.
double StreamEnd(const std::string& fileName, const std::string& kind, TAllowedMessage allowed) {
    double end = 0;
    for (const TProbedPacket& packet : ProbePackets(fileName, kind, allowed))
        end = std::max(end, packet.Time + packet.Duration);
    return end;
}

// The closing "-" has no extension to tell ffmpeg the output format, so the arguments must name
// one. -nostdin keeps ffmpeg from reading the test's own input.
std::string Decode(const std::string& fileName, const std::string& kind,
                   const std::string& arguments, TAllowedMessage allowed, int index) {
    return Run("ffmpeg -nostdin -v warning -i " + Quoted(fileName) + " -map 0:" + kind + ":" +
                   std::to_string(index) + " " + arguments + " -",
               allowed);
}
