// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

namespace vidmora {

// The demo overlay drawn into each frame while overlay drawing is on: the title
// "Orvane Demo" in lime and "v" + Version in red, both with a black shadow, centred, and
// the logo bitmap at LogoFile standing centred above the title with its bottom-left
// pixel's colour transparent. A logo that cannot be read is left out.
void DrawDemoOverlay(QImage& frame, const QString& version, const QString& logoFile);

// The folders the logo "Logo.bmp" is looked for in, first found first taken: the running
// program's folder (a logo put beside the program), the data folder of the installation it
// runs from (BIN/../share/vidmora, the build tree's share/vidmora too), and vidmora/ in the
// desktop's data folders ($XDG_DATA_HOME, $XDG_DATA_DIRS).
QStringList DemoLogoFolders();

// The logo's path, or empty when it is in none of DemoLogoFolders; the first time it is
// missing, standard error says so once for the process.
QString DemoLogoFile();

} // namespace vidmora
