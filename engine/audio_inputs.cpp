// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/orvane.h"

#include "audio/audio_mixer.h"
#include "audio/stock_audio_recorder.h"

#include <QString>

namespace vidmora {

namespace {

// Lists the sound inputs of the recording mixer, selects one, sets its volume and keeps the index
// of the recording format. GetAudioInputs, SetAudioInput and SetAudioInputVolume each open a mixer
// of their own through ChooseMixer, so what they share is the FAudioInput fields alone.
// GetAudioInputs lays out that table, one entry per mixer line and a last one for the destination;
// the two setters look names up on the live mixer and rely on this layout.
bool IsRecordingDestination(const std::string& name) {
    return QString::fromStdString(name).toLower() == QStringLiteral("recording control");
}

} // namespace

std::unique_ptr<TAudioMixer> TOrvane::ChooseMixer() {
    auto mixer = std::make_unique<TAudioMixer>();
    std::uint32_t chosen = 0;
    const std::uint32_t count = mixer->MixerCount();
    // The last matching mixer wins; without a match id 0 stays chosen. The loop leaves the mixer
    // on the last id it tried, so the choice has to be set again afterwards.
    for (std::uint32_t id = 0; id < count; ++id) {
        mixer->SetMixerID(id);
        if (IsRecordingDestination(mixer->DestinationName())) chosen = id;
    }
    mixer->SetMixerID(chosen);
    return mixer;
}

const std::vector<std::string>& TOrvane::GetAudioInputs() {
    FAudioInputList.clear();
    const auto mixer = ChooseMixer();
    const int lines = mixer->LineCount();
    FAudioInputInfo.assign(static_cast<std::size_t>(lines) + 1, AudioInfo{});
    for (int i = 0; i < lines; ++i) {
        TAudioMixerLine& line = mixer->Lines(i);
        FAudioInputInfo[static_cast<std::size_t>(i)] = {
            line.Name(), line.VolumePercent(), line.HasControl(ctlVolume), line.Description()};
        FAudioInputList.push_back(line.Name());
    }
    TAudioMixerLine& destination = mixer->DestinationLine();
    FAudioInputList.push_back(mixer->DestinationName());
    FAudioInputInfo.back() = {mixer->DestinationName(), destination.VolumePercent(),
                              destination.HasControl(ctlVolume), mixer->DestinationName()};
    // Without a mux there is no selected line, so the index points at the destination's own entry:
    // with 3 lines that is entry 3.
    FAudioInputIndex = destination.HasControl(ctlMux) ? destination.SelectedSource() : lines;
    return FAudioInputList;
}

void TOrvane::SetAudioInput(const std::string& name) {
    const auto mixer = ChooseMixer();
    bool found = false;
    // The loop does not stop at a match: of several lines with the same name, the last one ends up
    // selected.
    for (int i = 0; i < mixer->LineCount(); ++i)
        if (mixer->Lines(i).Name() == name) {
            mixer->DestinationLine().SetSelectedSource(i);
            FAudioInputIndex = i;
            found = true;
        }
    if (!found && mixer->DestinationName() == name)
        FAudioInputIndex = static_cast<int>(FAudioInputInfo.size()) - 1;
}

void TOrvane::SetAudioInputVolume(const std::string& name, int percent) {
    const auto mixer = ChooseMixer();
    const auto store = [&](std::size_t entry) {
        // The table dates from the last GetAudioInputs and may be shorter than the line list of
        // the mixer opened now.
        if (entry < FAudioInputInfo.size()) FAudioInputInfo[entry].Volume = percent;
    };
    bool found = false;
    for (int i = 0; i < mixer->LineCount(); ++i)
        if (mixer->Lines(i).Name() == name) {
            mixer->Lines(i).SetVolumePercent(percent);
            store(static_cast<std::size_t>(i));
            found = true;
        }
    if (!found && mixer->DestinationName() == name) {
        mixer->DestinationLine().SetVolumePercent(percent);
        if (!FAudioInputInfo.empty()) store(FAudioInputInfo.size() - 1);
    }
}

void TOrvane::SetAudioFormatIndex(int value) {
    // The index is one below the TPCMFormat ordinal, so Stereo16bit48000Hz itself is already out
    // of range. Values outside are ignored, and -1 means that no format is chosen yet.
    if (value >= -1 && value < Stereo16bit48000Hz) FAudioFormatIndex = value;
}

const std::vector<std::string>& TOrvane::GetAudioFormats() {
    // The audio recorder knows its default format.
    const TStockAudioRecorder recorder;
    FAudioFormatList.clear();
    for (int ordinal = Mono8Bit8000Hz; ordinal <= Stereo16bit48000Hz; ++ordinal) {
        WAVEFORMATEX format{};
        MakeStandardPCMFormat(format, static_cast<TPCMFormat>(ordinal));
        FAudioFormatList.push_back(DescribeWaveFormat(format));
    }
    if (FAudioFormatIndex == -1) FAudioFormatIndex = recorder.PCMFormat() - 1;
    return FAudioFormatList;
}

} // namespace vidmora
