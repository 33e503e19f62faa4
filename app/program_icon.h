// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>
#include <QString>

namespace vidmora {

// The application id, as the desktop entry, the metainfo and the icon are named.
QString ApplicationId();

// The program's icon, in every size its installed icon theme files have.
QIcon ProgramIcon();

} // namespace vidmora
