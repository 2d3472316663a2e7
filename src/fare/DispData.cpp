#include "DispData.h"

#include <QCoreApplication>
#include <QImage>
#include <QTime>

#include <algorithm>

#include "ConsoleView.h"
#include "DataIo.h"
#include "RouteSetting.h"
#include "codec/Cp932.h"
#include "panel/Form1.h"
#include "reslib/reslib.h"

namespace {

// Cells and columns outside the panel's and the record's ranges are choices not made.
void SetCell(Form1 *panel, int cell, const QVariant &value)
{
    if (cell >= 1 && cell <= 72)
        panel->Degit[cell]->setValue(value);
}

QVariant Number(qint16 v)
{
    return QVariant::fromValue<qint16>(v);
}

quint64 g_generation = 0;
bool g_cleared = false;

} // namespace

quint64 DisplayGeneration()
{
    return g_generation;
}

void SetDisplayCleared(bool cleared)
{
    g_cleared = cleared;
    ++g_generation;
}

bool DisplayCleared()
{
    return g_cleared;
}

qint16 LateNightFare(qint16 value)
{
    if (value == -1)
        return value;
    // A double that does not fit 16 bits shows the end of the range, never a wrapped fare.
    return qint16(std::clamp(int(value) * 2, -32768, 32767));
}

QString TicketDate(const QDate &date)
{
    return date.toString(QStringLiteral("MM-dd-yyyy"));
}

QString TicketDateText(const OptionState &options)
{
    switch (options.TicketDateMode) {
    case 1:
        return RouteSetting::RouteSetDate;
    case 2:
        return options.TicketFixedDate;
    default:
        return TicketDate(QDate::currentDate());
    }
}

void DispData(ConsoleView &view, qint16 n)
{
    if (n < 1 || n > DataIo::kTableRows || g_cleared)
        return;
    const quint64 mine = ++g_generation;
    Form1 *panel = view.Panel();
    const StopRecord &row = DataIo::FareTable[n];

    const bool lateNight = view.LateNight();
    for (int i = std::max<int>(DataIo::SectionNo, 1); i <= 72; ++i) {
        const qint16 fare = row.values[size_t(i - 1)];
        panel->Degit[i]->setValue(Number(lateNight ? LateNightFare(fare) : fare));
    }

    const OptionState &o = view.Options();
    if (o.InfoStopOrderOn)
        SetCell(panel, o.InfoStopOrderCell, Number(qint16(o.InfoCountFromZero ? n - 1 : n)));
    if (o.InfoTicketNumberOn)
        SetCell(panel, o.InfoTicketNumberCell, Number(row.ticketNumber));
    if (o.InfoRouteNumberOn)
        SetCell(panel, o.InfoRouteNumberCell, QVariant(DataIo::RouteText));
    if (o.InfoColumnOn && o.InfoColumnIndex >= 1 && o.InfoColumnIndex <= 150)
        SetCell(panel, o.InfoColumnCell, Number(row.values[size_t(o.InfoColumnIndex - 1)]));

    const QString dateText = TicketDateText(o);
    view.ClearTicketPreview();
    if (o.UseTicketPreview) {
        const QString timeText = QTime::currentTime().toString(QStringLiteral("HH:mm:ss"));
        const qint32 routeNumber = RouteSetting::RouteFileName(DataIo::RouteText).toInt();
        reslib::KZ4_DrawSeiriken(codec::toCp932(o.TicketPluginFile), view.TicketPreviewImage(),
                                 codec::toCp932(row.name), codec::toCp932(dateText),
                                 codec::toCp932(timeText), routeNumber, row.ticketNumber, n,
                                 qint16(view.CompanyIndex()));
        view.RepaintTicketPreview();
    }

    QCoreApplication::processEvents();
    // A step or a clear handled in the pump has shown its own stop, or nothing.
    if (g_generation != mine)
        return;
    panel->ChimeiCtl->SetChimei(row.name);
}
