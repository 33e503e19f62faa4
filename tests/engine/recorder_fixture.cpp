// SPDX-License-Identifier: GPL-3.0-or-later
#include "recorder_fixture.h"

#include "platform/avi/icm.h"

#include <QCoreApplication>
#include <QThread>
#include <array>
#include <cstdio>

using namespace vidmora;

// Drives a recorder from a test and examines the file it wrote. The log turns the recorder's
// callbacks into texts and appends them under a mutex, so the test's thread and the recording
// thread can both raise events. The wait functions serve Qt's events in 10 ms slices meanwhile,
// and the probes run ffprobe and ffmpeg on the result. Attach stores the log's address in each
// handler, so the log must stay in place while the recorder can raise events.
void TEventLog::Attach(TOrvane& recorder) {
    recorder.OnError = [this](TOrvane*, const std::string& text) { Add("Error: " + text); };
    recorder.OnStart = [this](TOrvane*) { Add("Start"); };
    recorder.OnStop = [this](TOrvane*) { Add("Stop"); };
    recorder.OnPause = [this](TOrvane*) { Add("Pause"); };
    recorder.OnResume = [this](TOrvane*) { Add("Resume"); };
    recorder.OnRecordStopped = [this](TOrvane*) { Add("RecordStopped"); };
    recorder.OnSaving = [this](TOrvane*, int percent, const std::string& caption, bool&) {
        if (percent == 100) Add("Saving: " + caption);
    };
    recorder.OnQuestion = [this](TOrvane*, const TUserQuestion& question) {
        Add((question.Kind == TUserQuestion::YesNo ? "Question: " : "Notice: ") + question.Text);
        return Answer;
    };
}

// Call it after PrepareRecorder, which sets NoCompress and would undo the choice. A null fourCC
// leaves the record type alone; any other must have four characters, as all four are read
// unchecked.
void UseCodec(TOrvane& recorder, const char* fourCC) {
    if (!fourCC) return;
    recorder.SetRecordType(CompressOnFly);
    recorder.GetVideoCompressors();
    recorder.SetSelectedCompressor(
        recorder.FindCompressor(mmioFOURCC(fourCC[0], fourCC[1], fourCC[2], fourCC[3])));
}

void TEventLog::Add(const std::string& entry) {
    std::lock_guard guard(FLock);
    FEntries.push_back(entry);
}

std::vector<std::string> TEventLog::Entries() const {
    std::lock_guard guard(FLock);
    return FEntries;
}

std::vector<std::string> TEventLog::Only(const std::vector<std::string>& prefixes) const {
    std::vector<std::string> kept;
    // Entries() hands back a copy and frees the lock before the filtering. Taking FLock here as
    // well would deadlock, since the mutex is not recursive.
    for (const std::string& entry : Entries())
        for (const std::string& prefix : prefixes)
            if (entry.rfind(prefix, 0) == 0) {
                // The match is at the start of the text, so "Stop" does not pick up
                // "RecordStopped". The break keeps an entry once even if two prefixes fit it.
                kept.push_back(entry);
                break;
            }
    return kept;
}

void PrepareRecorder(TOrvane& recorder, const TRect& area) {
    recorder.SetMinimizeAppOnStart(false);
    recorder.SetRecordCursor(false);
    recorder.OnTimeStampWanted = [](TOrvane*) { return false; };
    recorder.SetRecordType(NoCompress);
    recorder.ScreenArea().SetScreenRegion(FixedStable);
    recorder.ScreenArea().SetRect(area);
}

void RunFor(int milliseconds) {
    // Counts the sleeps and not the time spent on events, so the real wait is somewhat longer;
    // RunFor(1) still sleeps 10 ms.
    for (int waited = 0; waited < milliseconds; waited += 10) {
        QCoreApplication::processEvents();
        QThread::msleep(10);
    }
}

bool WaitForRunEnd(TOrvane& recorder, int timeoutMs) {
    for (int waited = 0; waited < timeoutMs; waited += 10) {
        QCoreApplication::processEvents();
        if (!recorder.ThreadRunning()) {
            // Serves once more what the thread queued between the last round and its end, so the
            // caller finds those events handled.
            QCoreApplication::processEvents();
            return true;
        }
        QThread::msleep(10);
    }
    return false;
}

std::string RunCommand(const std::string& command) {
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        std::array<char, 4096> buffer;
        std::size_t got;
        // Appends by length, so zero bytes in raw frames survive. A command that fails yields
        // whatever it printed, perhaps nothing.
        while ((got = fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
            output.append(buffer.data(), got);
        pclose(pipe);
    }
    return output;
}

std::map<std::string, std::string> ProbeVideo(const std::string& file) {
    std::map<std::string, std::string> fields;
    const std::string output =
        RunCommand("ffprobe -v error -show_entries "
                   "stream=index,codec_type,codec_name,pix_fmt,width,height,r_frame_rate,nb_frames "
                   "-of default=nw=1 '" +
                   file + "'");
    int streams = 0;
    std::size_t start = 0;
    while (start < output.size()) {
        const std::size_t end = output.find('\n', start);
        const std::string line = output.substr(start, end - start);
        start = end == std::string::npos ? output.size() : end + 1;
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos) continue;
        const std::string key = line.substr(0, equals);
        // An "index" line opens each stream's block. With video and sound the count reaches 2, and
        // the second block's fields are passed over.
        if (key == "index") ++streams;
        if (streams == 1) fields[key] = line.substr(equals + 1);
    }
    fields["streams"] = std::to_string(streams);
    return fields;
}

std::vector<std::uint8_t> DecodeFrame(const std::string& file, int index) {
    const std::string output =
        RunCommand("ffmpeg -v error -i '" + file + "' -vf 'select=eq(n\\," + std::to_string(index) +
                   ")' -frames:v 1 -f rawvideo -pix_fmt rgb24 -");
    // At rgb24 a 120 x 40 frame is 14400 bytes; a frame that does not exist gives an empty vector.
    return {output.begin(), output.end()};
}

std::string DecoderWarnings(const std::string& file) {
    return RunCommand("ffmpeg -v warning -nostdin -i '" + file + "' -f null - 2>&1");
}

// Target is built from Folder, so Folder must stay declared before it.
TTestRecording::TTestRecording(const TRect& area)
    : Target(Folder.filePath("Capture.avi").toStdString()) {
    Log.Attach(Recorder);
    PrepareRecorder(Recorder, area);
}
