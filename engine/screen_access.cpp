// SPDX-License-Identifier: GPL-3.0-or-later
// The recorder's view of the screen. The desktop's screen cast portal asks the user before it
// tells which monitor it casts, so the recorder asks only when a command needs the screen (a
// recording, the preview, the free-hand selection), not when it is made.
#include "engine/orvane.h"
#include "engine/screen_sources.h"

#include <QGuiApplication>
#include <QScreen>
#include <QThread>

namespace vidmora {

namespace {

// The screens the window system shows the application, the primary one first; none without a
// window system (an offscreen platform), and none off the main thread, where Qt may not be asked.
std::vector<TRect> ApplicationScreens() {
    const auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!application || QThread::currentThread() != application->thread()) return {};
    const QString platform = QGuiApplication::platformName();
    if (platform == QStringLiteral("offscreen") || platform == QStringLiteral("minimal")) return {};
    std::vector<TRect> screens;
    const QScreen* primary = QGuiApplication::primaryScreen();
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect place = screen->geometry();
        const TRect rect{place.x(), place.y(), place.width(), place.height()};
        if (screen == primary)
            screens.insert(screens.begin(), rect);
        else
            screens.push_back(rect);
    }
    return screens;
}

} // namespace

std::vector<TRect> TOrvane::Monitors() const {
    TScreenSource& source = ThisThreadScreenSource();
    if (ChosenScreenSource() != TScreenSourceKind::Portal) return source.Monitors();
    // Once asked, the cast's monitor; where the desktop refused, the application's screens
    // still place the window's areas.
    if (FScreenAsked) {
        std::vector<TRect> monitors = source.Monitors();
        if (!monitors.empty()) return monitors;
    }
    std::vector<TRect> screens = ApplicationScreens();
    // Without screens of its own (vidmora-rec) the recorder needs the cast's monitor at once.
    if (screens.empty() && !FAskingForScreen) return source.Monitors();
    return screens;
}

bool TOrvane::ScreenAnswered() const {
    return FScreenAsked || ChosenScreenSource() != TScreenSourceKind::Portal;
}

bool TOrvane::AskForScreen() {
    if (FScreenAsked) return true;
    // The desktop's question runs an event loop, in which the user may give another command.
    if (FAskingForScreen) return false;
    FAskingForScreen = true;
    ThisThreadScreenSource().Monitors();
    FAskingForScreen = false;
    FScreenAsked = true;
    return true;
}

} // namespace vidmora
