#pragma once
// The offsets of a timed ride per route, and the ride's options, in "<program>.playback.ini"
// beside the display styles' file. Read only: the user edits it by hand; a missing file, a
// missing key or a value out of range gives the default.
//
//   [defaults]          next_after=10  soon_before=30   (seconds)
//   [route_45]          next_after=15                   (route 45's own)
//   [ride]              request_rate=0.3  seed=7  pass_stops=true

#include <QString>

#include "EventTable.h"

namespace timetable {

struct PlaybackSettings
{
    Offsets defaults;
    RideOptions ride;
    // The offsets of a route, by its file number ("45").
    Offsets offsetsOf(const QString &routeFileName) const;

    QString path;
};

PlaybackSettings LoadPlaybackSettings(const QString &path);

// The file beside a display styles' INI "<base>.display.ini": "<base>.playback.ini".
QString PlaybackSettingsPath(const QString &displayIniPath);

} // namespace timetable
