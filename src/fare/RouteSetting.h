#pragma once
// Route and section entry on the console's keypad or digit lists, and the route setting that
// "リセット" starts: announcements and fare data of the route read, the lamp test run and
// the section's stop shown.

#include <QString>
#include <QtGlobal>

#include "DataIo.h"

namespace fare {

class ConsoleHost;

namespace routesetting {

constexpr int kRouteDigits = 5;
constexpr int kSectionDigits = 3;

// Key k of the keypad: 0..9 the digits, 10 "系統", 11 "区間". Edits the two displays.
void KeypadPress(ConsoleHost &view, int k, QString &routeDisplay, QString &sectionDisplay);
// A selection change in a route list (List2) or a section list (List3).
void RouteListChanged(ConsoleHost &view);
void SectionListChanged(ConsoleHost &view);

// The route entry as a number without leading zeros: "00045" gives "45", "" gives "0".
QString RouteFileName(const QString &routeText);
// The section entry as SectionNo: 1..300.
qint16 SectionNumber(const QString &sectionText);

// How a route setting ended. Only Set replaces the route; the announcements are replaced
// in every case.
struct RouteSetOutcome
{
    enum class Kind {
        Set,
        Missing,        // no fare file of that number
        Empty,          // the file holds no record
        SectionTooHigh, // the section is not below the record count
        ReaderError,    // the file could not be read; description says why
        Queued,         // asked while a lamp test held the console: set when it ends
    };
    Kind kind = Kind::Set;
    QString description;

    bool isSet() const { return kind == Kind::Set; }
};

// The route setting up to its lamp test, with the entry of the pressed button's frame: the
// announcements and the fare file read and, when the route is set, the lamp test shown. The
// caller holds the lamp test for RouteState::LampTestMs, then calls FinishRouteSetting.
RouteSetOutcome BeginRouteSetting(ConsoleHost &view, const QString &routeText,
                                  const QString &sectionText);
// The end of a lamp test: the cells at 0, stepping and the clear enabled, the section's stop
// shown.
void FinishRouteSetting(ConsoleHost &view);
// Both at once, for a caller with no lamp test to hold.
RouteSetOutcome SetRoute(ConsoleHost &view, const QString &routeText, const QString &sectionText);
// The message box text of an outcome; empty for Set.
QString RouteSetMessage(const RouteSetOutcome &outcome);

} // namespace routesetting
} // namespace fare
