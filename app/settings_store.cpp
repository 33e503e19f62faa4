#include "app/settings_store.h"

#include "app/main_window.h"
#include "app/message_boxes.h"
#include "app/presets.h"
#include "app/window_settings.h"

#include <QAction>
#include <QMenu>
#include <QSettings>
#include <memory>

namespace vidmora {

namespace {

// $XDG_CONFIG_HOME/vidmora/vidmora.conf, beside the recorder's $XDG_CACHE_HOME/vidmora/.
std::unique_ptr<QSettings> OpenStore() {
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                       QStringLiteral("vidmora"), QStringLiteral("vidmora"));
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
    const auto store = OpenStore();
    store->clear();
    for (auto value = values.begin(); value != values.end(); ++value)
        store->setValue(value.key(), value.value());
}

void TSettingsStore::Load() {
    FLoadWaiting = !FStartValuesSet;
    if (FLoadWaiting) return;
    const auto store = OpenStore();
    QVariantMap values;
    for (const QString& key : store->allKeys())
        values[key] = store->value(key);
    ApplyWindowSettings(FForm, values);
}

bool TSettingsStore::Reset() {
    if (FForm.Orvane().Recording()) return false;
    ApplyWindowSettings(FForm, FStartValues);
    OpenStore()->clear();
    return true;
}

} // namespace vidmora
