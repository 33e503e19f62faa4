// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/pulse/wave_in_device.h"

#include "platform/core/callback_window.h"
#include "platform/core/diagnostic_log.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace vidmora {

namespace {

// The server's sample format for a wave format, or the code that says why there is none.
MMRESULT SampleFormatOf(const WAVEFORMATEX* format, pa_sample_spec& sampleFormat) {
    if (!format) return MMSYSERR_INVALPARAM;
    if (format->wFormatTag == WAVE_FORMAT_PCM && format->wBitsPerSample == 8)
        sampleFormat.format = PA_SAMPLE_U8;
    else if (format->wFormatTag == WAVE_FORMAT_PCM && format->wBitsPerSample == 16)
        sampleFormat.format = PA_SAMPLE_S16LE;
    else
        return WAVERR_BADFORMAT;
    // The field is 8 bits wide: without the clamp 258 channels would wrap to 2 and look valid to
    // the server's check.
    sampleFormat.channels = static_cast<std::uint8_t>(std::min<unsigned>(format->nChannels, 255));
    sampleFormat.rate = format->nSamplesPerSec;
    // 2 channels of 16 bits at 44100 Hz need a block of 4 bytes and 176400 bytes a second. BytesOf
    // and SourceQuietSince divide by these fields and count on them not being zero.
    const unsigned blockAlign = format->nChannels * format->wBitsPerSample / 8;
    if (format->nChannels == 0 || format->nChannels > PA_CHANNELS_MAX ||
        !pa_sample_spec_valid(&sampleFormat) || format->nBlockAlign != blockAlign ||
        format->nAvgBytesPerSec != blockAlign * format->nSamplesPerSec)
        return WAVERR_BADFORMAT;
    return MMSYSERR_NOERROR;
}

// The name of a capture device's source; empty for the default one. A source named by Wanted
// (monitors of outputs included) takes the place of the device.
MMRESULT SourceOf(TPulseConnection& connection, std::uint32_t deviceId, const std::string& wanted,
                  std::string& name) {
    if (!connection.Connected()) return MMSYSERR_NODRIVER;
    if (!wanted.empty()) {
        for (const TPulseSource& source : connection.Sources(true))
            if (source.Name == wanted) {
                name = wanted;
                return MMSYSERR_NOERROR;
            }
        return MMSYSERR_BADDEVICEID;
    }
    // The server's default source may be the monitor of an output (a machine without a
    // microphone): it is recorded as any other.
    if (deviceId == WAVE_MAPPER) {
        if (connection.Sources(true).empty()) return MMSYSERR_BADDEVICEID;
        name.clear();
        return MMSYSERR_NOERROR;
    }
    const std::vector<TPulseSource> sources = connection.Sources();
    if (deviceId >= sources.size()) return MMSYSERR_BADDEVICEID;
    name = sources[deviceId].Name;
    return MMSYSERR_NOERROR;
}

MMRESULT ResultOfServerError(int error) {
    LogDiagnostic(std::string("PulseAudio: ") + pa_strerror(error));
    switch (error) {
    case PA_ERR_NOENTITY:
        return MMSYSERR_BADDEVICEID;
    case PA_ERR_BUSY:
        return MMSYSERR_ALLOCATED;
    case PA_ERR_NOTSUPPORTED:
    case PA_ERR_INVALID:
        return WAVERR_BADFORMAT;
    case PA_ERR_CONNECTIONREFUSED:
    case PA_ERR_CONNECTIONTERMINATED:
        return MMSYSERR_NODRIVER;
    default:
        return MMSYSERR_ERROR;
    }
}

// Recorded data reaches the device in pieces of about this length.
constexpr std::uint32_t FragmentMs = 20;
// A source that gives nothing for this long is quiet: silence fills the time it gives nothing,
// up to this much before now, so that samples that come late still find their place. Shorter
// waits are samples held up on their way (by the server or by this process), which come
// together afterwards and stay as they are.
constexpr auto QuietFillLag = std::chrono::milliseconds(150);
// A source that gives nothing for this long has gone quiet.
constexpr auto QuietAfter = std::chrono::seconds(1);
// How often the silence timer looks.
constexpr pa_usec_t SilenceTimerUs = 100 * PA_USEC_PER_MSEC;

// The bytes of a time at the format's rate, in whole sample frames.
std::uint64_t BytesOf(const WAVEFORMATEX& format, std::uint64_t microseconds) {
    // Multiplied first to keep the fraction: at 176400 bytes a second, 1010 us give 178 bytes, cut
    // to 176 so that a 4-byte frame is not split.
    const std::uint64_t bytes = microseconds * format.nAvgBytesPerSec / 1000000;
    return bytes - bytes % format.nBlockAlign;
}

} // namespace

