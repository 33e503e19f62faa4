// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct pa_threaded_mainloop;
struct pa_context;
struct pa_operation;

namespace vidmora {

// A source of the sound server: a microphone, or the monitor of an output.
struct TPulseSource {
    std::uint32_t Index = 0;
    std::string Name;
    std::string Description;
    std::uint8_t Channels = 0;
    std::uint32_t Rate = 0;
    bool Monitor = false;
    std::uint32_t Volume = 0; // the mean of the channels; 0x10000 is full volume
    bool Muted = false;
};

struct TPulseServerInfo {
    std::string Name;
    std::string DefaultSource;
};

// A connection to the sound server (PULSE_SERVER, or the user's own) with an event thread of
// its own. Its callbacks run on that thread with the connection locked.
class TPulseConnection {
public:
    TPulseConnection();
    ~TPulseConnection();
    TPulseConnection(const TPulseConnection&) = delete;
    TPulseConnection& operator=(const TPulseConnection&) = delete;

    // The server answered and the connection is ready.
    bool Connected() const { return FConnected; }
    pa_threaded_mainloop* Mainloop() const { return FMainloop; }
    pa_context* Context() const { return FContext; }

    // Holds the event thread off the connection's objects; recursive.
    void Lock();
    void Unlock();
    // With the lock held: waits for the next Signal from a callback.
    void Wait();
    void Signal();
    // With the lock held: waits until Operation has completed, then releases it.
    void WaitFor(pa_operation* operation);

    // The sources in the server's order, with or without the monitors of outputs.
    std::vector<TPulseSource> Sources(bool withMonitors = false);
    // The server's name and the name of its default source (empty when it does not answer).
    TPulseServerInfo ServerInfo();

private:
    pa_threaded_mainloop* FMainloop = nullptr;
    pa_context* FContext = nullptr;
    bool FConnected = false;
};

// Holds a connection's lock for a scope.
class TPulseLock {
public:
    explicit TPulseLock(TPulseConnection& connection) : FConnection(connection) {
        FConnection.Lock();
    }
    ~TPulseLock() { FConnection.Unlock(); }
    TPulseLock(const TPulseLock&) = delete;
    TPulseLock& operator=(const TPulseLock&) = delete;

private:
    TPulseConnection& FConnection;
};

} // namespace vidmora
