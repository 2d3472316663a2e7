/*
 * Reads the ride's offsets and options from an INI file, with a fallback for a value that is
 * missing or out of range. Loading takes the defaults and the ride options once; offsetsOf opens
 * the file again at each call, so a route's edited values are picked up then.
 */
#include "PlaybackSettings.h"

#include <QFileInfo>
#include <QSettings>

namespace timetable {

namespace {

constexpr int kMaxOffset = 3600;

int readSeconds(const QSettings &s, const QString &key, int fallback)
{
    bool ok = false;
    const int v = s.value(key).toInt(&ok);
    return ok && v >= 0 && v <= kMaxOffset ? v : fallback;
}

Offsets readOffsets(const QSettings &s, const QString &group, const Offsets &fallback)
{
    // Each key falls back by itself: with next_after=12 in [defaults] and just soon_before=40 in
    // [route_45], route 45 gets 12 and 40.
    return {readSeconds(s, group + QStringLiteral("/next_after"), fallback.nextAfter),
            readSeconds(s, group + QStringLiteral("/soon_before"), fallback.soonBefore)};
}

} // namespace

Offsets PlaybackSettings::offsetsOf(const QString &routeFileName) const
{
    if (path.isEmpty() || !QFileInfo::exists(path))
        return defaults;
    const QSettings s(path, QSettings::IniFormat);
    return readOffsets(s, QStringLiteral("route_") + routeFileName, defaults);
}

PlaybackSettings LoadPlaybackSettings(const QString &path)
{
    PlaybackSettings out;
    out.path = path;
    if (path.isEmpty() || !QFileInfo::exists(path))
        return out;
    const QSettings s(path, QSettings::IniFormat);
    out.defaults = readOffsets(s, QStringLiteral("defaults"), Offsets{});
    bool ok = false;
    const double rate = s.value(QStringLiteral("ride/request_rate")).toDouble(&ok);
    if (ok && rate >= 0 && rate <= 1)
        out.ride.requestRate = rate;
    const uint seed = s.value(QStringLiteral("ride/seed")).toUInt(&ok);
    if (ok)
        out.ride.seed = seed;
    out.ride.passStops = s.value(QStringLiteral("ride/pass_stops"), false).toBool();
    return out;
}

QString PlaybackSettingsPath(const QString &displayIniPath)
{
    QString p = displayIniPath;
    // The longer suffix is tried first because it ends in .ini too: "a.display.ini" must give
    // "a.playback.ini", not "a.display.playback.ini".
    if (p.endsWith(QStringLiteral(".display.ini")))
        p.chop(int(qstrlen(".display.ini")));
    else if (p.endsWith(QStringLiteral(".ini")))
        p.chop(4);
    return p + QStringLiteral(".playback.ini");
}

} // namespace timetable
