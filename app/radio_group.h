// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QGroupBox>
#include <functional>

class QButtonGroup;

namespace vidmora {

// A titled group of radio buttons with one selected item (-1: none). OnClick runs whenever
// the item really changes, by a click or in code. With several columns the items fill the
// first column from top to bottom, then the next.
class TRadioGroup : public QGroupBox {
public:
    TRadioGroup(const QString& title, const QStringList& items, QWidget* parent, int columns = 1);

    int ItemIndex() const { return FItemIndex; }
    void SetItemIndex(int index);
    QStringList Items() const;
    std::function<void()> OnClick;

private:
    QButtonGroup* FButtons;
    int FItemIndex = -1;
};

} // namespace vidmora
