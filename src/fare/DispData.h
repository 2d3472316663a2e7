#pragma once
// Showing one stop on the displays: fares from the section's cell on, the information digits,
// the ticket preview and, last, the stop name.

#include <QDate>
#include <QString>
#include <QtGlobal>

#include "FareDisplay.h"

class ConsoleHost;
struct OptionState;

// Stop n is row n of the fare table, 1..StopCount. Shows nothing while the display is
// cleared; the restore shows the stop.
void DispData(ConsoleHost &view, qint16 n);

// DispData pumps events before it sets the stop name, so a queued click may show another stop
// or clear the display in between. Every display of a stop and every clear or restore counts
// here; a caller that finds the count changed after pumping has been overtaken and leaves the
// panel to the newer one.
quint64 DisplayGeneration();
// "表示消去": held from the clear until the restore.
void SetDisplayCleared(bool cleared);
bool DisplayCleared();

// The route as it stands, for the displays.
RouteView ShownRoute();

// The late-night fare: double, except the -1 that stands for no fare, held to 16 bits.
qint16 LateNightFare(qint16 value);

// Month-day-year with hyphens, as the ticket prints the date: 02-03-2009.
QString TicketDate(const QDate &date);
// The date text the ticket gets by the date mode of the options.
QString TicketDateText(const OptionState &options);
