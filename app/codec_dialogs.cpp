// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/codec_dialogs.h"

#include "platform/avi/codec_dialog_hooks.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QMessageBox>

namespace vidmora {

namespace {

// Supplies the Qt windows for two kinds of codec request and registers them as hooks. Both block
// until the user closes the window. The about box reports nothing back, while the preset dialog
// returns the chosen text, or no value on cancel, so that its caller can tell a cancel from a
// choice.
void ShowCodecAbout(const TCodecAbout& about, QWidget* parent) {
    QMessageBox::about(parent, QStringLiteral("About %1").arg(QString::fromStdString(about.Name)),
                       QStringLiteral("%1\nFourCC: %2\nEncoder: %3")
                           .arg(QString::fromStdString(about.Description),
                                QString::fromStdString(about.FourCC),
                                QString::fromStdString(about.Encoder)));
}

std::optional<std::string> ChooseCodecPreset(const TCodecPresetChoice& choice, QWidget* parent) {
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("Configure %1").arg(QString::fromStdString(choice.Name)));
    auto* presets = new QComboBox(&dialog);
    presets->setObjectName(QStringLiteral("Preset"));
    for (const std::string& preset : choice.Presets)
        presets->addItem(QString::fromStdString(preset));
    // A name that is not in the list changes nothing, which leaves the first preset selected.
    presets->setCurrentText(QString::fromStdString(choice.Chosen));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* layout = new QFormLayout(&dialog);
    layout->addRow(QStringLiteral("Speed (faster presets give larger files):"), presets);
    layout->addRow(buttons);
    // Escape and closing the window count as a rejection too, just like the Cancel button.
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return presets->currentText().toStdString();
}

} // namespace

// Requests made before this call do not reach these two functions.
void InstallCodecDialogs() {
    SetCodecDialogHooks({ShowCodecAbout, ChooseCodecPreset});
}

} // namespace vidmora
