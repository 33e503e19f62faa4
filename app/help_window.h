// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

class QTextBrowser;

namespace vidmora {

// The window of the Help menu: the user guide and the page on comments and bug reports,
// which ship inside the program.
class THelpWindow : public QWidget {
public:
    explicit THelpWindow(QWidget* parent = nullptr);
    void ShowPage(const QString& page);
    static QString GuidePage() { return QStringLiteral("qrc:/vidmora/help/index.html"); }
    static QString CommentPage() { return QStringLiteral("qrc:/vidmora/help/comment.html"); }
    QTextBrowser* Browser() const { return FBrowser; }

private:
    QTextBrowser* FBrowser;
};

} // namespace vidmora
