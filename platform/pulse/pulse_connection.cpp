// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/pulse/pulse_connection.h"

#include <pulse/pulseaudio.h>

namespace vidmora {

namespace {

// Connects to the sound server and turns libpulse's asynchronous queries into blocking calls. The
// constructor starts the event thread and sleeps until the context is ready or has failed. Each
// query then starts an operation under the lock and sleeps in WaitFor, while callbacks on the
// event thread fill a struct on the caller's stack and signal.
void SignalOnStateChange(pa_context*, void* mainloop) {
    pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(mainloop), 0);
}

} // namespace

TPulseConnection::TPulseConnection() {
    FMainloop = pa_threaded_mainloop_new();
    if (!FMainloop) return;
    FContext = pa_context_new(pa_threaded_mainloop_get_api(FMainloop), "Vidmora Screen");
    if (!FContext) return;
    pa_context_set_state_callback(FContext, SignalOnStateChange, FMainloop);
    // With NOAUTOSPAWN libpulse starts no server of its own, so without a running one FConnected
    // stays false.
    if (pa_context_connect(FContext, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return;
    if (pa_threaded_mainloop_start(FMainloop) < 0) return;
    // Callbacks run with this lock held and Wait releases it while sleeping, so no state change
    // slips between the check and the wait.
    TPulseLock lock(*this);
    for (;;) {
        const pa_context_state_t state = pa_context_get_state(FContext);
        if (state == PA_CONTEXT_READY) {
            FConnected = true;
            break;
        }
        if (!PA_CONTEXT_IS_GOOD(state)) break;
        Wait();
    }
}

TPulseConnection::~TPulseConnection() {
    if (FContext) {
        Lock();
        pa_context_set_state_callback(FContext, nullptr, nullptr);
        pa_context_disconnect(FContext);
        Unlock();
    }
    // Must be called without the lock: it joins the event thread, which may need the lock to
    // finish.
    if (FMainloop) pa_threaded_mainloop_stop(FMainloop);
    if (FContext) pa_context_unref(FContext);
    if (FMainloop) pa_threaded_mainloop_free(FMainloop);
}

void TPulseConnection::Lock() {
    pa_threaded_mainloop_lock(FMainloop);
}
void TPulseConnection::Unlock() {
    pa_threaded_mainloop_unlock(FMainloop);
}
void TPulseConnection::Wait() {
    pa_threaded_mainloop_wait(FMainloop);
}
void TPulseConnection::Signal() {
    pa_threaded_mainloop_signal(FMainloop, 0);
}

void TPulseConnection::WaitFor(pa_operation* operation) {
    if (!operation) return;
    // Any signal ends a Wait, a context state change included, so the operation's own state
    // decides.
    while (pa_operation_get_state(operation) == PA_OPERATION_RUNNING)
        Wait();
    pa_operation_unref(operation);
}

std::vector<TPulseSource> TPulseConnection::Sources(bool withMonitors) {
    struct TQuery {
        TPulseConnection* Connection;
        bool WithMonitors;
        std::vector<TPulseSource> Sources;
    } query{this, withMonitors, {}};
    // Also keeps Lock from a null FMainloop when the constructor gave up early.
    if (!FConnected) return {};
    TPulseLock lock(*this);
    WaitFor(pa_context_get_source_info_list(
        FContext,
        [](pa_context*, const pa_source_info* info, int last, void* data) {
            auto& query = *static_cast<TQuery*>(data);
            // The callback runs once per source, then once with last nonzero at the end or on an
            // error; only that call wakes the caller.
            if (last || !info) {
                query.Connection->Signal();
                return;
            }
            const bool monitor = info->monitor_of_sink != PA_INVALID_INDEX;
            if (monitor && !query.WithMonitors) return;
            // info is valid only during the callback, so its strings are copied. Channels at
            // 0x10000 and 0x8000 give a volume of 0xC000.
            query.Sources.push_back({info->index, info->name ? info->name : "",
                                     info->description ? info->description : "",
                                     info->sample_spec.channels, info->sample_spec.rate, monitor,
                                     pa_cvolume_avg(&info->volume), info->mute != 0});
        },
        &query));
    return query.Sources;
}

TPulseServerInfo TPulseConnection::ServerInfo() {
    struct TQuery {
        TPulseConnection* Connection;
        TPulseServerInfo Info;
    } query{this, {}};
    if (!FConnected) return {};
    TPulseLock lock(*this);
    WaitFor(pa_context_get_server_info(
        FContext,
        [](pa_context*, const pa_server_info* info, void* data) {
            auto& query = *static_cast<TQuery*>(data);
            // info is null when the request fails, which leaves both names empty.
            if (info && info->server_name) query.Info.Name = info->server_name;
            if (info && info->default_source_name)
                query.Info.DefaultSource = info->default_source_name;
            query.Connection->Signal();
        },
        &query));
    return query.Info;
}

} // namespace vidmora