// The format is checked before a connection is made. No stream is created, so Open can still fail
// where this succeeds.
MMRESULT TWaveInDevice::Query(std::uint32_t deviceId, const WAVEFORMATEX* format,
                              const std::string& sourceName) {
    pa_sample_spec sampleFormat;
    if (const MMRESULT result = SampleFormatOf(format, sampleFormat); result != MMSYSERR_NOERROR)
        return result;
    TPulseConnection connection;
    std::string source;
    return SourceOf(connection, deviceId, sourceName, source);
}

TWaveInDevice::TWaveInDevice(const WAVEFORMATEX& format, const TWaveCallback& callback)
    : FFormat(format), FCallback(callback) {}

MMRESULT TWaveInDevice::Open(std::unique_ptr<TWaveInDevice>& device, std::uint32_t deviceId,
                             const WAVEFORMATEX* format, const TWaveCallback& callback,
                             const std::string& sourceName) {
    pa_sample_spec sampleFormat;
    if (const MMRESULT result = SampleFormatOf(format, sampleFormat); result != MMSYSERR_NOERROR)
        return result;
    std::unique_ptr<TWaveInDevice> opened(new TWaveInDevice(*format, callback));
    TPulseConnection& connection = opened->FConnection;
    std::string source;
    if (const MMRESULT result = SourceOf(connection, deviceId, sourceName, source);
        result != MMSYSERR_NOERROR)
        return result;
    const std::string recorded = source.empty() ? connection.ServerInfo().DefaultSource : source;
    for (const TPulseSource& each : connection.Sources(true))
        if (each.Name == recorded) opened->FMonitor = each.Monitor;

    TPulseLock lock(connection);
    pa_stream* stream =
        pa_stream_new(connection.Context(), "Vidmora Screen recording", &sampleFormat, nullptr);
    if (!stream) return ResultOfServerError(pa_context_errno(connection.Context()));
    opened->FStream = stream;
    pa_stream_set_state_callback(
        stream,
        [](pa_stream*, void* device) { static_cast<TWaveInDevice*>(device)->FConnection.Signal(); },
        opened.get());
    pa_stream_set_read_callback(stream, StreamReadable, opened.get());
    pa_buffer_attr attributes;
    std::memset(&attributes, 0xFF, sizeof attributes);
    attributes.fragsize =
        static_cast<std::uint32_t>(pa_usec_to_bytes(FragmentMs * PA_USEC_PER_MSEC, &sampleFormat));
    // A source asked for by name is that source only: when it goes, the server ends the stream
    // rather than moving it onto another source (the default one, which may be recorded already).
    const auto flags = static_cast<pa_stream_flags_t>(
        PA_STREAM_ADJUST_LATENCY | (sourceName.empty() ? 0 : PA_STREAM_DONT_MOVE));
    if (pa_stream_connect_record(stream, source.empty() ? nullptr : source.c_str(), &attributes,
                                 flags) < 0)
        return ResultOfServerError(pa_context_errno(connection.Context()));
    for (;;) {
        const pa_stream_state_t state = pa_stream_get_state(stream);
        if (state == PA_STREAM_READY) break;
        if (!PA_STREAM_IS_GOOD(state))
            return ResultOfServerError(pa_context_errno(connection.Context()));
        connection.Wait();
    }
    // The timer runs on the connection's event thread, which goes on when the server is gone.
    opened->FSilenceTimer = pa_context_rttime_new(
        connection.Context(), pa_rtclock_now() + SilenceTimerUs, SilenceTimerFired, opened.get());
    opened->Post(MM_WIM_OPEN);
    device = std::move(opened);
    return MMSYSERR_NOERROR;
}

// Posts no MM_WIM_CLOSE and hands back no queued buffers: that takes Reset and then Close.
TWaveInDevice::~TWaveInDevice() {
    Disconnect();
}

