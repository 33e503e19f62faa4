#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

// The microphone of the private sound server that scripts/test starts: a pipe source whose
// FIFO the test feeds. A pipe has no clock of its own, so the samples go in at the real rate,
// and Drain waits until the server has taken all of them. What is left in the pipe when the
// microphone goes is taken back, so that no backlog reaches the next test.
class TPipeMicrophone {
public:
    // FifoVariable names the environment variable with the FIFO's path; BytesPerSecond is the
    // source's byte rate.
    TPipeMicrophone(const char* fifoVariable, std::uint32_t bytesPerSecond);
    ~TPipeMicrophone();
    TPipeMicrophone(const TPipeMicrophone&) = delete;
    TPipeMicrophone& operator=(const TPipeMicrophone&) = delete;

    bool Available() const { return FPipe >= 0; }
    // Starts writing Samples at the real rate; returns at once.
    void Feed(std::vector<std::uint8_t> samples);
    // Waits until the samples are written and the server has read the pipe empty.
    void Drain();
    // Stops writing now and takes back out of the pipe what the server has not read (it reads
    // the pipe only while something records), so that it reaches no later recording.
    void Stop();
    // Bytes written so far.
    std::size_t Fed() const { return FFed; }

private:
    std::string FPath;
    int FPipe = -1;
    std::uint32_t FBytesPerSecond;
    std::thread FWriter;
    std::atomic<std::size_t> FFed{0};
    std::atomic<bool> FStop{false};
};

// Whether the private sound server is there: PULSE_SERVER and the microphone's FIFO.
bool PulseServerAvailable();

// Waits until the server has Count record streams on its sources; false after TimeoutMs.
bool WaitForRecordStreams(int count, int timeoutMs = 5000);

// What pactl prints for Arguments, run against the private sound server.
std::string Pactl(const std::string& arguments);
// The raw volume of the first channel of a source (65536 is full volume).
std::uint32_t SourceVolume(const std::string& source);

// The state the mixer tests know: the monitor "speaker.monitor" at 100 %, "mic" at 75 %, "mic48"
// at 40 %, and "mic" the default source.
void SetKnownMixerState();
// Every source at full volume, so that samples pass unchanged, and "mic" the default source.
void RestoreServerState();

// Seconds of samples that never repeat within the run (a 16-bit pseudo-random sequence), for
// a source of BytesPerSecond.
std::vector<std::uint8_t> KnownSamples(std::uint32_t bytesPerSecond, double seconds,
                                       std::uint32_t seed = 1);

// Skips a test that needs the private sound server.
#define REQUIRE_PULSE()                                                                            \
    do {                                                                                           \
        if (!PulseServerAvailable())                                                               \
            GTEST_SKIP() << "no private PulseAudio daemon (PULSE_SERVER and VIDMORA_MIC_FIFO are " \
                            "set by start_pulseaudio in scripts/servers.sh)";                      \
    } while (false)
