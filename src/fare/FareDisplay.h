#pragma once
// What the route operation shows, and on what: the display interface. Route setting, stepping,
// DispData and the display clear talk to one FareDisplay; the LED panel implements it
// (panel/PanelDisplay), and further display styles implement it beside the panel. Several
// displays at once are driven through a FareDisplayFanOut.
//
// The required part is what the LED panel shows: 72 fare cells, information cells among
// them, the lamp test, the stop name and the display clear. The notifications after it do
// nothing by default; a display that shows more than the cells (next stops, IC fares, the
// readings) takes what it needs from the route they hand over.

#include <QString>
#include <QVariant>
#include <QtGlobal>

#include <span>
#include <vector>

#include "DataIo.h"

namespace fare {

// The route as set: valid from RouteSet until the next RouteSet or RouteCleared.
struct RouteView
{
    QString routeText;          // as entered, leading zeros kept: "00045"
    QString routeFileName;      // the number of the route's files: "45" for 45.hy3, 45tp.csv
    QString announcementFolder; // where the route's announcement files were read from
    qint16 sectionNo = 1;       // the first fare cell that shows fares, 1..300
    // The stops in the fare file's order: stops[i] is fare-table row i + 1. Data value v of a
    // stop is values[v - 1]: 1..72 the fares of tickets 1..72, 73..144 their IC fares
    // (0 for none).
    std::span<const StopRecord> stops;
};

// Where the bus is between two stops, as a timetable's playback drives it; by hand, a step
// is Next. Displays that show only the cells ignore it.
enum class RunningState {
    Next,     // doors closed, left the stop before: "次は"
    Soon,     // approaching the shown stop: "まもなく"
    Arrived,  // at the shown stop, doors open: "ただいま"
    Terminus, // at the last stop: "終点"
};

class FareDisplay
{
public:
    static constexpr int kCells = 72;

    virtual ~FareDisplay() = default;

    // Fare cell 1..72 shows a fare; how 0 and -1 look is the cell's zero mode.
    virtual void SetFareCell(int cell, qint16 fare) = 0;
    // An information cell 1..72 (stop order, ticket number, route number, a data value): a
    // number (qint16) or a text. It takes the place of the fare cell of that number.
    virtual void SetInfoCell(int cell, const QVariant &value) = 0;
    // Every fare cell lit in full, until the next value reaches it.
    virtual void LampTest() = 0;
    // The stop name; empty for none. A later call takes over at once.
    virtual void SetStopName(const QString &name) = 0;
    // How a long stop name scrolls: the speed (steps of Speed / 200 pixels) and the wait
    // before the first move, in milliseconds.
    virtual void SetStopNameScroll(qint16 speed, qint32 startWait) = 0;
    // "表示消去": every cell dark, the stop name empty and the clock stopped and blank.
    virtual void ClearAll() = 0;
    // The end of the display clear: the clock runs again where it is shown. The cells and the
    // stop name come back with the next stop shown.
    virtual void ResumeAfterClear() = 0;

    // A route was read whole and replaces the one before.
    virtual void RouteSet(const RouteView &route) { Q_UNUSED(route) }
    // The route's stop at fare-table row `row` (1-based, stops[row - 1]) is shown, after its
    // cells and its name were set. lateNight: the cells show the late-night fares.
    virtual void RowShown(const RouteView &route, qint16 row, bool lateNight)
    {
        Q_UNUSED(route)
        Q_UNUSED(row)
        Q_UNUSED(lateNight)
    }
    // The display was cleared ("表示消去"); the route comes back with the next RowShown.
    virtual void RouteCleared() {}
    // The running state of the stop at `row` changed (after its RowShown).
    virtual void RunningStateShown(const RouteView &route, qint16 row, RunningState state)
    {
        Q_UNUSED(route)
        Q_UNUSED(row)
        Q_UNUSED(state)
    }
};

// A display that draws nothing: for what follows the route (a window, a watch, a recorder)
// and overrides only the calls it records or uses.
class FareDisplayFollower : public FareDisplay
{
public:
    void SetFareCell(int, qint16) override {}
    void SetInfoCell(int, const QVariant &) override {}
    void LampTest() override {}
    void SetStopName(const QString &) override {}
    void SetStopNameScroll(qint16, qint32) override {}
    void ClearAll() override {}
    void ResumeAfterClear() override {}
};

// Drives several displays as one, in the order they were added. Holds no display.
class FareDisplayFanOut final : public FareDisplay
{
public:
    void Add(FareDisplay &display) { m_displays.push_back(&display); }
    void Remove(FareDisplay &display) { std::erase(m_displays, &display); }

    void SetFareCell(int cell, qint16 fare) override
    {
        for (FareDisplay *d : m_displays)
            d->SetFareCell(cell, fare);
    }
    void SetInfoCell(int cell, const QVariant &value) override
    {
        for (FareDisplay *d : m_displays)
            d->SetInfoCell(cell, value);
    }
    void LampTest() override
    {
        for (FareDisplay *d : m_displays)
            d->LampTest();
    }
    void SetStopName(const QString &name) override
    {
        for (FareDisplay *d : m_displays)
            d->SetStopName(name);
    }
    void SetStopNameScroll(qint16 speed, qint32 startWait) override
    {
        for (FareDisplay *d : m_displays)
            d->SetStopNameScroll(speed, startWait);
    }
    void ClearAll() override
    {
        for (FareDisplay *d : m_displays)
            d->ClearAll();
    }
    void ResumeAfterClear() override
    {
        for (FareDisplay *d : m_displays)
            d->ResumeAfterClear();
    }
    void RouteSet(const RouteView &route) override
    {
        for (FareDisplay *d : m_displays)
            d->RouteSet(route);
    }
    void RowShown(const RouteView &route, qint16 row, bool lateNight) override
    {
        for (FareDisplay *d : m_displays)
            d->RowShown(route, row, lateNight);
    }
    void RouteCleared() override
    {
        for (FareDisplay *d : m_displays)
            d->RouteCleared();
    }
    void RunningStateShown(const RouteView &route, qint16 row, RunningState state) override
    {
        for (FareDisplay *d : m_displays)
            d->RunningStateShown(route, row, state);
    }

private:
    std::vector<FareDisplay *> m_displays;
};

} // namespace fare
