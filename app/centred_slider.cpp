// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/centred_slider.h"

#include <QMouseEvent>
#include <QStyleOptionSlider>
#include <QStylePainter>
#include <cmath>

namespace vidmora {

namespace {

// Maps the slider's own values onto a fixed scale of GrooveSteps, in two linear halves that meet
// at the neutral value, and back again. Painting hands the mapped position to the style, and mouse
// handling measures the groove and handle with the same option, so drawing and clicking agree. The
// base class keeps the real range, value and signals.
constexpr int Middle = TCentredSlider::GrooveSteps / 2;

// Value's place between From and To as a share of Steps, rounded.
int Share(double value, double from, double to, int steps) {
    // An empty half, with the neutral value at one end of the range, would divide by zero; it
    // counts as no distance.
    return to == from ? 0 : static_cast<int>(std::lround((value - from) / (to - from) * steps));
}

} // namespace

TCentredSlider::TCentredSlider(int minimum, int neutral, int maximum, QWidget* parent)
    : QSlider(Qt::Horizontal, parent), FNeutral(neutral) {
    setRange(minimum, maximum);
}

// With the range -2550, 0, 255, the value -1275 lies at 500 and 51 at 1000 + 200 = 1200.
int TCentredSlider::GroovePosition(int value) const {
    if (value <= FNeutral) return Share(value, minimum(), FNeutral, Middle);
    return Middle + Share(value, FNeutral, maximum(), Middle);
}

// Inverse of GroovePosition up to rounding. In a half of 2550 values one step covers about 2.55 of
// them, so the mouse cannot reach each value there.
int TCentredSlider::ValueAt(int groovePosition) const {
    if (groovePosition <= Middle)
        return minimum() + Share(groovePosition, 0, Middle, FNeutral - minimum());
    return FNeutral + Share(groovePosition, Middle, GrooveSteps, maximum() - FNeutral);
}

QStyleOptionSlider TCentredSlider::GrooveOption() const {
    QStyleOptionSlider option;
    initStyleOption(&option);
    option.minimum = 0;
    option.maximum = GrooveSteps;
    // The slider position, not the value, is drawn, so the handle follows a drag even when
    // tracking is off.
    option.sliderPosition = option.sliderValue = GroovePosition(sliderPosition());
    option.tickInterval = GrooveSteps;
    option.subControls = QStyle::SC_SliderGroove | QStyle::SC_SliderHandle;
    if (tickPosition() != NoTicks) option.subControls |= QStyle::SC_SliderTickmarks;
    if (isSliderDown()) option.activeSubControls = QStyle::SC_SliderHandle;
    return option;
}

void TCentredSlider::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    const QStyleOptionSlider option = GrooveOption();
    painter.drawComplexControl(QStyle::CC_Slider, option);
}

void TCentredSlider::MoveHandleTo(int x) {
    const QStyleOptionSlider option = GrooveOption();
    const QRect groove =
        style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
    const QRect handle =
        style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    const int span = groove.width() - handle.width();
    // Half the handle's width is taken off to centre it under the pointer. With a groove 210 wide
    // and a handle 10 wide, x at 105 into the groove gives place 100 of 200, the neutral value.
    const int place = std::clamp(x - groove.x() - handle.width() / 2, 0, span);
    setSliderPosition(ValueAt(QStyle::sliderValueFromPosition(0, GrooveSteps, place, span)));
}

// A press anywhere on the slider puts the handle there; dragging moves it along.
void TCentredSlider::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QSlider::mousePressEvent(event);
    // Comes before the move because QAbstractSlider emits sliderMoved only while the slider is
    // down.
    setSliderDown(true);
    MoveHandleTo(event->position().toPoint().x());
    event->accept();
}

void TCentredSlider::mouseMoveEvent(QMouseEvent* event) {
    if (!isSliderDown()) return QSlider::mouseMoveEvent(event);
    MoveHandleTo(event->position().toPoint().x());
    event->accept();
}

void TCentredSlider::mouseReleaseEvent(QMouseEvent* event) {
    if (!isSliderDown() || event->button() != Qt::LeftButton)
        return QSlider::mouseReleaseEvent(event);
    MoveHandleTo(event->position().toPoint().x());
    setSliderDown(false);
    event->accept();
}

} // namespace vidmora
