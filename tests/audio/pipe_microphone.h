// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// The microphone of a private sound server (tests/with_private_servers): a pipe source whose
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
    // Starts writing Samples at the real rate; returns at once. ThenSilence: then samples of
    // silence until Stop, as a microphone in a quiet room gives them, so that a recording
    // stopped a while after the samples still has a source that gives sound.
    void Feed(std::vector<std::uint8_t> samples, bool thenSilence = false);
    // Waits until the samples are written and the server has read the pipe empty.
    void Drain();
    // Waits until the server has read the first Bytes ever fed out of the pipe, and the moment
    // it takes to pass them on to its record streams.
    void WaitUntilTaken(std::size_t bytes);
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

// A second pipe source on the private sound server, "mic2" (8000 Hz, mono, 16 bits) reading the
// FIFO in VIDMORA_MIC2_FIFO, loaded while it lives, so that the tests that list the server's
// sources see only the sources the server starts with. A TPipeMicrophone on that variable
// feeds it once it is loaded.
class TSecondPipeSource {
public:
    static constexpr const char* Name = "mic2";
    static constexpr const char* FifoVariable = "VIDMORA_MIC2_FIFO";
    TSecondPipeSource();
    ~TSecondPipeSource();
    TSecondPipeSource(const TSecondPipeSource&) = delete;
    TSecondPipeSource& operator=(const TSecondPipeSource&) = delete;

    bool Loaded() const { return !FModule.empty(); }
    // Takes the source off the server, as unplugging a microphone does.
    void Unload();

private:
    std::string FModule;
};

// A sound server of one test's own, with one source, the pipe "mic" (8000 Hz, mono, 16 bits),
// whose FIFO is in the environment variable MicFifoVariable. PULSE_SERVER points at it while
// it lives, so that a test can kill it without harm to the others.
class TOwnSoundServer {
public:
    static constexpr const char* MicFifoVariable = "VIDMORA_OWN_MIC_FIFO";
    // Starts the server and waits until it answers.
    TOwnSoundServer();
    // Kills the server, if it still runs, and points PULSE_SERVER back.
    ~TOwnSoundServer();
    TOwnSoundServer(const TOwnSoundServer&) = delete;
    TOwnSoundServer& operator=(const TOwnSoundServer&) = delete;

    bool Answers() const { return FAnswers; }
    // Ends the server as a crash would (SIGKILL).
    void Kill();

private:
    std::string FFolder;
    std::string FSharedServer;
    int FPid = -1;
    bool FAnswers = false;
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

// What a device that keeps time records of samples fed at one stretch while it runs: silence
// (16-bit zeros), from byte RecordedAt Length bytes of the samples fed from byte FedFrom on,
// unbroken, then silence.
struct TFedStretch {
    std::size_t RecordedAt = 0, FedFrom = 0, Length = 0;
};
// The stretch of Fed that Recorded holds amid silence; none when it holds anything else.
std::optional<TFedStretch> FedStretch(const std::vector<std::uint8_t>& recorded,
                                      const std::vector<std::uint8_t>& fed);
// Whether Recorded holds the samples Fed whole amid silence.
bool HoldsAmidSilence(const std::vector<std::uint8_t>& recorded,
                      const std::vector<std::uint8_t>& fed);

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
