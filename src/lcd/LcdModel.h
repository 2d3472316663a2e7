#pragma once
// The LCD display style: a wide screen whose left part shows the next stop in large type over
// the fare grid (ticket numbers over cash and IC fares) and whose right part shows the stops
// after it or a notice. LcdModel holds what is shown and when the stop name changes language
// or moves; LcdPanel paints it and implements the route operation's display interface; the
// settings of the style live in an INI file of their own (LcdSettings). QtCore only here.

#include <QList>
#include <QString>
#include <QtGlobal>

#include <array>

#include "fare/FareDisplay.h"

namespace lcd {

enum class Language { Kanji, Hiragana, English, Chinese, Korean };
constexpr int kLanguages = 5;

enum class Theme { White, Black, Night };

// One cell of the fare grid: the ticket-number label and the fares shown (0 for none).
struct FareCell
{
    QString label;
    qint16 cash = 0;
    qint16 ic = 0;
    qint16 childCash = 0; // shown only with the child row
    qint16 childIc = 0;
    bool underlined = false; // 6 and 9 told apart by a line under the number

    bool operator==(const FareCell &) const = default;
};

// A stop of the right pane with its fares from the ticket taken at the first stop shown.
struct NextStop
{
    QString name;
    qint16 cash = 0;
    qint16 ic = 0;

    bool operator==(const NextStop &) const = default;
};

// When the stop name shows which language and how far it has moved. Languages without text or
// switched off are left out; each shown one stays for the interval, a name that does not fit
// for as long as it takes to hold, move to its end and hold again.
class PaneCycle
{
public:
    static constexpr int kHoldMs = 1000;
    static constexpr int kPixelsPerSecond = 40;
    // The text moves in steps of two pixels, twenty steps a second: half the repaints of
    // single pixels, at the same speed.
    static constexpr int kStepPixels = 2;

    struct Frame
    {
        int language = -1; // index of Language, -1 when nothing is shown
        int offset = 0;    // pixels the text has moved left

        bool operator==(const Frame &) const = default;
    };

    // widths: the width of each language's text in pixels, 0 for none. order, when given,
    // is the route's own set and order of languages in place of the switches.
    void set(const std::array<int, kLanguages> &widths, const std::array<bool, kLanguages> &on,
             int paneWidth, int intervalMs, const QList<int> &order = {});

    // What is shown ms after the stop was shown.
    Frame at(qint64 ms) const;
    // The first moment after ms at which at() differs, -1 when it never does.
    qint64 nextChange(qint64 ms) const;
    // The languages shown, in their order.
    const QList<int> &languages() const { return m_order; }

private:
    qint64 slotLength(int language) const;
    // Pixels moved local ms into a slot whose text travels t pixels, in whole steps.
    static int movedAt(qint64 local, int t);
    int travel(int language) const;

    std::array<int, kLanguages> m_widths{};
    QList<int> m_order;
    int m_paneWidth = 0;
    int m_intervalMs = 3000;
    qint64 m_period = 0;
};

// Everything the screen shows.
struct LcdContent
{
    // The name in each language; empty for none.
    std::array<QString, kLanguages> names;
    bool terminal = false; // the stop shown is the end of the route: 終点
    // Where the bus is: the label before the name says 次は, まもなく, ただいま or 終点.
    fare::RunningState state = fare::RunningState::Next;
    bool stopRequested = false;
    QList<FareCell> cells; // one per ticket number, up to 72
    bool icRow = false;    // the route has IC fares
    bool childRow = false; // child fares under the adult ones
    // Every fare of the route is the same: the grid gives way to the one fare and a clock.
    bool flat = false;
    qint16 flatCash = 0;
    qint16 flatIc = 0;
    // The route number and destination ("16 資料館前 行") in each language; empty for none.
    std::array<QString, kLanguages> header;
    // The route's own languages in their order (indices of Language); empty for the
    // settings' switches.
    QList<int> languageOrder;
    // English, Chinese and Korean say the label with the name ("Next: …") instead of in the
    // label box.
    bool shortForm = false;
    QList<NextStop> nextStops;
    bool showNotice = false;
    QString notice;

    bool operator==(const LcdContent &) const = default;
};

// The grid's rows: how many cells go in a row so that every cell keeps a readable width.
struct GridShape
{
    int columns = 0;
    int rows = 0;
};
GridShape ShapeGrid(int cells, int width, int minCellWidth);

// The child fare of an adult cash fare: half, rounded up to 10 yen, the usual rule (a feed
// has no field for child prices).
constexpr qint16 ChildCashFare(qint16 adult)
{
    return adult > 0 ? qint16((adult + 19) / 20 * 10) : qint16(0);
}
// The child IC fare: half the IC fare, any fraction of a yen dropped.
constexpr qint16 ChildIcFare(qint16 adult)
{
    return adult > 0 ? qint16(adult / 2) : qint16(0);
}

// The codes of the languages in the settings: ja, hira, en, zh, ko.
QString LanguageCode(int language);
// "ja,hira,en" to indices; unknown codes are left out, each language once.
QList<int> ParseLanguageCodes(const QString &text);

// How ticket numbers read on the LCD beside the panel's numbering style.
enum class TicketNumbering {
    FollowPanel,   // as the panel's numbering style
    NoTicketFirst, // the first cell 無券, the others 2, 3, ...
    FromZero,      // 0, 1, 2, ...
};
// 6 and 9 told apart, as the numbers are read from either side.
enum class SixNine {
    Plain,
    Underline, // a line under 6 and 9
    Kanji,     // 六 and 九 for 6 and 9
    SkipNine,  // no ticket 9: 8 is followed by 10
};
// The label of a ticket cell as the LCD writes it: text is what the numbering gives cell n;
// returns the text and whether it is underlined.
std::pair<QString, bool> ApplySixNine(const QString &text, SixNine rule);

} // namespace lcd
