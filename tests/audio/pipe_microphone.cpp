// SPDX-License-Identifier: GPL-3.0-or-later
#include "pipe_microphone.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

// Gives the audio tests a sound server they control and the means to compare what was recorded
// with what was fed. A writer thread puts samples into a FIFO at the source's byte rate, the
// server reads them as a microphone, and FedStretch finds them again in the recording. Server
// state is read and changed by running pactl, which finds its server through PULSE_SERVER; a
// server of a test's own therefore changes that variable for the whole process while it lives.
extern char** environ;

namespace {

// Pieces of this many milliseconds go into the pipe one after another.
constexpr int PieceMs = 10;

} // namespace

// FPipe stays -1, and Available false, when the variable is unset or the open fails. A
// non-blocking open for writing also fails when no process has the FIFO open for reading, so the
// server's source must be loaded first.
TPipeMicrophone::TPipeMicrophone(const char* fifoVariable, std::uint32_t bytesPerSecond)
    : FBytesPerSecond(bytesPerSecond) {
    if (const char* path = std::getenv(fifoVariable)) {
        FPath = path;
        // Non-blocking: a writer waiting for room in the pipe (the server reads it only while
        // something records) still sees Stop.
        FPipe = open(path, O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    }
}

TPipeMicrophone::~TPipeMicrophone() {
    // The server reads the pipe only while something records: what it has not taken is taken
    // back, so that it reaches no later recording.
    Stop();
    // Closed only after Stop has joined the writer, which still uses this descriptor.
    if (FPipe >= 0) close(FPipe);
}

void TPipeMicrophone::Feed(std::vector<std::uint8_t> samples, bool thenSilence) {
    // One writer at a time. After a Feed with thenSilence, Stop must come first: that writer does
    // not end by itself, and this join would wait for it.
    if (FWriter.joinable()) FWriter.join();
    FWriter = std::thread([this, samples = std::move(samples), thenSilence] {
        using Clock = std::chrono::steady_clock;
        const auto start = Clock::now();
        // At 16000 bytes per second a piece is 16000 * 10 / 1000 = 160 bytes. The rate must be at
        // least 100, or the piece is 0 and the division below fails.
        const std::size_t piece = FBytesPerSecond * PieceMs / 1000;
        const std::vector<std::uint8_t> silence(piece, 0);
        std::size_t written = 0;
        while ((written < samples.size() || thenSilence) && !FStop) {
            // Up to what the clock says is due, never ahead of it.
            const auto due = start + std::chrono::milliseconds(written / piece * PieceMs);
            // Counted from the start in whole pieces: with 160-byte pieces, 400 bytes written are
            // two pieces, so the next write is due at 20 ms. A late wake-up is thus caught up and
            // does not add to the next.
            std::this_thread::sleep_until(due);
            const bool fed = written < samples.size();
            const std::size_t size = fed ? std::min(piece, samples.size() - written) : piece;
            const ssize_t done =
                write(FPipe, fed ? samples.data() + written : silence.data(), size);
            // The pipe is full. The wait for room is limited to one piece's time, so that FStop is
            // looked at again soon. Other errors end the writer.
            if (done < 0 && errno == EAGAIN) {
                pollfd room{FPipe, POLLOUT, 0};
                poll(&room, 1, PieceMs);
                continue;
            }
            if (done <= 0) break;
            written += static_cast<std::size_t>(done);
            // written starts at 0 with each Feed, while FFed runs on over the object's life and
            // counts silence too.
            FFed += static_cast<std::size_t>(done);
        }
    });
}

void TPipeMicrophone::Drain() {
    // Joining first makes FFed final. A Feed with thenSilence never gets past this join, so it is
    // not for Drain.
    if (FWriter.joinable()) FWriter.join();
    WaitUntilTaken(FFed);
}

void TPipeMicrophone::WaitUntilTaken(std::size_t bytes) {
    for (int waited = 0; waited < 5000; waited += 5) {
        int unread = 0;
        // What the server has taken is FFed less what is still unread: with 1600 fed and 640
        // unread, 960 are taken. The sum on the right avoids an unsigned subtraction below zero.
        // After about 5 seconds the wait ends without telling the caller.
        if (ioctl(FPipe, FIONREAD, &unread) != 0 ||
            FFed >= bytes + static_cast<std::size_t>(unread))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The server passes what it read on to its record streams a moment later.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
}

void TPipeMicrophone::Stop() {
    FStop = true;
    // The writer must be gone before the pipe is emptied, or it would fill it again; the flag is
    // then lowered so that a later Feed can run.
    if (FWriter.joinable()) FWriter.join();
    FStop = false;
    // FPipe is write-only, so reading takes a second descriptor. Non-blocking, so that an empty
    // pipe ends the loop below instead of hanging it. FFed is not lowered: bytes taken back here
    // count as taken in WaitUntilTaken.
    const int reader = open(FPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (reader < 0) return;
    char unread[4096];
    while (read(reader, unread, sizeof unread) > 0) {
    }
    close(reader);
}

TSecondPipeSource::TSecondPipeSource() {
    const char* fifo = std::getenv(FifoVariable);
    if (!fifo) return;
    // Pactl returns error text as well, so just an answer that starts with a digit counts: "23\n"
    // leaves "23" in FModule, and a failure message leaves it empty and Loaded false.
    const std::string module = Pactl(std::string("load-module module-pipe-source source_name=") +
                                     Name + " file=" + fifo + " format=s16le rate=8000 channels=1");
    // pactl prints the module's number.
    if (!module.empty() && std::isdigit(static_cast<unsigned char>(module[0])))
        FModule = module.substr(0, module.find('\n'));
    // RestoreServerState does not cover this source, so its full volume is set here.
    if (Loaded()) Pactl(std::string("set-source-volume ") + Name + " 100%");
}

TSecondPipeSource::~TSecondPipeSource() {
    Unload();
}

void TSecondPipeSource::Unload() {
    // Clearing the number afterwards makes a second call, such as the destructor's after a test's
    // own Unload, do nothing.
    if (Loaded()) Pactl("unload-module " + FModule);
    FModule.clear();
}

TOwnSoundServer::TOwnSoundServer() {
    // Kept before the variable is overwritten below, for the destructor to put back.
    if (const char* shared = std::getenv("PULSE_SERVER")) FSharedServer = shared;
    char folder[] = "/tmp/vidmora-own-pulse.XXXXXX";
    if (!mkdtemp(folder)) return;
    FFolder = folder;
    const std::string fifo = FFolder + "/mic.fifo";
    // Without daemonizing, the server stays the direct child, so the pid from the spawn is the one
    // Kill must signal and reap. The idle time of -1 keeps it running with no client connected.
    std::vector<std::string> arguments{"pulseaudio",
                                       "-n",
                                       "--daemonize=no",
                                       "--exit-idle-time=-1",
                                       "--log-target=file:" + FFolder + "/log",
                                       "-L",
                                       "module-native-protocol-unix",
                                       "-L",
                                       "module-pipe-source source_name=mic file=" + fifo +
                                           " format=s16le rate=8000 channels=1"};
    // The server keeps its socket and state in its own folder.
    std::vector<std::string> environment{"XDG_RUNTIME_DIR=" + FFolder, "HOME=" + FFolder};
    // The inherited values of the two variables set above are left out, so that neither name
    // appears twice in the server's environment.
    for (char** variable = environ; *variable; ++variable)
        if (std::strncmp(*variable, "XDG_RUNTIME_DIR=", 16) != 0 &&
            std::strncmp(*variable, "HOME=", 5) != 0)
            environment.emplace_back(*variable);
    // The lists point into the strings, so both vectors must stay unchanged until the spawn
    // returns. The null pointer ends each list.
    const auto pointers = [](std::vector<std::string>& texts) {
        std::vector<char*> list;
        for (std::string& text : texts)
            list.push_back(text.data());
        list.push_back(nullptr);
        return list;
    };
    std::vector<char*> argv = pointers(arguments), envp = pointers(environment);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int spawned =
        posix_spawnp(&pid, "pulseaudio", &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The process environment is still untouched here, so after a failed spawn the tests keep
    // their shared server.
    if (spawned != 0) return;
    FPid = pid;
    // Set before the first Pactl call, since pactl inherits it and would otherwise ask the shared
    // server.
    setenv("PULSE_SERVER", ("unix:" + FFolder + "/pulse/native").c_str(), 1);
    setenv(MicFifoVariable, fifo.c_str(), 1);
    // The socket appears some time after the spawn, so the server is asked up to 100 times, 100 ms
    // apart, until pactl prints a server name.
    for (int waited = 0; waited < 10000 && !FAnswers; waited += 100) {
        FAnswers = Pactl("info").find("Server Name") != std::string::npos;
        if (!FAnswers) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

TOwnSoundServer::~TOwnSoundServer() {
    // The server goes first, since its log, socket and FIFO lie in the folder removed at the end.
    // The removal reports through an error code, so that the destructor does not throw.
    Kill();
    if (FSharedServer.empty())
        unsetenv("PULSE_SERVER");
    else
        setenv("PULSE_SERVER", FSharedServer.c_str(), 1);
    unsetenv(MicFifoVariable);
    std::error_code error;
    if (!FFolder.empty()) std::filesystem::remove_all(FFolder, error);
}

void TOwnSoundServer::Kill() {
    // A pid of -1 would make kill signal every process it may reach. Resetting FPid after the
    // reaping keeps a second call from hitting a process that has since got the same number.
    if (FPid <= 0) return;
    kill(FPid, SIGKILL);
    waitpid(FPid, nullptr, 0);
    FPid = -1;
}

// Looks at the environment only and does not contact the server; the FIFO of "mic48" is required
// too.
bool PulseServerAvailable() {
    return std::getenv("PULSE_SERVER") && std::getenv("VIDMORA_MIC_FIFO") &&
           std::getenv("VIDMORA_MIC48_FIFO");
}

bool WaitForRecordStreams(int count, int timeoutMs) {
    for (int waited = 0; waited < timeoutMs; waited += 10) {
        int streams = 0;
        if (FILE* pipe = popen("pactl list short source-outputs 2>/dev/null", "r")) {
            // pactl prints one line per record stream. Its error output is dropped, so that a
            // message is not counted as a stream. More streams than Count also satisfy the wait.
            for (int c; (c = std::fgetc(pipe)) != EOF;)
                if (c == '\n') ++streams;
            pclose(pipe);
        }
        if (streams >= count) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// The text goes through the shell unquoted, and the exit status is not reported: callers must
// judge by the output, which includes error messages and the final newline.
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
    // The number follows the second colon, and strtoul stops at the blank before the slash.
    // Without a second colon the result is 0, the same as for a source turned down to nothing.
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

std::optional<TFedStretch> FedStretch(const std::vector<std::uint8_t>& recorded,
                                      const std::vector<std::uint8_t>& fed) {
    const auto silent = [](auto from, auto to) {
        return std::all_of(from, to, [](std::uint8_t byte) { return byte == 0; });
    };
    // The first sample that is not silence; a run of 64 bytes of it tells where it was fed.
    const auto firstSound =
        std::find_if(recorded.begin(), recorded.end(), [](std::uint8_t byte) { return byte != 0; });
    // Rounded down to a whole sample: if the first non-zero byte is byte 7, it is the high byte of
    // the sample that starts at byte 6.
    const auto start = recorded.begin() + ((firstSound - recorded.begin()) & ~std::ptrdiff_t{1});
    if (recorded.end() - start < 64) return std::nullopt;
    const auto fedFrom = std::search(fed.begin(), fed.end(), start, start + 64);
    if (fedFrom == fed.end()) return std::nullopt;
    // Limited to the shorter remainder, so that the comparison runs past the end of neither
    // buffer.
    const std::size_t length = std::min<std::size_t>(recorded.end() - start, fed.end() - fedFrom);
    const auto end = std::mismatch(start, start + length, fedFrom).first;
    // After the first difference only zeros may follow. A gap with more sound behind it gives no
    // stretch, while samples cut off early give one with a smaller Length.
    if (!silent(end, recorded.end())) return std::nullopt;
    return TFedStretch{static_cast<std::size_t>(start - recorded.begin()),
                       static_cast<std::size_t>(fedFrom - fed.begin()),
                       static_cast<std::size_t>(end - start)};
}

bool HoldsAmidSilence(const std::vector<std::uint8_t>& recorded,
                      const std::vector<std::uint8_t>& fed) {
    const std::optional<TFedStretch> stretch = FedStretch(recorded, fed);
    // The samples' own zeros at their end look like the silence after them.
    const auto trailingZeros =
        std::find_if(fed.rbegin(), fed.rend(), [](std::uint8_t byte) { return byte != 0; }) -
        fed.rbegin();
    // A recording may end inside the samples' closing zeros: of 1600 bytes with 3 zeros at the
    // end, 1597 are enough. FedFrom must be 0, so the samples fed have to start with one that is
    // not silent.
    return stretch && stretch->FedFrom == 0 &&
           stretch->Length + static_cast<std::size_t>(trailingZeros) >= fed.size();
}

std::vector<std::uint8_t> KnownSamples(std::uint32_t bytesPerSecond, double seconds,
                                       std::uint32_t seed) {
    // Rounded down to a multiple of 4 bytes, whole 16-bit frames in mono and stereo: 1602 becomes
    // 1600.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(bytesPerSecond * seconds) &
                                    ~std::size_t{3});
    // A linear congruential sequence: neighbouring pieces never look alike.
    std::uint32_t state = seed;
    for (std::uint8_t& byte : bytes) {
        state = state * 1664525u + 1013904223u;
        // The top byte is used because the low bits of such a sequence repeat quickly, the lowest
        // byte after 256 steps. The same seed gives the same bytes.
        byte = static_cast<std::uint8_t>(state >> 24);
    }
    return bytes;
}
