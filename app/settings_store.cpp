// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/settings_store.h"

#include "app/main_window.h"
#include "app/message_boxes.h"
#include "app/presets.h"
#include "app/window_settings.h"
#include "platform/core/safe_files.h"

#include <QAction>
#include <QMenu>
#include <QSettings>
#include <QStandardPaths>
#include <fcntl.h>
#include <iostream>
#include <memory>
#include <sys/stat.h>

namespace vidmora {

namespace {

// Far more than the settings of every control take.
constexpr std::int64_t MostSettingsBytes = 1 << 20;

// $XDG_CONFIG_HOME/vidmora/vidmora.conf, beside the recorder's $XDG_CACHE_HOME/vidmora/.
std::string SettingsFile() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation).toStdString() +
           "/vidmora/vidmora.conf";
}

// The settings file, written through a link only to a regular file the user may write; null
// with Problem when it is something else (a pipe, a device, a folder, a dangling link) or
// too large to be settings. Checked before QSettings reads it, which would wait on a pipe.
std::unique_ptr<QSettings> OpenStore(std::string& problem) {
    const std::string file = SettingsFile();
    std::string what;
    const std::string destination = WriteDestination(file, what);
    if (destination.empty()) {
        problem = "\"" + file + "\": " + what;
        return nullptr;
    }
    struct stat status {};
    if (::lstat(destination.c_str(), &status) == 0 &&
        !OpenOwnFile(destination, O_RDONLY, MostSettingsBytes, problem).Valid())
        return nullptr;
    return std::make_unique<QSettings>(QString::fromStdString(destination), QSettings::IniFormat);
}

void Refused(const std::string& problem, const char* what) {
    std::cerr << "vidmora: the settings are not " << what << ": " << problem << std::endl;
}

} // namespace

TSettingsStore::TSettingsStore(TfrmMain& form) : QObject(&form), FForm(form) {
    connect(form.resetSettings, &QAction::triggered, this, [this] {
        if (AskYesNo(&FForm, ResetQuestion)) Reset();
    });
    // The item is disabled while a recording runs; the menus that show it say so as they open.
    for (QObject* shownIn : form.resetSettings->associatedObjects())
        if (auto* menu = qobject_cast<QMenu*>(shownIn))
            connect(menu, &QMenu::aboutToShow, this,
                    [this] { FForm.resetSettings->setEnabled(!FForm.Orvane().Recording()); });
}

void TSettingsStore::StartValuesSet() {
    FStartValues = CollectWindowSettings(FForm);
    FStartValuesSet = true;
    if (FLoadWaiting) Load();
}

void TSettingsStore::Store() {
    // A window ended before its start values were set has not loaded the stored settings
    // either: they stay as they are.
    if (!FStartValuesSet) return;
    QVariantMap values = CollectWindowSettings(FForm);
    // For the user who reads the file; the settings themselves say which preset they match.
    values[QStringLiteral("Window/Preset")] = CurrentPreset(FForm);
    std::string problem;
    const auto store = OpenStore(problem);
    if (!store) return Refused(problem, "stored");
    store->clear();
    for (auto value = values.begin(); value != values.end(); ++value)
        store->setValue(value.key(), value.value());
}

void TSettingsStore::Load() {
    FLoadWaiting = !FStartValuesSet;
    if (FLoadWaiting) return;
    std::string problem;
    const auto store = OpenStore(problem);
    if (!store) {
        Refused(problem, "loaded");
        // Once the window runs, without holding up its start.
        const QString text = QString::fromStdString("The settings were not loaded: " + problem +
                                                    "\nThey are not stored either.");
        QMetaObject::invokeMethod(
            this, [this, text] { ShowMessage(&FForm, text); }, Qt::QueuedConnection);
        return;
    }
    QVariantMap values;
    for (const QString& key : store->allKeys())
        values[key] = store->value(key);
    ApplyWindowSettings(FForm, values);
}

bool TSettingsStore::Reset() {
    if (FForm.Orvane().Recording()) return false;
    ApplyWindowSettings(FForm, FStartValues);
    std::string problem;
    if (const auto store = OpenStore(problem))
        store->clear();
    else
        Refused(problem, "removed");
    return true;
}

} // namespace vidmora
