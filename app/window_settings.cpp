// SPDX-License-Identifier: GPL-3.0-or-later
// The window's settings as named values, and back into the window through its controls.
#include "app/window_settings.h"

#include "app/effects_dialog.h"
#include "app/file_naming.h"
#include "app/main_window.h"
#include "app/option_dialog.h"
#include "app/radio_group.h"
#include "app/second_source_controls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QSlider>
#include <QSpinBox>
#include <climits>
#include <optional>
#include <vector>

namespace vidmora {

namespace {

// The region type whose area boxes are the area: the other types leave the boxes alone or,
// at full screen, write the screen into them.
constexpr int UserSetRegionItem = 3;

struct TSwitchSetting {
    QString Key;
    QCheckBox* Box;
};

struct TListSetting {
    QString Key;
    QComboBox* List;
};

struct TNumberBoxSetting {
    QString Key;
    QLineEdit* Box;
};

struct TEffectSwitch {
    QString Key;
    QCheckBox* Box;
    TUseFilter Member;
};

struct TEffectValue {
    QString Key;
    QSlider* Slider;
    int TFilterValueSet::*Value;
};

// The preview switch is left out: it starts the preview (and for the selection region types
// a selection across the screen) rather than setting anything.
std::vector<TSwitchSetting> Switches(TfrmMain& form) {
    return {
        {QStringLiteral("Window/RecordCursor"), form.recordCursor},
        {QStringLiteral("Window/DrawAreaFrame"), form.drawAreaFrame},
        {QStringLiteral("Window/DrawCrossLines"), form.drawCrossLines},
        {QStringLiteral("Window/MinimizeOnStart"), form.minimizeOnStart},
        {QStringLiteral("Window/RestoreOnStop"), form.restoreOnStop},
        {QStringLiteral("Window/OverlayDrawing"), form.overlayDrawing},
        {QStringLiteral("Window/EffectsOnOverlay"), form.effectsOnOverlay},
        {QStringLiteral("Window/RecordAllMonitors"), form.recordAllMonitors},
        {QStringLiteral("Window/TimeLimitOn"), form.timeLimitOn},
        {QStringLiteral("Window/TimeStampOn"), form.timeStampOn},
    };
}

// The lists that set one recorder property each, and the file type of new recordings.
std::vector<TListSetting> Lists(TfrmMain& form) {
    return {
        {QStringLiteral("Window/CurrentMonitor"), form.currentMonitor},
        {QStringLiteral("Window/VideoPriority"), form.videoPriority},
        {QStringLiteral("Window/RecordType"), form.recordType},
        {QStringLiteral("Window/FileType"), form.fileType},
    };
}

std::vector<TNumberBoxSetting> AreaBoxes(TfrmMain& form) {
    return {
        {QStringLiteral("Window/AreaTop"), form.areaTop},
        {QStringLiteral("Window/AreaLeft"), form.areaLeft},
        {QStringLiteral("Window/AreaWidth"), form.areaWidth},
        {QStringLiteral("Window/AreaHeight"), form.areaHeight},
    };
}

std::vector<TNumberBoxSetting> NumberBoxes(TfrmMain& form) {
    return {
        {QStringLiteral("Window/UpdateRate"), form.updateRate},
        {QStringLiteral("Window/TimeLimitHours"), form.timeLimitHours},
        {QStringLiteral("Window/TimeLimitMinutes"), form.timeLimitMinutes},
        {QStringLiteral("Window/TimeLimitSeconds"), form.timeLimitSeconds},
    };
}

std::vector<TEffectSwitch> EffectSwitches(TfrmFilterEffects& effects) {
    return {
        {QStringLiteral("Effects/UseBrightness"), effects.UseBrightnessEffect, UseBrightness},
        {QStringLiteral("Effects/UseContrast"), effects.UseContrastEffect, UseContrast},
        {QStringLiteral("Effects/UseDarkness"), effects.UseDarknessEffect, UseDarkness},
        {QStringLiteral("Effects/UseSaturation"), effects.UseSaturationEffect, UseSaturation},
        {QStringLiteral("Effects/UseColorNoise"), effects.UseColorNoiseEffect, UseColorNoise},
        {QStringLiteral("Effects/UseMonoNoise"), effects.UseMonoNoiseEffect, UseMonoNoise},
        {QStringLiteral("Effects/UsePosterize"), effects.UsePosterizeEffect, UsePosterize},
        {QStringLiteral("Effects/UseColorAdjust"), effects.UseColorAdjustEffect, UseColorAdjust},
        {QStringLiteral("Effects/UseRotation"), effects.UseScreenRotation, UseRotateImage},
        {QStringLiteral("Effects/GrayScale"), effects.CheckGrayScale, UseGrayScale},
        {QStringLiteral("Effects/Sepia"), effects.CheckSepia, UseSepia},
        {QStringLiteral("Effects/ReverseColor"), effects.CheckReverseColor, UseReverseColor},
    };
}

// The noise slider sets both noises' values, which therefore stay equal.
std::vector<TEffectValue> EffectValues(TfrmFilterEffects& effects) {
    return {
        {QStringLiteral("Effects/Brightness"), effects.BrightnessTrackBar,
         &TFilterValueSet::ValueBrightness},
        {QStringLiteral("Effects/Contrast"), effects.ContrastTrackBar,
         &TFilterValueSet::ValueContrast},
        {QStringLiteral("Effects/Darkness"), effects.DarknessTrackBar,
         &TFilterValueSet::ValueDarkness},
        {QStringLiteral("Effects/Saturation"), effects.SaturationTrackBar,
         &TFilterValueSet::ValueSaturation},
        {QStringLiteral("Effects/Noise"), effects.NoiseTrackBar, &TFilterValueSet::ValueColorNoise},
        {QStringLiteral("Effects/Posterize"), effects.PosterizeTrackBar,
         &TFilterValueSet::ValuePosterize},
        {QStringLiteral("Effects/Red"), effects.RedValueTrackBar, &TFilterValueSet::ValueRedColor},
        {QStringLiteral("Effects/Green"), effects.GreenValueTrackBar,
         &TFilterValueSet::ValueGreenColor},
        {QStringLiteral("Effects/Blue"), effects.BlueValueTrackBar,
         &TFilterValueSet::ValueBlueColor},
    };
}

std::optional<bool> StoredSwitch(const QVariant& value) {
    if (value.typeId() == QMetaType::Bool) return value.toBool();
    // A settings file gives its switches back as these texts.
    if (value.typeId() == QMetaType::QString) {
        if (value.toString() == QLatin1String("true")) return true;
        if (value.toString() == QLatin1String("false")) return false;
    }
    return std::nullopt;
}

std::optional<int> StoredNumber(const QVariant& value, int min, int max) {
    bool number = false;
    int result = 0;
    if (value.typeId() == QMetaType::Int) {
        number = true;
        result = value.toInt();
    } else if (value.typeId() == QMetaType::QString) {
        // Unlike QVariant's, QString's reading refuses numbers beyond int.
        result = value.toString().toInt(&number);
    }
    if (!number || result < min || result > max) return std::nullopt;
    return result;
}

std::optional<QString> StoredText(const QVariant& value) {
    if (value.typeId() != QMetaType::QString) return std::nullopt;
    return value.toString();
}

// Selects the item as the user does, so that the list's handler runs; -1 clears the list.
void Choose(QComboBox* list, int item) {
    list->setCurrentIndex(item);
    if (item >= 0) emit list->activated(item);
}

void MoveSlider(QSlider* slider, const QVariant& value) {
    if (const auto position = StoredNumber(value, slider->minimum(), slider->maximum()))
        slider->setValue(*position);
}

void ApplyMainWindow(TfrmMain& form, const QVariantMap& values) {
    for (const auto& [key, box] : Switches(form))
        if (const auto on = StoredSwitch(values.value(key))) box->setChecked(*on);
    for (const auto& [key, list] : Lists(form))
        if (const auto item = StoredNumber(values.value(key), 0, list->count() - 1))
            Choose(list, *item);

    // Digits only, as the boxes take; each box's handler bounds the number as when typed.
    for (const auto& [key, box] : NumberBoxes(form))
        if (const auto number = StoredNumber(values.value(key), 0, INT_MAX))
            box->setText(QString::number(*number));

    // The area boxes are the area only under the region type that takes them: a click on any
    // region type first writes the area into them. So they are filled under that type, and
    // only when they change, before the stored type is chosen.
    const int region = StoredNumber(values.value(QStringLiteral("Window/RegionType")), 0,
                                    static_cast<int>(form.regionType->Items().size()) - 1)
                           .value_or(form.regionType->ItemIndex());
    std::vector<std::pair<QLineEdit*, QString>> areaTexts;
    bool areaChanges = false;
    for (const auto& [key, box] : AreaBoxes(form))
        if (const auto number = StoredNumber(values.value(key), 0, INT_MAX)) {
            areaTexts.emplace_back(box, QString::number(*number));
            areaChanges = areaChanges || areaTexts.back().second != box->text();
        }
    if (areaChanges) {
        form.regionType->SetItemIndex(UserSetRegionItem);
        for (const auto& [box, text] : areaTexts)
            box->setText(text);
    }
    form.regionType->SetItemIndex(region);

    // Both colour lists set the recorder's colours; the one the user chose last decided them.
    const auto mode = StoredNumber(values.value(QStringLiteral("Window/ColourMode")), -1,
                                   form.colourMode->count() - 1);
    const auto depth = StoredNumber(values.value(QStringLiteral("Window/ColourDepth")), 0,
                                    form.colourDepth->count() - 1);
    const auto colours = StoredNumber(values.value(QStringLiteral("Window/Colours")), 0, INT_MAX);
    if (depth) Choose(form.colourDepth, *depth);
    if (mode) Choose(form.colourMode, *mode);
    if (depth && colours && static_cast<int>(form.Orvane().Colors()) != *colours)
        Choose(form.colourDepth, *depth);

    // A folder that is gone leaves the one the window started with.
    if (const auto storage = StoredText(values.value(QStringLiteral("Window/StorageFolder"))))
        if (QFileInfo(QString::fromStdString(FolderPart(storage->toStdString()))).isDir())
            form.storageFolder->setText(*storage);
}

// After the colour lists, which load the dialog anew from the recorder.
void ApplyOptions(TfrmMain& form, const QVariantMap& values) {
    TfrmOption& options = form.Options();
    if (const auto on = StoredSwitch(values.value(QStringLiteral("Options/AutoMode"))))
        options.AutoMode->setChecked(*on);
    if (const auto on = StoredSwitch(values.value(QStringLiteral("Options/AudioRecord"))))
        options.AudioRecord->setChecked(*on);
    // By name: the list holds the codecs installed now that take the frames.
    if (const auto name = StoredText(values.value(QStringLiteral("Options/Compressor"))))
        if (const int item = options.VideoCompressor->findText(*name); item >= 0)
            Choose(options.VideoCompressor, item);
    MoveSlider(options.VideoQuality, values.value(QStringLiteral("Options/Quality")));
    if (const auto item = StoredNumber(values.value(QStringLiteral("Options/AudioFormat")), 0,
                                       options.AudioFormat->count() - 1))
        options.AudioFormat->setCurrentIndex(*item);
    // By name, as the list holds the sources the server has now; no name is its first item.
    if (const auto name = StoredText(values.value(QStringLiteral("Options/AlsoRecord"))))
        if (const int item =
                name->isEmpty() ? 0 : options.SecondSource->AlsoRecord->findData(*name);
            item >= 0)
            Choose(options.SecondSource->AlsoRecord, item);
    if (const auto on = StoredSwitch(values.value(QStringLiteral("Options/SeparateTracks"))))
        options.SecondSource->SeparateTracks->setChecked(*on);
    if (const auto frames =
            StoredNumber(values.value(QStringLiteral("Options/KeyFramesEvery")), INT_MIN, INT_MAX))
        options.EditKeyFrames->setText(QString::number(*frames));
    MoveSlider(options.TrackBarRecord, values.value(QStringLiteral("Options/RecordInterval")));
    if (const auto seconds =
            StoredNumber(values.value(QStringLiteral("Options/ReplaySeconds")),
                         options.ReplaySecondsBox->minimum(), options.ReplaySecondsBox->maximum()))
        options.ReplaySecondsBox->setValue(*seconds);
    if (const auto key = StoredText(values.value(QStringLiteral("Options/ReplayKey"))))
        options.ReplayKeyEdit->setText(*key);
    // Its range follows the auto mode.
    MoveSlider(form.playbackRate, values.value(QStringLiteral("Window/PlaybackRate")));
    // As "OK" does; a key that names no key leaves the recorder's.
    if (!options.ApplySettings())
        options.ReplayKeyEdit->setText(QString::fromStdString(form.Orvane().ReplayKey()));
}

void ApplyEffects(TfrmMain& form, const QVariantMap& values) {
    TfrmFilterEffects& effects = form.FilterEffects();
    // Each control that changes writes the recorder, so they start from the recorder's values.
    effects.FormShow();
    for (const auto& [key, box, member] : EffectSwitches(effects))
        if (const auto on = StoredSwitch(values.value(key))) box->setChecked(*on);
    for (const auto& [key, slider, value] : EffectValues(effects))
        MoveSlider(slider, values.value(key));
    if (const auto rotation =
            StoredNumber(values.value(QStringLiteral("Effects/Rotation")), 0,
                         static_cast<int>(effects.ScreenRotation->Items().size()) - 1))
        effects.ScreenRotation->SetItemIndex(*rotation);
}

} // namespace

QVariantMap CollectWindowSettings(TfrmMain& form) {
    QVariantMap values;
    for (const auto& [key, box] : Switches(form))
        values[key] = box->isChecked();
    for (const auto& [key, list] : Lists(form))
        values[key] = list->currentIndex();
    for (const auto& boxes : {AreaBoxes(form), NumberBoxes(form)})
        for (const auto& [key, box] : boxes) {
            bool number = false;
            const int value = box->text().toInt(&number);
            if (number) values[key] = value;
        }
    const TOrvane& recorder = form.Orvane();
    values[QStringLiteral("Window/RegionType")] = form.regionType->ItemIndex();
    values[QStringLiteral("Window/ColourMode")] = form.colourMode->currentIndex();
    values[QStringLiteral("Window/ColourDepth")] = form.colourDepth->currentIndex();
    values[QStringLiteral("Window/Colours")] = static_cast<int>(recorder.Colors());
    values[QStringLiteral("Window/StorageFolder")] = form.storageFolder->text();
    values[QStringLiteral("Window/PlaybackRate")] = form.playbackRate->value();

    // What the options dialog has written into the recorder; the auto mode is the dialog's.
    TfrmOption& options = form.Options();
    values[QStringLiteral("Options/AutoMode")] = options.AutoMode->isChecked();
    values[QStringLiteral("Options/AudioRecord")] = recorder.UseAudioRecord();
    values[QStringLiteral("Options/Compressor")] =
        options.VideoCompressor->itemText(recorder.SelectedCompressor());
    values[QStringLiteral("Options/Quality")] = recorder.CompressionQuality() / 1000;
    values[QStringLiteral("Options/AudioFormat")] = recorder.AudioFormatIndex();
    values[QStringLiteral("Options/AlsoRecord")] =
        QString::fromStdString(recorder.SecondAudioInput());
    values[QStringLiteral("Options/SeparateTracks")] = recorder.AudioTracksSeparate();
    values[QStringLiteral("Options/KeyFramesEvery")] = recorder.KeyFramesEvery();
    values[QStringLiteral("Options/RecordInterval")] = recorder.Record_MSPF();
    values[QStringLiteral("Options/ReplaySeconds")] = options.ReplaySeconds();
    values[QStringLiteral("Options/ReplayKey")] = QString::fromStdString(recorder.ReplayKey());

    // What the effects dialog has written into the recorder.
    TfrmFilterEffects& effects = form.FilterEffects();
    for (const auto& [key, box, member] : EffectSwitches(effects))
        values[key] = recorder.UseFilters().Contains(member);
    const TFilterValueSet filterValues = form.Orvane().FilterValues().Snapshot();
    for (const auto& [key, slider, value] : EffectValues(effects))
        values[key] = filterValues.*value;
    values[QStringLiteral("Effects/Rotation")] = static_cast<int>(filterValues.TypeScreenRotate);
    return values;
}

void ApplyWindowSettings(TfrmMain& form, const QVariantMap& values) {
    ApplyMainWindow(form, values);
    ApplyOptions(form, values);
    ApplyEffects(form, values);
}

} // namespace vidmora
