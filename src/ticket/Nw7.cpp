/*
 * Turns a route and a ticket number into the bar and space widths of an NW-7 code.
 * ticketBarcodeData() builds the characters and nw7Elements() expands them into widths, while
 * barcodeDigits() and barcodeWidth() work out the size from the plug-in's limits alone. Both sides
 * must pad to the same digit counts, or the width checked at reading differs from the one drawn.
 */
#include "Nw7.h"

#include <algorithm>
#include <array>

#include "Numbers.h"

namespace ticket {
namespace {

// NW-7 characters as seven elements (bar, space, bar, space, bar, space, bar), 1 = wide.
struct Nw7Char
{
    char ch;
    const char *pattern;
};
// barcodeWidth() counts on two wide elements in each digit and three in A.
constexpr std::array<Nw7Char, 20> kNw7{{
    {'0', "0000011"}, {'1', "0000110"}, {'2', "0001001"}, {'3', "1100000"}, {'4', "0010010"},
    {'5', "1000010"}, {'6', "0100001"}, {'7', "0100100"}, {'8', "0110000"}, {'9', "1001000"},
    {'-', "0001100"}, {'$', "0011000"}, {':', "1000101"}, {'/', "1010001"}, {'.', "1010100"},
    {'+', "0010101"}, {'A', "0011010"}, {'B', "0101001"}, {'C', "0001011"}, {'D', "0001110"},
}};

const char *nw7Pattern(QChar c)
{
    for (const Nw7Char &e : kNw7)
        if (QLatin1Char(e.ch) == c)
            return e.pattern;
    return nullptr;
}

} // namespace

int barcodeDigits(const TicketPlugin &p)
{
    return digitCount(std::max(p.maxRoute, 1)) +
           (p.routeMethod == BarcodeRouteMethod::RouteAndDirection ? 1 : 0) +
           digitCount(std::max(p.stopLast, 1));
}

int barcodeWidth(const TicketPlugin &p, int narrow, int wide)
{
    const int digits = barcodeDigits(p);
    // Six digits with narrow 1 and wide 3 take 6 * 11 + 2 * 13 + 7 = 99 pixels.
    return digits * (5 * narrow + 2 * wide) + 2 * (4 * narrow + 3 * wide) + (digits + 1) * narrow;
}

QString ticketBarcodeData(const TicketPlugin &p, qint32 route, qint16 ticketNumber)
{
    if (ticketNumber < p.stopFirst || ticketNumber > p.stopLast)
        return {};
    const int routeDigits = digitCount(std::max(p.maxRoute, 1));
    QString data = QStringLiteral("A");
    if (p.routeMethod == BarcodeRouteMethod::Serial) {
        if (route < 1 || route > p.maxRoute)
            return {};
        data += padded(route, routeDigits);
    } else {
        // The keyed number ends in the direction digit: 450 is route 45 outbound.
        if (route < 10 || route / 10 > p.maxRoute)
            return {};
        // With maxRoute 999 and stopLast 99, route 450 and ticket 7 give A045007A.
        data += padded(route / 10, routeDigits) + QString::number(route % 10);
    }
    data += padded(ticketNumber, digitCount(std::max(p.stopLast, 1)));
    data += u'A';
    return data;
}

std::vector<int> nw7Elements(const QString &data, int narrow, int wide)
{
    std::vector<int> out;
    for (qsizetype i = 0; i < data.size(); ++i) {
        const char *pattern = nw7Pattern(data[i]);
        if (!pattern)
            return {};
        // Seven elements and a gap make eight per character, so bars sit at even indices, which
        // drawTicket() relies on.
        if (i > 0)
            out.push_back(narrow);
        for (int k = 0; k < 7; ++k)
            out.push_back(pattern[k] == '1' ? wide : narrow);
    }
    return out;
}

} // namespace ticket
