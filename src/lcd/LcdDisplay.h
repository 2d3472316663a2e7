#pragma once
// The LCD as the route operation's display: at a route set it copies the route and reads the
// route names file and the readings of the announcement file; at every stop shown it builds
// what the screen shows from the route (cells, IC fares, the next stops, the names in each
// language). The single-cell calls of the LED panel have no counterpart on this screen.

#include <array>
#include <functional>

#include <QMap>
#include <vector>

#include "LcdModel.h"
#include "fare/FareDisplay.h"
#include "fare/RouteNames.h"

namespace lcd {

class LcdPanel;
class StopRequest;

// Label of ticket-number cell n (1..72).
using TicketLabeler = std::function<QString(int n)>;

// The label the LED panel's numbering style gives cell n, written for the LCD: ASCII digits,
// no spacing inside a word; the plain number where the style gives none.
QString TicketLabel(qint16 style, int n, bool pad);

struct RouteNamesData
{
    std::vector<fare::routenames::Entry> names; // the route names file, when there is one
    std::vector<QString> readings;              // from the announcement file, per stop
    // The route number and destination in each language.
    std::array<QString, kLanguages> header;
};

// What the LCD shows beside the route itself.
struct ContentOptions
{
    bool childRow = false;
    SixNine sixNine = SixNine::Plain;
    bool shortForm = false;
    QMap<QString, QList<int>> routeLanguages; // by the number of the route's files
};

// What the screen shows for fare-table row `row` (1-based) of a route.
LcdContent BuildRowContent(const std::vector<StopRecord> &stops, qint16 sectionNo, int row,
                           bool lateNight, const RouteNamesData &names, const TicketLabeler &label,
                           const ContentOptions &options = {});

// The header "16 資料館前 行" in each language: the route number as entered without its
// leading zeros, and the destination's names (Kanji, Hiragana, English, Chinese, Korean).
std::array<QString, kLanguages> RouteHeader(const QString &routeText,
                                            const std::array<QString, kLanguages> &destination);
// The destination an announcement text names ("…資料館前行きです"): the word before 行き;
// empty when it names none.
QString DestinationInText(const QString &text);

// The names file and the announcement readings of a route, as far as they can be read.
RouteNamesData ReadRouteNames(const fare::RouteView &route);

class LcdDisplay final : public fare::FareDisplay
{
public:
    LcdDisplay(LcdPanel &panel, StopRequest &stop, TicketLabeler label);

    void SetFareCell(int, qint16) override {}
    void SetInfoCell(int, const QVariant &) override {}
    void LampTest() override;
    void SetStopName(const QString &name) override;
    void SetStopNameScroll(qint16, qint32) override {}
    void ClearAll() override;
    void ResumeAfterClear() override {}
    void RouteSet(const fare::RouteView &route) override;
    void RowShown(const fare::RouteView &route, qint16 row, bool lateNight) override;
    void RouteCleared() override;
    void RunningStateShown(const fare::RouteView &route, qint16 row,
                           fare::RunningState state) override;

    int currentRow() const { return m_row; }
    // The right pane shows this notice in place of the next stops when on.
    void setNotice(bool on, const QString &text);
    void setOptions(const ContentOptions &options);
    // Shows the current stop again: the labels or the stop lamp changed.
    void refresh();

private:
    void show(LcdContent content);
    void copyRoute(const fare::RouteView &route);

    LcdPanel &m_panel;
    StopRequest &m_stop;
    TicketLabeler m_label;
    std::vector<StopRecord> m_stops;
    qint16 m_section = 1;
    RouteNamesData m_names;
    int m_row = 0;
    bool m_lateNight = false;
    fare::RunningState m_state = fare::RunningState::Next;
    ContentOptions m_options;
    QString m_routeFile;
    LcdContent m_rowContent;
    LcdContent m_shown;
    bool m_showNotice = false;
    // From a route set until its first stop is shown: the LED panel lights every cell, this
    // screen shows nothing of the route before.
    bool m_lampTest = false;
    QString m_notice;
};

} // namespace lcd
