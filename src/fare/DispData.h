#pragma once
// Showing one stop on the displays: fares from the section's cell on, the information digits,
// the ticket preview and, last, the stop name.

#include <QDate>
#include <QString>
#include <QtGlobal>

#include "FareDisplay.h"

namespace fare {
class ConsoleHost;
struct RouteState;
} // namespace fare

namespace settings {
struct OptionState;
}

// Stop n is row n of the fare table, 1..StopCount. Shows nothing while the display is
// cleared; the restore shows the stop.
void DispData(fare::ConsoleHost &view, qint16 n);

namespace fare {

// The route as it stands, for the displays.
RouteView ShownRoute(const RouteState &route);

// The late-night fare: double, except the -1 that stands for no fare, held to 16 bits.
qint16 LateNightFare(qint16 value);

// Month-day-year with hyphens, as the ticket prints the date: 02-03-2009.
QString TicketDate(const QDate &date);
// The date text the ticket gets by the date mode of the options.
QString TicketDateText(const RouteState &route, const settings::OptionState &options,
                       const QDate &today = QDate::currentDate());

} // namespace fare
