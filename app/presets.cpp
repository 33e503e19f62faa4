// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/presets.h"

#include "app/main_window.h"
#include "app/option_dialog.h"
#include "app/second_source_controls.h"
#include "app/window_settings.h"
#include "audio/wave_format.h"

#include <QComboBox>

namespace vidmora {

namespace {

const QString Slides = QStringLiteral("Slides and documents");
const QString Screencast = QStringLiteral("Screencast");
const QString ScreencastWithDesktop = QStringLiteral("Screencast with desktop sound");
const QString FullMotion = QStringLiteral("Full motion");

// The format list's item of a standard PCM format.
int FormatItem(TPCMFormat format) {
    return static_cast<int>(format) - 1;
}

// The sound server's first monitor (what an output plays), as "Also record" lists it.
QString DesktopSoundSource(TfrmMain& form) {
    const QComboBox* sources = form.Options().SecondSource->AlsoRecord;
    for (int item = 1; item < sources->count(); ++item)
        if (const QString name = sources->itemData(item).toString();
            name.endsWith(QLatin1String(".monitor")))
            return name;
    return {};
}

// 24-bit frames compressed by H.264 as they are recorded, at Fps frames a second in real
// time, with the microphone in Format and Second beside it.
QVariantMap Settings(int fps, TPCMFormat format, const QString& second) {
    return {
        {QStringLiteral("Window/ColourDepth"), 1},
        {QStringLiteral("Window/Colours"), static_cast<int>(pf24bit)},
        {QStringLiteral("Window/RecordType"), static_cast<int>(CompressOnFly)},
        {QStringLiteral("Options/Compressor"), QStringLiteral("H.264 / AVC (x264)")},
        // Full auto mode reaches 5 frames a second.
        {QStringLiteral("Options/AutoMode"), fps <= 5},
        {QStringLiteral("Window/PlaybackRate"), fps},
        {QStringLiteral("Options/RecordInterval"), 1000 / fps},
        {QStringLiteral("Options/AudioRecord"), true},
        {QStringLiteral("Options/AudioFormat"), FormatItem(format)},
        {QStringLiteral("Options/AlsoRecord"), second},
    };
}

} // namespace

QStringList PresetNames() {
    return {Slides, Screencast, ScreencastWithDesktop, FullMotion};
}

QVariantMap PresetSettings(TfrmMain& form, const QString& preset) {
    if (preset == Slides) return Settings(5, Mono16bit48000Hz, {});
    if (preset == Screencast) return Settings(30, Stereo16bit48000Hz, {});
    if (preset == ScreencastWithDesktop)
        return Settings(30, Stereo16bit48000Hz, DesktopSoundSource(form));
    if (preset == FullMotion) return Settings(60, Stereo16bit48000Hz, {});
    return {};
}

void ApplyPreset(TfrmMain& form, const QString& preset) {
    ApplyWindowSettings(form, PresetSettings(form, preset));
}

QString CurrentPreset(TfrmMain& form) {
    const QVariantMap now = CollectWindowSettings(form);
    for (const QString& preset : PresetNames()) {
        const QVariantMap settings = PresetSettings(form, preset);
        bool same = true;
        for (auto value = settings.begin(); same && value != settings.end(); ++value)
            same = now.value(value.key()) == value.value();
        if (same) return preset;
    }
    return QString::fromLatin1(CustomPreset);
}

} // namespace vidmora