// Runs from Close and again from the destructor, also after an Open that failed halfway, so each
// pointer is tested and then cleared.
void TWaveInDevice::Disconnect() {
    TPulseLock lock(FConnection);
    if (FSilenceTimer) {
        pa_threaded_mainloop_get_api(FConnection.Mainloop())->time_free(FSilenceTimer);
        FSilenceTimer = nullptr;
    }
    if (!FStream) return;
    // The disconnect changes the stream's state; with the callbacks gone first, it cannot call
    // into this object.
    pa_stream_set_state_callback(FStream, nullptr, nullptr);
    pa_stream_set_read_callback(FStream, nullptr, nullptr);
    pa_stream_disconnect(FStream);
    pa_stream_unref(FStream);
    FStream = nullptr;
}

// When the callback window no longer exists, the message is dropped without an error.
void TWaveInDevice::Post(std::uint32_t message, WAVEHDR* header) {
    const TThreadMessage posted{message, reinterpret_cast<std::uintptr_t>(this),
                                reinterpret_cast<std::intptr_t>(header)};
    if (FCallback.Type == CALLBACK_THREAD)
        PostThreadMessage(FCallback.Thread, posted);
    else if (const auto window = FCallback.Window.lock())
        window->Post(posted);
}

void TWaveInDevice::StreamReadable(pa_stream* stream, std::size_t, void* device) {
    auto& self = *static_cast<TWaveInDevice*>(device);
    while (pa_stream_readable_size(stream) > 0) {
        const void* data = nullptr;
        std::size_t size = 0;
        // Size 0 means an empty buffer with nothing to drop. A hole has a size but no data and
        // must be dropped like samples.
        if (pa_stream_peek(stream, &data, &size) < 0 || size == 0) break;
        // A hole in the stream (data none) has nothing to record: the clock fills it.
        if (data && self.FStarted) self.RecordSamples(static_cast<const std::uint8_t*>(data), size);
        // Dropped also while stopped, so that old samples do not wait in the stream for the next
        // Start.
        pa_stream_drop(stream);
    }
}

void TWaveInDevice::SilenceTimerFired(pa_mainloop_api*, pa_time_event* timer, const timeval*,
                                      void* device) {
    auto& self = *static_cast<TWaveInDevice*>(device);
    const TClock::time_point now = TClock::now();
    // With the last samples 1000 ms after Start and the timer firing at 1200 ms, silence goes up
    // to 1050 ms; the rest stays open for late samples.
    if (self.FStarted && now - self.FLastSamplesAt > QuietFillLag)
        self.FillSilenceTo(self.DueBytes(now - QuietFillLag));
    // A time event fires once, so it is set again each time, while stopped too: Start need not
    // touch it.
    pa_context_rttime_restart(self.FConnection.Context(), timer, pa_rtclock_now() + SilenceTimerUs);
}

void TWaveInDevice::RecordSamples(const std::uint8_t* data, std::size_t size) {
    const TClock::time_point now = TClock::now();
    // The first samples after a quiet spell are at their time: the spell was silence.
    if (now - FLastSamplesAt > QuietFillLag) {
        // The piece ends now, so silence goes up to its start: 3528 bytes arriving 3 s after Start
        // end at 529200, and the fill stops at 525672.
        const std::uint64_t due = DueBytes(now);
        if (due > size) FillSilenceTo(due - size);
    }
    Deliver(data, size);
    FLastSamplesAt = now;
    FSamplesEnd = FPosition;
}

// Adds the current run to the earlier ones: 2 s before a Stop and 1 s since the next Start make 3
// s, or 529200 bytes at 176400 a second.
std::uint64_t TWaveInDevice::DueBytes(TClock::time_point now) const {
    TClock::duration recorded = FRecordedBefore;
    if (FStarted) recorded += std::max(now - FStartedAt, TClock::duration::zero());
    return BytesOf(FFormat,
                   static_cast<std::uint64_t>(
                       std::chrono::duration_cast<std::chrono::microseconds>(recorded).count()));
}

void TWaveInDevice::FillSilenceTo(std::uint64_t position) {
    // Unsigned 8-bit samples are silent at their middle value.
    std::array<std::uint8_t, 4096> silence;
    silence.fill(FFormat.wBitsPerSample == 8 ? 0x80 : 0);
    // 10000 missing bytes go out as 4096, 4096 and 1808. Deliver moves FPosition even with no
    // buffer queued, which ends the loop.
    while (FPosition < position)
        Deliver(silence.data(), std::min<std::uint64_t>(silence.size(), position - FPosition));
}

