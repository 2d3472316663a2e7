/*
 * Sends one fare-table row to the display and the ticket preview, reading the route state and the
 * options afresh on each call. DispData sends the fares first, then the optional information
 * digits, the ticket and the stop name, and finally reports the row with RowShown. The helpers
 * derive what it sends: the route's view, the doubled fare and the ticket's date.
 */
#include "DispData.h"

#include <QTime>

#include <algorithm>

#include "ConsoleHost.h"
#include "DataIo.h"
#include "RouteSetting.h"
#include "TicketStart.h"

namespace {

// Cells and columns outside the panel's and the record's ranges are choices not made.
void SetCell(fare::FareDisplay &display, int cell, const QVariant &value)
{
    if (cell >= 1 && cell <= fare::FareDisplay::kCells)
        display.SetInfoCell(cell, value);
}

QVariant Number(qint16 v)
{
    return QVariant::fromValue<qint16>(v);
}

} // namespace

namespace fare {

RouteView ShownRoute(const RouteState &r)
{
    RouteView route;
    route.routeText = r.RouteText;
    route.routeFileName = routesetting::RouteFileName(r.RouteText);
    route.announcementFolder = r.RouteAnnouncementFolder;
    route.sectionNo = r.SectionNo;
    const qint16 count = std::clamp<qint16>(r.StopCount, 0, DataIo::kTableRows);
    // Views the table's rows without copying them, so it must not outlive r; element 0 is row 1.
    route.stops = std::span<const StopRecord>(r.FareTable.data() + 1, size_t(count));
    return route;
}

qint16 LateNightFare(qint16 value)
{
    // Doubling would turn the no-fare mark into -2. Otherwise 170 gives 340, and 20000 gives 32767
    // instead of 40000.
    if (value == -1)
        return value;
    // A double that does not fit 16 bits shows the end of the range, never a wrapped fare.
    return qint16(std::clamp(int(value) * 2, -32768, 32767));
}

QString TicketDate(const QDate &date)
{
    return date.toString(QStringLiteral("MM-dd-yyyy"));
}

QString TicketDateText(const RouteState &r, const settings::OptionState &options,
                       const QDate &today)
{
    switch (options.TicketDateMode) {
    case 1:
        return r.RouteSetDate;
    case 2:
        return options.TicketFixedDate;
    default:
        return TicketDate(today);
    }
}

} // namespace fare

void DispData(fare::ConsoleHost &view, qint16 n)
{
    fare::RouteState &r = view.Route();
    // While cleared, a call leaves no trace; the restore has to call again.
    if (n < 1 || n > DataIo::kTableRows || r.DisplayCleared)
        return;
    fare::FareDisplay &display = view.Display();
    const StopRecord &row = r.FareTable[n];

    const bool lateNight = view.LateNight();
    // From the ticket of the section's stop: on a route of shared tickets that is not the
    // section's number.
    for (int i = fare::FirstFareCell(fare::ShownRoute(r).stops, r.SectionNo);
         i <= fare::FareDisplay::kCells; ++i) {
        // Cell 1 takes index 0. Cells before the section's first one are not written here.
        const qint16 fare = row.values[size_t(i - 1)];
        display.SetFareCell(i, lateNight ? fare::LateNightFare(fare) : fare);
    }

    const settings::OptionState &o = view.Options();
    // Follows the fares, so a digit assigned to a fare's cell number is sent after that fare.
    // Counting from zero, row 1 gives 0.
    if (o.InfoStopOrderOn)
        SetCell(display, o.InfoStopOrderCell, Number(qint16(o.InfoCountFromZero ? n - 1 : n)));
    if (o.InfoTicketNumberOn)
        SetCell(display, o.InfoTicketNumberCell, Number(row.ticketNumber));
    if (o.InfoRouteNumberOn)
        SetCell(display, o.InfoRouteNumberCell, QVariant(r.RouteText));
    if (o.InfoColumnOn && o.InfoColumnIndex >= 1 && o.InfoColumnIndex <= 150)
        SetCell(display, o.InfoColumnCell, Number(row.values[size_t(o.InfoColumnIndex - 1)]));

    const QString dateText = fare::TicketDateText(r, o, view.Now().date());
    // Done even with the preview switched off, so the previous stop's ticket does not stay.
    view.ClearTicketPreview();
    if (o.UseTicketPreview) {
        fare::TicketPrint ticket;
        ticket.stopName = row.name;
        ticket.dateText = dateText;
        ticket.timeText = view.Now().time().toString(QStringLiteral("HH:mm:ss"));
        // toInt gives 0 when the name is not a plain number.
        ticket.routeNumber = fare::routesetting::RouteFileName(r.RouteText).toInt();
        ticket.ticketNumber = row.ticketNumber;
        ticket.stopIndex = n;
        view.DrawTicketPreview(ticket);
    }

    display.SetStopName(row.name);
    display.RowShown(fare::ShownRoute(r), n, lateNight);
}
