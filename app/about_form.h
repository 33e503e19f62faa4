// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

namespace vidmora {

// The application's about box: name, version, icon, and the maker's line with the current
// year. Borderless, on top, centred; a click or any key hides it.
class TAboutForm : public QWidget {
public:
    explicit TAboutForm(QWidget* parent = nullptr);
    // The maker's line with "xxxx" replaced by the year of Today.
    static QString MakerLine(int year);
    void ShowCentred();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace vidmora
