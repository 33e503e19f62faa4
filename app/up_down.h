// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

class QLineEdit;

namespace vidmora {

// The arrow buttons beside a number box: each click steps the box's number by one inside
// Min..Max (16-bit signed bounds). Typed text is not bound by them.
class TUpDown : public QWidget {
public:
    TUpDown(QLineEdit* box, int min, int max, QWidget* parent);

    int Min() const { return FMin; }
    int Max() const { return FMax; }
    void SetRange(int min, int max);
    void StepUp() { Step(1); }
    void StepDown() { Step(-1); }

private:
    void Step(int delta);

    QLineEdit* FBox;
    int FMin;
    int FMax;
};

} // namespace vidmora
