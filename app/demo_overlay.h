#pragma once

#include <QImage>
#include <QString>

namespace vidmora {

// The demo overlay drawn into each frame while overlay drawing is on: the title
// "Orvane Demo" in lime and "v" + Version in red, both with a black shadow, centred, and
// the logo bitmap at LogoFile standing centred above the title with its bottom-left
// pixel's colour transparent. A logo that cannot be read is left out.
void DrawDemoOverlay(QImage& frame, const QString& version, const QString& logoFile);

// "Logo.bmp" in the folder of the running program.
QString DemoLogoFile();

} // namespace vidmora
