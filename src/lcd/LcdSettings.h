#pragma once
// The settings of the display styles that the settings file has no field for: which style is
// shown, its zoom, the LED stop name's bitmap face, and the LCD's languages, interval, theme and
// right pane. They are kept in
// "<program>.display.ini" beside the settings file, so that file stays as it is. QtCore only.

#include <QList>
#include <QMap>
#include <QPoint>
#include <QString>

#include <array>

#include "LcdModel.h"

namespace lcd {

enum class DisplayStyle { Led, Lcd };

struct LcdSettings
{
    DisplayStyle style = DisplayStyle::Led;
    int zoom = 1; // 1..4
    std::array<bool, kLanguages> languages{true, true, true, true, true};
    int intervalMs = 3000; // 1000..20000
    Theme theme = Theme::White;
    bool nightFollowsBacklight = false;
    bool showNotice = false;
    QString notice;
    // The stop button's chime; a relative name is found as the program's sounds are
    // (codec::FindNamedFile), this file's folder taking the settings file's place.
    QString stopChime = QStringLiteral("sounds/stop_button.wav");
    // Where the LCD window stood at the last shutdown; none before the first.
    bool lcdPlaced = false;
    QPoint lcdPosition;
    // The LED panel's stop name in the 16-dot bitmap faces.
    bool ledBitmapFace = false;
    // A fare table larger than a screen holds pages; past two screens they take turns.
    int pageIntervalMs = 5000; // 2000..30000
    bool childRow = false;     // こども under the adult fares
    TicketNumbering numbering = TicketNumbering::FollowPanel;
    SixNine sixNine = SixNine::Plain;
    bool shortForm = false; // "Next: …" in the name pane for English, Chinese and Korean
    // A route's own languages in their order, by the number of its files ("16").
    QMap<QString, QList<int>> routeLanguages;

    bool operator==(const LcdSettings &) const = default;
};

// "<executable base name>.display.ini" in the folder of the settings file.
QString DefaultSettingsPath();

// Values out of range fall back to their defaults; a missing file gives the defaults.
LcdSettings LoadSettings(const QString &path);
// Written whole or not at all (the old file stays on a failed write). Returns an empty text
// on success, else the file and the system's reason.
QString SaveSettings(const LcdSettings &settings, const QString &path);

} // namespace lcd
