// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/remembered_screen.h"

#include "engine/screen_sources.h"
#include "platform/portal/portal_screen_source.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

namespace vidmora {

namespace {

QString TokenFileName() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/vidmora/screen-token");
}

} // namespace

void RememberScreen() {
    if (ChosenScreenSource() != TScreenSourceKind::Portal) return;
    QFile file(TokenFileName());
    std::string token;
    // A token is short; anything longer is not one.
    if (file.open(QIODevice::ReadOnly)) token = file.read(4096).trimmed().toStdString();
    TPortalScreenSource::Shared().RememberScreen(token);
}

void KeepRememberedScreen() {
    if (ChosenScreenSource() != TScreenSourceKind::Portal) return;
    const std::string token = TPortalScreenSource::Shared().RestoreToken();
    if (token.empty()) return;
    const QString name = TokenFileName();
    QDir().mkpath(QFileInfo(name).path());
    QFile::setPermissions(QFileInfo(name).path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QSaveFile file(name);
    if (!file.open(QIODevice::WriteOnly)) return;
    // The token lets this user's programs record the screen unasked: its user alone reads it.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(QByteArray::fromStdString(token) + '\n');
    file.commit();
}

} // namespace vidmora
