// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/program_icon.h"

namespace vidmora {

// Gives the id that the build defines as a string literal, and an icon gathered from one PNG
// resource per pixel size.
QString ApplicationId() {
    return QStringLiteral(VIDMORA_APPLICATION_ID);
}

QIcon ProgramIcon() {
    QIcon icon;
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/vidmora/icons/%1.png").arg(size), QSize(size, size));
    return icon;
}

} // namespace vidmora
