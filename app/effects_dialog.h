// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "filters/filter_settings.h"

#include <QDialog>
#include <cstdint>
#include <vector>

class QCheckBox;
class QGridLayout;
class QLabel;
class QPushButton;
class QSlider;

namespace vidmora {

class TOrvane;
class TRadioGroup;

// The "Effects" dialog: switches the recorder's frame effects on and off and sets their
// values. Every change reaches the recorder at once, so the next frame shows it; there is
// nothing to confirm or to cancel. Showing the dialog brings its controls in line with the
// recorder.
class TfrmFilterEffects : public QDialog {
public:
    TfrmFilterEffects(TOrvane& recorder, QWidget* parent);

    QCheckBox *UseBrightnessEffect, *UseContrastEffect, *UseDarknessEffect, *UseSaturationEffect,
        *UseColorNoiseEffect, *UseMonoNoiseEffect, *UsePosterizeEffect, *UseColorAdjustEffect,
        *UseScreenRotation, *CheckGrayScale, *CheckSepia, *CheckReverseColor;
    QSlider *BrightnessTrackBar, *ContrastTrackBar, *DarknessTrackBar, *SaturationTrackBar,
        *NoiseTrackBar, *PosterizeTrackBar, *RedValueTrackBar, *GreenValueTrackBar,
        *BlueValueTrackBar;
    QLabel *BrightnessLabel, *ContrastLabel, *DarknessLabel, *SaturationLabel, *NoiseLabel,
        *PosterizeLabel, *RedLabel, *GreenLabel, *BlueLabel;
    TRadioGroup* ScreenRotation;
    QPushButton *DefaultValueBtn, *OkBtn;

    // Loads every control from the recorder.
    void FormShow();
    // Brings every effect back to the recorder's start state: no effect on, start values.
    void DefaultValueBtnClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // A check box that adds its member to the recorder's set when checked and removes it
    // when unchecked; checking it first unchecks its Partner, if any.
    struct TEffectBox {
        QCheckBox* Box;
        TUseFilter Member;
        QCheckBox* Partner;
    };
    // A slider and its value label; a move writes the values of Indexes, in order.
    struct TEffectSlider {
        QSlider* Slider;
        QLabel* Label;
        std::vector<std::uint32_t> Indexes;
        int DefaultPosition;
    };

    QCheckBox* EffectBox(const QString& caption, TUseFilter member);
    QSlider* EffectSlider(int min, int max, int start, QLabel*& label,
                          std::vector<std::uint32_t> indexes);
    void EffectBoxClick(const TEffectBox& effect);
    void EffectSliderChange(const TEffectSlider& effect);
    // Puts the slider at Position; its label shows where it ends up.
    static void LoadSlider(QSlider* slider, QLabel* label, int position);
    void LoadBox(QCheckBox* box, TUseFilter member) const;

    TOrvane& FRecorder;
    std::vector<TEffectBox> FBoxes;
    std::vector<TEffectSlider> FSliders;
};

} // namespace vidmora
