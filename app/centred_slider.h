// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSlider>

class QStyleOptionSlider;

namespace vidmora {

// A horizontal slider whose range lies unevenly around its neutral value (brightness from
// -2550 to 255 around 0, say): the neutral value sits in the middle of the groove, each side
// spread over its half. Value(), the keys and the wheel keep the slider's own units; only
// where the handle is drawn and where a click or a drag puts it follow the two halves.
class TCentredSlider : public QSlider {
public:
    TCentredSlider(int minimum, int neutral, int maximum, QWidget* parent = nullptr);

    // Where Value lies along the groove, from 0 (minimum) to GrooveSteps (maximum).
    int GroovePosition(int value) const;
    // The value at a place along the groove (0 to GrooveSteps).
    int ValueAt(int groovePosition) const;
    static constexpr int GrooveSteps = 2000;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // The style's option for the slider as drawn: along the groove's steps.
    QStyleOptionSlider GrooveOption() const;
    void MoveHandleTo(int x);

    int FNeutral;
};

} // namespace vidmora
