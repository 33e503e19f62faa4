// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/recording_state.h"

#include <QPainter>
#include <QPixmap>

namespace vidmora {

namespace {

// Turns the recorder's condition into what the user sees. RecordingStateOf reduces its flags to
// one state, and that state then selects both the mark painted over the program's icon and the
// status text. Nothing is kept between calls, so a caller asks again when the state or the elapsed
// time changes.
constexpr int IconSize = 64;
// With 64 this is a 32-pixel square starting at 30, which leaves 2 pixels free at the right and
// bottom for the outer half of the 3-pixel ring.
constexpr QRect MarkArea{IconSize / 2 - 2, IconSize / 2 - 2, IconSize / 2, IconSize / 2};

} // namespace

// The order of the tests decides: a paused replay counts as Paused, and ReplayRunning matters only
// for a recording that is not paused.
TRecordingState RecordingStateOf(const TOrvane& recorder) {
    if (!recorder.Recording()) return TRecordingState::Idle;
    if (recorder.Paused()) return TRecordingState::Paused;
    return recorder.ReplayRunning() ? TRecordingState::Replaying : TRecordingState::Recording;
}

QIcon RecordingStateIcon(const QIcon& programIcon, TRecordingState state) {
    if (state == TRecordingState::Idle) return programIcon;
    QPixmap icon(IconSize, IconSize);
    icon.fill(Qt::transparent);
    QPainter painter(&icon);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.drawPixmap(icon.rect(), programIcon.pixmap(IconSize, IconSize));
    // A white ring keeps the mark apart from the icon and from a dark panel.
    painter.setPen(QPen(Qt::white, 3));
    painter.setBrush(state == TRecordingState::Recording   ? QColor(220, 0, 0)
                     : state == TRecordingState::Replaying ? QColor(0, 90, 220)
                                                           : QColor(40, 40, 40));
    painter.drawEllipse(MarkArea);
    if (state == TRecordingState::Replaying) {
        // A ring inside: the seconds go round.
        painter.setPen(QPen(Qt::white, 3));
        painter.setBrush(Qt::NoBrush);
        // Taking 8 pixels off each side leaves a 16-pixel ring with the same centre as the dot.
        painter.drawEllipse(MarkArea.adjusted(8, 8, -8, -8));
    }
    if (state == TRecordingState::Paused) {
        const int barWidth = MarkArea.width() / 6, barHeight = MarkArea.height() / 2;
        // QRect's integer centre is 45 here, and the bars are 5 wide and 16 high: top is 45 - 8 +
        // 1 = 38, and the bars start at 45 - 10 + 1 = 36 and 45 + 5 = 50.
        const int top = MarkArea.center().y() - barHeight / 2 + 1;
        for (const int left :
             {MarkArea.center().x() - 2 * barWidth + 1, MarkArea.center().x() + barWidth})
            painter.fillRect(left, top, barWidth, barHeight, Qt::white);
    }
    // Ends the painting before QIcon takes the pixmap; the painter would otherwise stay active on
    // it until the function returns.
    painter.end();
    return QIcon(icon);
}

QString RecordingStateText(TRecordingState state, const TElapsedParts& elapsed) {
    switch (state) {
    case TRecordingState::Recording:
        // Only minutes and seconds are padded: 12, 5 and 7 give 12:05:07.
        return QStringLiteral("Recording %1:%2:%3")
            .arg(elapsed.Hours)
            .arg(elapsed.Minutes, 2, 10, QLatin1Char('0'))
            .arg(elapsed.Seconds, 2, 10, QLatin1Char('0'));
    case TRecordingState::Replaying:
        return QStringLiteral("Replay %1:%2:%3")
            .arg(elapsed.Hours)
            .arg(elapsed.Minutes, 2, 10, QLatin1Char('0'))
            .arg(elapsed.Seconds, 2, 10, QLatin1Char('0'));
    case TRecordingState::Paused:
        return QStringLiteral("Paused");
    case TRecordingState::Idle:
        break;
    }
    return {};
}

} // namespace vidmora