void TWaveInDevice::Deliver(const std::uint8_t* data, std::size_t size) {
    // Counts the part no buffer has room for as well: lost samples still take up their time, and
    // silence must not fill it again.
    FPosition += size;
    while (size > 0 && !FQueue.empty()) {
        WAVEHDR* header = FQueue.front();
        // Only the front buffer can be partly filled. With 5000 bytes and two empty buffers of
        // 4096, the first goes back full and the second keeps 904.
        const std::size_t room = header->dwBufferLength - header->dwBytesRecorded;
        const std::size_t taken = std::min(room, size);
        std::memcpy(header->lpData + header->dwBytesRecorded, data, taken);
        header->dwBytesRecorded += static_cast<std::uint32_t>(taken);
        data += taken;
        size -= taken;
        if (header->dwBytesRecorded == header->dwBufferLength) {
            FQueue.pop_front();
            ReturnBuffer(header);
        }
    }
}

// The header must be out of FQueue already, as its owner may queue it again on getting the
// message. WHDR_PREPARED stays set for that.
void TWaveInDevice::ReturnBuffer(WAVEHDR* header) {
    header->dwFlags = (header->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
    Post(MM_WIM_DATA, header);
}

MMRESULT TWaveInDevice::PrepareHeader(WAVEHDR* header) {
    if (!header || !header->lpData || header->dwBufferLength == 0) return MMSYSERR_INVALPARAM;
    TPulseLock lock(FConnection);
    if (FClosed) return MMSYSERR_INVALHANDLE;
    header->dwFlags |= WHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT TWaveInDevice::UnprepareHeader(WAVEHDR* header) {
    if (!header) return MMSYSERR_INVALPARAM;
    TPulseLock lock(FConnection);
    if (FClosed) return MMSYSERR_INVALHANDLE;
    if (header->dwFlags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
    header->dwFlags &= ~WHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT TWaveInDevice::AddBuffer(WAVEHDR* header) {
    if (!header) return MMSYSERR_INVALPARAM;
    TPulseLock lock(FConnection);
    if (FClosed) return MMSYSERR_INVALHANDLE;
    if (!(header->dwFlags & WHDR_PREPARED)) return WAVERR_UNPREPARED;
    // Keeps one header from standing in the queue twice, where it would be filled again after its
    // return.
    if (header->dwFlags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
    header->dwBytesRecorded = 0;
    header->dwFlags = (header->dwFlags & ~WHDR_DONE) | WHDR_INQUEUE;
    FQueue.push_back(header);
    return MMSYSERR_NOERROR;
}

MMRESULT TWaveInDevice::Start() {
    TPulseLock lock(FConnection);
    if (FClosed) return MMSYSERR_INVALHANDLE;
    if (!FStarted) {
        // The quiet time counts from here too, or a pause between Stop and Start would pass for a
        // silent source.
        FStartedAt = FLastSamplesAt = TClock::now();
        FStarted = true;
    }
    return MMSYSERR_NOERROR;
}

void TWaveInDevice::StopClock() {
    if (!FStarted) return;
    // What the source has not given by now is silence.
    const TClock::time_point now = TClock::now();
    // Filled right up to now, without the lag, as later samples are dropped. This must precede the
    // next line: DueBytes adds the running time itself and would count it twice.
    FillSilenceTo(DueBytes(now));
    FRecordedBefore += now - FStartedAt;
    FStarted = false;
}

MMRESULT TWaveInDevice::Stop() {
    TPulseLock lock(FConnection);
    if (FClosed) return MMSYSERR_INVALHANDLE;
    // The closing silence may complete buffers and start another, so the front one is looked at
    // only afterwards.
    StopClock();
    if (!FQueue.empty() && FQueue.front()->dwBytesRecorded > 0) {
        WAVEHDR* partial = FQueue.front();
        FQueue.pop_front();
        ReturnBuffer(partial);
    }
    return MMSYSERR_NOERROR;
}

MMRESULT TWaveInDevice::Reset() {
    TPulseLock lock(FConnection);
    if (FClosed) return MMSYSERR_INVALHANDLE;
    StopClock();
    // Position and recorded time go back to zero together: with the position alone cleared, the
    // next fill would add all the earlier time as silence.
    FPosition = 0;
    FRecordedBefore = TClock::duration::zero();
    FSamplesEnd = 0;
    while (!FQueue.empty()) {
        WAVEHDR* header = FQueue.front();
        FQueue.pop_front();
        ReturnBuffer(header);
    }
    return MMSYSERR_NOERROR;
}

MMRESULT TWaveInDevice::Close() {
    {
        TPulseLock lock(FConnection);
        if (FClosed) return MMSYSERR_INVALHANDLE;
        if (!FQueue.empty()) return WAVERR_STILLPLAYING;
        FClosed = true;
        // SourceQuietSince does not look at FClosed and relies on this to give none after a close.
        FStarted = false;
    }
    Disconnect();
    // Posted after the stream and timer are gone, so no MM_WIM_DATA can follow it.
    Post(MM_WIM_CLOSE);
    return MMSYSERR_NOERROR;
}

MMRESULT TWaveInDevice::GetPosition(MMTIME& time) {
    TPulseLock lock(FConnection);
    if (FClosed) return MMSYSERR_INVALHANDLE;
    time.wType = TIME_BYTES;
    // Cut to 32 bits, the count starts over after 4 GiB, about 6 hours 45 minutes at 176400 bytes
    // a second.
    time.u.cb = static_cast<std::uint32_t>(FPosition);
    return MMSYSERR_NOERROR;
}

std::optional<std::uint32_t> TWaveInDevice::SourceQuietSince() {
    TPulseLock lock(FConnection);
    // An idle output's monitor is silence, not a source that stopped, while its stream lasts.
    const bool streamLasts = FStream && pa_stream_get_state(FStream) == PA_STREAM_READY;
    if ((FMonitor && streamLasts) || !FStarted || TClock::now() - FLastSamplesAt < QuietAfter)
        return std::nullopt;
    return static_cast<std::uint32_t>(FSamplesEnd * 1000 / FFormat.nAvgBytesPerSec);
}

std::uint32_t WaveInDeviceCount() {
    TPulseConnection connection;
    // Counts the same list that SourceOf indexes, so the numbers below the count are valid there
    // while the sources stay the same.
    return static_cast<std::uint32_t>(connection.Sources().size());
}

MMRESULT WaveInDeviceCaps(std::uint32_t deviceId, WAVEINCAPS& caps) {
    TPulseConnection connection;
    if (!connection.Connected()) return MMSYSERR_NODRIVER;
    // The default source may be a monitor; numbered devices are the microphones.
    const std::vector<TPulseSource> sources = connection.Sources(deviceId == WAVE_MAPPER);
    const TPulseSource* source = nullptr;
    if (deviceId == WAVE_MAPPER) {
        const std::string name = connection.ServerInfo().DefaultSource;
        for (const TPulseSource& candidate : sources)
            if (candidate.Name == name) source = &candidate;
    } else if (deviceId < sources.size()) {
        source = &sources[deviceId];
    }
    if (!source) return MMSYSERR_BADDEVICEID;
    caps.szPname = source->Description.empty() ? source->Name : source->Description;
    caps.wChannels = source->Channels;
    // The server converts rates and channel counts, so every standard format can be recorded.
    caps.dwFormats = 0xFFF;
    return MMSYSERR_NOERROR;
}

std::string WaveInErrorText(MMRESULT code) {
    switch (code) {
    case MMSYSERR_NOERROR:
        return "The operation completed.";
    case MMSYSERR_ERROR:
        return "An unspecified error occurred.";
    case MMSYSERR_BADDEVICEID:
        return "The audio device does not exist.";
    case MMSYSERR_NOTENABLED:
        return "The audio device is not enabled.";
    case MMSYSERR_ALLOCATED:
        return "The audio device is in use by another program.";
    case MMSYSERR_INVALHANDLE:
        return "The audio device is not open.";
    case MMSYSERR_NODRIVER:
        return "The sound server cannot be reached.";
    case MMSYSERR_NOMEM:
        return "There is not enough memory for the audio buffers.";
    case MMSYSERR_NOTSUPPORTED:
        return "The audio device cannot do this.";
    case MMSYSERR_INVALFLAG:
        return "An invalid flag was given to the audio device.";
    case MMSYSERR_INVALPARAM:
        return "An invalid parameter was given to the audio device.";
    case WAVERR_BADFORMAT:
        return "The audio device cannot record in this format.";
    case WAVERR_STILLPLAYING:
        return "The audio device still holds buffers.";
    case WAVERR_UNPREPARED:
        return "The audio buffer was not prepared.";
    default:
        return "";
    }
}

} // namespace vidmora
