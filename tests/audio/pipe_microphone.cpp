#include "pipe_microphone.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// Pieces of this many milliseconds go into the pipe one after another.
constexpr int PieceMs = 10;

} // namespace

TPipeMicrophone::TPipeMicrophone(const char* fifoVariable, std::uint32_t bytesPerSecond)
    : FBytesPerSecond(bytesPerSecond) {
    if (const char* path = std::getenv(fifoVariable)) {
        FPath = path;
        FPipe = open(path, O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    }
    // Writes wait for room in the pipe.
    if (FPipe >= 0) fcntl(FPipe, F_SETFL, fcntl(FPipe, F_GETFL) & ~O_NONBLOCK);
}

TPipeMicrophone::~TPipeMicrophone() {
    // The server reads the pipe only while something records: what it has not taken is taken
    // back, so that it reaches no later recording.
    Stop();
    if (FPipe >= 0) close(FPipe);
}

void TPipeMicrophone::Feed(std::vector<std::uint8_t> samples) {
    if (FWriter.joinable()) FWriter.join();
    FWriter = std::thread([this, samples = std::move(samples)] {
        using Clock = std::chrono::steady_clock;
        const auto start = Clock::now();
        const std::size_t piece = FBytesPerSecond * PieceMs / 1000;
        std::size_t written = 0;
        while (written < samples.size() && !FStop) {
            // Up to what the clock says is due, never ahead of it.
            const auto due = start + std::chrono::milliseconds(written / piece * PieceMs);
            std::this_thread::sleep_until(due);
            const std::size_t size = std::min(piece, samples.size() - written);
            const ssize_t done = write(FPipe, samples.data() + written, size);
            if (done <= 0) break;
            written += static_cast<std::size_t>(done);
            FFed += static_cast<std::size_t>(done);
        }
    });
}

void TPipeMicrophone::Drain() {
    if (FWriter.joinable()) FWriter.join();
    for (int waited = 0; waited < 5000; waited += 5) {
        int unread = 0;
        if (ioctl(FPipe, FIONREAD, &unread) != 0 || unread == 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The server passes what it read on to its record streams a moment later.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
}

void TPipeMicrophone::Stop() {
    FStop = true;
    if (FWriter.joinable()) FWriter.join();
    FStop = false;
    const int reader = open(FPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (reader < 0) return;
    char unread[4096];
    while (read(reader, unread, sizeof unread) > 0) {
    }
    close(reader);
}

bool PulseServerAvailable() {
    return std::getenv("PULSE_SERVER") && std::getenv("VIDMORA_MIC_FIFO") &&
           std::getenv("VIDMORA_MIC48_FIFO");
}

bool WaitForRecordStreams(int count, int timeoutMs) {
    for (int waited = 0; waited < timeoutMs; waited += 10) {
        int streams = 0;
        if (FILE* pipe = popen("pactl list short source-outputs 2>/dev/null", "r")) {
            for (int c; (c = std::fgetc(pipe)) != EOF;)
                if (c == '\n') ++streams;
            pclose(pipe);
        }
        if (streams >= count) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

std::string Pactl(const std::string& arguments) {
    std::string output;
    if (FILE* pipe = popen(("pactl " + arguments + " 2>&1").c_str(), "r")) {
        for (int c; (c = std::fgetc(pipe)) != EOF;)
            output += static_cast<char>(c);
        pclose(pipe);
    }
    return output;
}

std::uint32_t SourceVolume(const std::string& source) {
    // "Volume: mono: 49152 /  75% / -7.50 dB"
    const std::string volume = Pactl("get-source-volume " + source);
    const std::size_t colon = volume.find(':', volume.find(':') + 1);
    return colon == std::string::npos
               ? 0
               : static_cast<std::uint32_t>(std::strtoul(volume.c_str() + colon + 1, nullptr, 10));
}

void SetKnownMixerState() {
    Pactl("set-source-volume speaker.monitor 100%");
    Pactl("set-source-volume mic 75%");
    Pactl("set-source-volume mic48 40%");
    Pactl("set-default-source mic");
}

void RestoreServerState() {
    for (const char* source : {"speaker.monitor", "mic", "mic48"})
        Pactl(std::string("set-source-volume ") + source + " 100%");
    Pactl("set-default-source mic");
}

std::vector<std::uint8_t> KnownSamples(std::uint32_t bytesPerSecond, double seconds,
                                       std::uint32_t seed) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(bytesPerSecond * seconds) &
                                    ~std::size_t{3});
    // A linear congruential sequence: neighbouring pieces never look alike.
    std::uint32_t state = seed;
    for (std::uint8_t& byte : bytes) {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<std::uint8_t>(state >> 24);
    }
    return bytes;
}
