// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/help_window.h"

#include <QTextBrowser>
#include <QVBoxLayout>

namespace vidmora {

// Wraps a text browser that fills the whole window and is reused for each page. Links to outside
// addresses open in the desktop's own browser instead of replacing the help page.
THelpWindow::THelpWindow(QWidget* parent)
    : QWidget(parent, Qt::Window), FBrowser(new QTextBrowser(this)) {
    setWindowTitle(QStringLiteral("Vidmora Screen Help"));
    resize(560, 480);
    FBrowser->setOpenExternalLinks(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FBrowser);
}

void THelpWindow::ShowPage(const QString& page) {
    FBrowser->setSource(QUrl(page));
    show();
    // Brings a window that is already open but covered to the front.
    raise();
    activateWindow();
}

} // namespace vidmora
