/*
 * Turns a field's template into the text printed on a ticket, and bounds how long that text can
 * get. expandTemplate() walks the template once, passing each name between braces to
 * placeholder(), which checks it against the field's kind and, when values are given, looks the
 * value up. Dates and times go through splitNumbers(), and text it cannot split is used as it
 * stands. templateMaxChars() makes a similar walk but only counts, so a brace or placeholder rule
 * changed in one must be changed in the other.
 */
#include "TicketTemplate.h"

#include <algorithm>
#include <array>
#include <limits>

#include "Numbers.h"

namespace ticket {
namespace {

using Kind = TicketElementKind;

struct DateParts
{
    int year = 0, month = 0, day = 0;
};
struct TimeParts
{
    int hour = 0, minute = 0, second = 0;
};

// Succeeds only for exactly three non-negative integers, so "1:2" and "1:2:3:4" both fail. Ranges
// are not tested: "25:61:10" splits into 25, 61 and 10.
std::optional<std::array<int, 3>> splitNumbers(const QString &text, QChar sep)
{
    const QStringList parts = text.split(sep);
    if (parts.size() != 3)
        return std::nullopt;
    std::array<int, 3> out{};
    for (int i = 0; i < 3; ++i) {
        auto v = parseInt(parts[i]);
        if (!v || *v < 0)
            return std::nullopt;
        out[i] = *v;
    }
    return out;
}

std::optional<DateParts> parseDate(const QString &text)
{
    // Dashes mean month-day-year and slashes year/month/day: "04-01-2024" and "2024/04/01" both
    // give year 2024, month 4, day 1.
    if (auto a = splitNumbers(text, u'-'))
        return DateParts{(*a)[2], (*a)[0], (*a)[1]};
    if (auto a = splitNumbers(text, u'/'))
        return DateParts{(*a)[0], (*a)[1], (*a)[2]};
    return std::nullopt;
}

std::optional<TimeParts> parseTime(const QString &text)
{
    if (auto a = splitNumbers(text, u':'))
        return TimeParts{(*a)[0], (*a)[1], (*a)[2]};
    return std::nullopt;
}

// Expands one placeholder's name for a field; nullopt for a name the field does not know.
// With values null only the name is checked.
std::optional<QString> placeholder(Kind kind, QStringView name, const TicketValues *values,
                                   const QStringList *companies)
{
    switch (kind) {
    case Kind::StopName:
        if (!name.isEmpty())
            return std::nullopt;
        return values ? values->stopName : QString();
    case Kind::CompanyName:
        if (!name.isEmpty())
            return std::nullopt;
        // An index outside the list, or no list at all, prints nothing; nullopt would mark the
        // template itself as malformed.
        if (values && companies && values->companyIndex >= 0 &&
            values->companyIndex < companies->size())
            return companies->at(values->companyIndex);
        return QString();
    case Kind::Route:
    case Kind::TicketNumber: {
        // The name is empty or one to six zeros, and its length becomes the width given to
        // padded(): {000} asks for 3, {} for 0.
        if (!name.isEmpty() && (name.size() > 6 || name.count(u'0') != name.size()))
            return std::nullopt;
        if (!values)
            return QString();
        const qint64 v = kind == Kind::Route ? values->route : values->ticketNumber;
        return padded(v, int(name.size()));
    }
    case Kind::Date: {
        // The case numbers in the switch below are positions in this array, so the two must be
        // reordered together; "d", at position 6, falls to the default.
        static const std::array<QStringView, 7> names{u"",  u"yyyy", u"yy", u"MM",
                                                      u"M", u"dd",   u"d"};
        const auto it = std::find(names.begin(), names.end(), name);
        if (it == names.end())
            return std::nullopt;
        if (!values)
            return QString();
        const auto d = parseDate(values->date);
        if (name.isEmpty() || !d)
            return values->date.left(limits::MaxValueChars);
        switch (it - names.begin()) {
        case 1:
            return padded(d->year, 4);
        case 2:
            return padded(d->year % 100, 2);
        case 3:
            return padded(d->month, 2);
        case 4:
            return QString::number(d->month);
        case 5:
            return padded(d->day, 2);
        default:
            return QString::number(d->day);
        }
    }
    case Kind::Time: {
        static const std::array<QStringView, 5> names{u"", u"hh", u"h", u"mm", u"ss"};
        const auto it = std::find(names.begin(), names.end(), name);
        if (it == names.end())
            return std::nullopt;
        if (!values)
            return QString();
        const auto t = parseTime(values->time);
        if (name.isEmpty() || !t)
            return values->time.left(limits::MaxValueChars);
        switch (it - names.begin()) {
        case 1:
            return padded(t->hour, 2);
        case 2:
            return QString::number(t->hour);
        case 3:
            return padded(t->minute, 2);
        default:
            return padded(t->second, 2);
        }
    }
    case Kind::Text:
    case Kind::Line:
    case Kind::Box:
    case Kind::Barcode:
        break;
    }
    // Lines, boxes and barcodes take no placeholders, so any name in them is refused.
    return std::nullopt;
}

} // namespace

std::optional<QString> expandTemplate(Kind kind, const QString &tmpl, const TicketValues *values,
                                      const QStringList *companies, qsizetype maxChars)
{
    const qsizetype limit = maxChars >= 0 ? maxChars : std::numeric_limits<qsizetype>::max();
    if (kind == Kind::Text)
        return tmpl.left(limit);
    // One unreadable date or time replaces the whole template, literal text included: "{hh}:{mm}"
    // with the value "noon" gives "noon", not "noon:noon", cut to the smaller of the two limits.
    if (values && (kind == Kind::Date || kind == Kind::Time)) {
        const bool readable = kind == Kind::Date ? parseDate(values->date).has_value()
                                                 : parseTime(values->time).has_value();
        if (!readable)
            return (kind == Kind::Date ? values->date : values->time)
                .left(std::min<qsizetype>(limit, limits::MaxValueChars));
    }
    QString out;
    for (qsizetype i = 0; i < tmpl.size(); ++i) {
        // Once full, only the rest of the template is checked.
        const bool full = values && out.size() >= limit;
        const QChar c = tmpl[i];
        // Doubled braces must be tested before single ones. In "{{{hh}}}" the first pair gives
        // "{", {hh} is expanded and the last pair gives "}", so hour 10 prints as "{10}".
        if (c == u'{' && i + 1 < tmpl.size() && tmpl[i + 1] == u'{') {
            if (!full)
                out += u'{';
            ++i;
        } else if (c == u'}' && i + 1 < tmpl.size() && tmpl[i + 1] == u'}') {
            if (!full)
                out += u'}';
            ++i;
        } else if (c == u'{') {
            const qsizetype close = tmpl.indexOf(u'}', i + 1);
            if (close < 0)
                return std::nullopt;
            // Null values make placeholder() check the name alone, so a bad name is still refused
            // when it follows a value that has filled the text.
            auto v = placeholder(kind, QStringView(tmpl).sliced(i + 1, close - i - 1),
                                 full ? nullptr : values, companies);
            if (!v)
                return std::nullopt;
            out += QStringView(*v).left(limit - out.size());
            i = close;
        } else if (c == u'}') {
            return std::nullopt;
        } else if (!full) {
            out += c;
        }
    }
    // With values given, the text already fits. The cut matters when they are null, because
    // literal characters are then added without regard to the limit.
    return out.left(limit);
}

qsizetype templateMaxChars(Kind kind, const QString &tmpl)
{
    if (kind == Kind::Text)
        return tmpl.size();
    qsizetype n = 0;
    for (qsizetype i = 0; i < tmpl.size(); ++i) {
        const QChar c = tmpl[i];
        if ((c == u'{' || c == u'}') && i + 1 < tmpl.size() && tmpl[i + 1] == c) {
            ++n;
            ++i;
        } else if (c == u'{') {
            const qsizetype close = tmpl.indexOf(u'}', i + 1);
            if (close < 0)
                return n;
            const qsizetype name = close - i - 1;
            switch (kind) {
            case Kind::StopName:
                // One stop name makes the whole length unbounded, so the rest of the template is
                // not counted.
                return -1;
            case Kind::CompanyName:
                // placeholder() returns the company name uncut, so this bound holds only while the
                // names in the list keep to MaxCompanyChars.
                n += limits::MaxCompanyChars;
                break;
            case Kind::Route: // a 32-bit number with its sign
                n += std::max<qsizetype>(11, name + 1);
                break;
            case Kind::TicketNumber:
                // {000} counts as 6 and {000000} as 7.
                n += std::max<qsizetype>(6, name + 1);
                break;
            default: // dates and times: parts of at most seven digits, or the value itself
                // Counted for each placeholder, so "{hh}:{mm}" comes to twice MaxValueChars plus
                // one: an upper bound, not the printed length.
                n += limits::MaxValueChars;
                break;
            }
            i = close;
        } else {
            ++n;
        }
    }
    // A date or time that cannot be read prints whole instead of the template.
    if (kind == Kind::Date || kind == Kind::Time)
        n = std::max<qsizetype>(n, limits::MaxValueChars);
    return n;
}

} // namespace ticket
