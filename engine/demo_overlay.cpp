// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/demo_overlay.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QStandardPaths>
#include <atomic>
#include <iostream>

namespace vidmora {

namespace {

// Text drawn at (X, Y) of its top-left corner, as window text output places it.
void DrawShadowedText(QPainter& painter, const QString& text, int cx, int y, const QColor& colour) {
    const QFontMetrics metrics(painter.font());
    // The text is centred on cx: with cx 320 and an advance of 101, the halved advance is 50 and
    // left is 270.
    const int left = cx - metrics.horizontalAdvance(text) / 2;
    painter.setPen(Qt::black);
    // drawText places the baseline, so the ascent is added to y, the text's top. The shadow goes
    // first, since the coloured text must cover it where they overlap.
    painter.drawText(left + 2, y + 2 + metrics.ascent(), text);
    painter.setPen(colour);
    painter.drawText(left, y + metrics.ascent(), text);
}

} // namespace

void DrawDemoOverlay(QImage& frame, const QString& version, const QString& logoFile) {
    const int cx = frame.width() / 2;
    const int cy = frame.height() / 2;
    QPainter painter(&frame);
    DrawShadowedText(painter, QStringLiteral("Orvane Demo"), cx, cy, QColor(0, 255, 0));
    DrawShadowedText(painter, QStringLiteral("v") + version, cx, cy + 20, QColor(255, 0, 0));

    // Read anew for every frame, so that a replaced logo shows at once.
    QImage logo(logoFile);
    // The title and version are already painted, so a frame without a logo keeps both.
    if (logo.isNull()) return;
    // The loop below treats each row as 32-bit QRgb values, which holds only in this format.
    logo = logo.convertToFormat(QImage::Format_ARGB32);
    // Taken before the loop, which clears this pixel too. Every pixel of exactly this colour turns
    // clear, also inside the picture.
    const QRgb transparent = logo.pixel(0, logo.height() - 1);
    for (int y = 0; y < logo.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(logo.scanLine(y));
        for (int x = 0; x < logo.width(); ++x)
            if (row[x] == transparent) row[x] = 0;
    }
    // The logo's bottom edge meets the title's top at cy: in a 640x480 frame, a 100x60 logo starts
    // at (270, 180) and ends at row 239.
    painter.drawImage(cx - logo.width() / 2, cy - logo.height(), logo);
}

QStringList DemoLogoFolders() {
    const QString programFolder = QCoreApplication::applicationDirPath();
    QStringList folders{programFolder,
                        QDir::cleanPath(programFolder + QStringLiteral("/../share/vidmora"))};
    for (const QString& dataFolder :
         QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        folders << dataFolder + QStringLiteral("/vidmora");
    // A program in /usr/bin can get /usr/share/vidmora twice, once from each source; the first
    // entry stays, so the search order holds.
    folders.removeDuplicates();
    return folders;
}

QString DemoLogoFile() {
    const QStringList folders = DemoLogoFolders();
    for (const QString& folder : folders) {
        const QString path = folder + QStringLiteral("/Logo.bmp");
        if (QFileInfo(path).isFile()) return path;
    }
    static std::atomic<bool> told{false};
    // exchange returns the old value, so when several threads get here together just one of them
    // sees false and writes.
    if (!told.exchange(true))
        std::cerr << QFileInfo(QCoreApplication::applicationFilePath()).fileName().toStdString()
                  << ": the overlay is drawn without its logo: Logo.bmp is in none of "
                  << folders.join(QStringLiteral(", ")).toStdString() << std::endl;
    return {};
}

} // namespace vidmora
