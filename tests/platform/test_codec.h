// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/avi/video_codec.h"

#include <condition_variable>
#include <functional>
#include <mutex>

// A compressor for tests. Each compressed frame is the 8 bytes of its stream position, so a
// file shows where every frame went. It can refuse formats, be missing, fail on purpose, hold
// frames back like an encoder with a delay, or wait at a gate.
class TTestCodec : public vidmora::TVideoCodec {
public:
    explicit TTestCodec(std::uint32_t fourCC) : FFourCC(fourCC) {}

    std::function<bool(const vidmora::BITMAPINFOHEADER&)> Accept = [](const auto&) { return true; };
    bool Present = true;
    int FailAtFrame = -1; // the frame (counted from 0) whose compression fails
    int Delay = 0;        // frames held back before their packets come out
    // While closed, compression waits before each frame.
    void SetGate(bool open) {
        {
            std::lock_guard guard(FGateLock);
            FGateOpen = open;
        }
        FGateChanged.notify_all();
    }

    std::uint32_t FourCC() const override { return FFourCC; }
    std::string Name() const override { return "Test codec"; }
    std::string Description() const override {
        return "Test codec " + vidmora::FourCCText(FFourCC);
    }
    std::string Driver() const override { return "tests"; }
    bool Available() const override { return Present; }
    bool Accepts(const vidmora::BITMAPINFOHEADER& input) const override { return Accept(input); }
    bool HasAbout() const override { return false; }
    bool HasConfigure() const override { return false; }
    void About(QWidget*) override {}
    void Configure(QWidget*) override {}
    std::unique_ptr<vidmora::TFrameEncoder> MakeEncoder(const std::vector<std::uint8_t>& format,
                                                        const vidmora::TCompressSettings& settings,
                                                        int pictures,
                                                        vidmora::TAviResult& error) override;

    void WaitAtGate() {
        std::unique_lock lock(FGateLock);
        FGateChanged.wait(lock, [this] { return FGateOpen; });
    }

private:
    std::uint32_t FFourCC;
    std::mutex FGateLock;
    std::condition_variable FGateChanged;
    bool FGateOpen = true;
};

// Installs a test codec for the life of a test.
class TInstalledCodec {
public:
    explicit TInstalledCodec(std::shared_ptr<TTestCodec> codec) : Codec(std::move(codec)) {
        vidmora::InstallVideoCodec(Codec);
    }
    ~TInstalledCodec() { vidmora::RemoveVideoCodec(Codec->FourCC()); }
    TInstalledCodec(const TInstalledCodec&) = delete;
    TInstalledCodec& operator=(const TInstalledCodec&) = delete;
    const std::shared_ptr<TTestCodec> Codec;
};
