/*
 * Turns the text of a ticket plug-in into a list of elements and paints tickets from that list.
 * loadTicketPlugin reads the bytes, parseTicketPlugin settles their encoding, and Parser goes
 * through the lines, stopping at the first error and noting its line. drawTicket then paints the
 * elements in file order, filling in the values of one ticket. Drawing does not check positions or
 * bar code widths again: it depends on the parser having refused what does not fit.
 */
#include "TicketPluginFormat.h"

#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <optional>

#include "codec/Cp932.h"

namespace reslib {
namespace lim = ticketlimits;

bool TicketPlugin::has(TicketElementKind kind) const
{
    return count(kind) > 0;
}

int TicketPlugin::count(TicketElementKind kind) const
{
    return int(std::count_if(elements.begin(), elements.end(),
                             [kind](const TicketElement &e) { return e.kind == kind; }));
}

namespace {

using Kind = TicketElementKind;

// A name that may follow the keyword "field", and the template used when the line gives no text
// attribute.
struct FieldName
{
    const char *name;
    Kind kind;
    const char *defaultTemplate;
};

constexpr std::array<FieldName, 6> kFields{{
    {"stop", Kind::StopName, "{}"},
    {"date", Kind::Date, "{}"},
    {"time", Kind::Time, "{hh}:{mm}"},
    {"route", Kind::Route, "{}"},
    {"ticket", Kind::TicketNumber, "{}"},
    {"company", Kind::CompanyName, "{}"},
}};

struct NamedColor
{
    const char *name;
    QRgb rgb;
};

constexpr std::array<NamedColor, 6> kColors{{
    {"black", 0xFF000000},
    {"white", 0xFFFFFFFF},
    {"red", 0xFFD00000},
    {"blue", 0xFF0030C0},
    {"green", 0xFF008000},
    {"gray", 0xFF808080},
}};

// Strict decimal: optional minus sign and at most seven digits, so nothing overflows.
std::optional<int> parseInt(QStringView s)
{
    bool negative = false;
    if (s.startsWith(u'-')) {
        negative = true;
        s = s.mid(1);
    }
    // The sign is already cut off here, so a lone "-" is refused as empty and the seven digits are
    // counted without it.
    if (s.isEmpty() || s.size() > 7)
        return std::nullopt;
    int v = 0;
    for (QChar c : s) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        v = v * 10 + (c.unicode() - u'0');
    }
    return negative ? -v : v;
}

// Counts decimal digits by dividing: 450, 45, 4 gives 3. Zero still counts as one digit.
int digitCount(int v)
{
    int n = 1;
    while (v >= 10) {
        v /= 10;
        ++n;
    }
    return n;
}

// The sign stands outside the width, so -5 at width 3 gives "-005". A number longer than the width
// is not cut.
QString padded(qint64 v, int width)
{
    QString s = QString::number(v < 0 ? -v : v).rightJustified(width, u'0');
    return v < 0 ? QStringLiteral("-") + s : s;
}

// Placeholders in a field's template. `{{` and `}}` stand for literal braces.
struct DateParts
{
    int year = 0, month = 0, day = 0;
};
struct TimeParts
{
    int hour = 0, minute = 0, second = 0;
};

// Accepts exactly three non-negative numbers; an empty part, as in "12::30", fails in parseInt.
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

// The separator decides the order: dashes mean month, day, year and slashes mean year, month, day.
// "07-15-2024" and "2024/07/15" both give year 2024, month 7, day 15.
std::optional<DateParts> parseDate(const QString &text)
{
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
        // An index outside the company list expands to nothing instead of failing, so such a
        // ticket simply has no company name.
        if (values && companies && values->companyIndex >= 0 &&
            values->companyIndex < companies->size())
            return companies->at(values->companyIndex);
        return QString();
    case Kind::Route:
    case Kind::TicketNumber: {
        // The name is either empty or one to six zeros, and its length is the minimum width: route
        // 45 prints as "45" for {} and as "0045" for {0000}.
        if (!name.isEmpty() && (name.size() > 6 || name.count(u'0') != name.size()))
            return std::nullopt;
        if (!values)
            return QString();
        // Widened to 64 bits so that padded can negate even the smallest 32-bit route number.
        const qint64 v = kind == Kind::Route ? values->route : values->ticketNumber;
        return padded(v, int(name.size()));
    }
    case Kind::Date: {
        // The switch below works on positions in this array, so reordering the names means
        // renumbering its cases.
        static const std::array<QStringView, 7> names{u"",  u"yyyy", u"yy", u"MM",
                                                      u"M", u"dd",   u"d"};
        const auto it = std::find(names.begin(), names.end(), name);
        if (it == names.end())
            return std::nullopt;
        if (!values)
            return QString();
        const auto d = parseDate(values->date);
        if (name.isEmpty() || !d)
            return values->date;
        // Position 0, the empty name, has already returned the text as given, which leaves "d" for
        // the default case.
        switch (it - names.begin()) {
        case 1:
            return padded(d->year, 4);
        case 2:
            // Two-digit year: 2024 % 100 gives "24", and 2005 gives "05".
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
            return values->time;
        // Numbered by the array above, as for dates; the default case is "ss".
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
    // These kinds have no placeholders, so every name is refused.
    case Kind::Text:
    case Kind::Line:
    case Kind::Box:
    case Kind::Barcode:
        break;
    }
    return std::nullopt;
}

// Returns the expanded text, or nullopt when the template is malformed. A date or time that
// cannot be read prints as given, so a placeholder never shows a wrong number.
std::optional<QString> expandTemplate(Kind kind, const QString &tmpl, const TicketValues *values,
                                      const QStringList *companies)
{
    // Fixed text is printed as written, braces included.
    if (kind == Kind::Text)
        return tmpl;
    // The unreadable value replaces the whole template, not each placeholder. Otherwise a time of
    // "abc" in "{hh}:{mm}" would come out as "abc:abc".
    if (values && (kind == Kind::Date || kind == Kind::Time)) {
        const bool readable = kind == Kind::Date ? parseDate(values->date).has_value()
                                                 : parseTime(values->time).has_value();
        if (!readable)
            return kind == Kind::Date ? values->date : values->time;
    }
    QString out;
    for (qsizetype i = 0; i < tmpl.size(); ++i) {
        const QChar c = tmpl[i];
        // Doubled braces are tested before single ones, and the extra step skips the second brace.
        // With the stop name X, "{{{}}}" gives a literal "{", then X, then a literal "}", so
        // "{X}".
        if (c == u'{' && i + 1 < tmpl.size() && tmpl[i + 1] == u'{') {
            out += u'{';
            ++i;
        } else if (c == u'}' && i + 1 < tmpl.size() && tmpl[i + 1] == u'}') {
            out += u'}';
            ++i;
        } else if (c == u'{') {
            // The placeholder runs to the next closing brace; a template that ends before one is
            // malformed.
            const qsizetype close = tmpl.indexOf(u'}', i + 1);
            if (close < 0)
                return std::nullopt;
            auto v = placeholder(kind, QStringView(tmpl).sliced(i + 1, close - i - 1), values,
                                 companies);
            if (!v)
                return std::nullopt;
            out += *v;
            // Continues after the closing brace, and the inserted value is not scanned again, so
            // braces inside a stop name print as they are.
            i = close;
        } else if (c == u'}') {
            // A single closing brace with no opening one is malformed; a literal one has to be
            // doubled.
            return std::nullopt;
        } else {
            out += c;
        }
    }
    return out;
}

// NW-7 characters as seven elements (bar, space, bar, space, bar, space, bar), 1 = wide.
struct Nw7Char
{
    char ch;
    const char *pattern;
};
// The digits have two wide elements each and A to D have three. barcodeWidth counts on this, so a
// changed pattern has to keep those numbers.
constexpr std::array<Nw7Char, 20> kNw7{{
    {'0', "0000011"}, {'1', "0000110"}, {'2', "0001001"}, {'3', "1100000"}, {'4', "0010010"},
    {'5', "1000010"}, {'6', "0100001"}, {'7', "0100100"}, {'8', "0110000"}, {'9', "1001000"},
    {'-', "0001100"}, {'$', "0011000"}, {':', "1000101"}, {'/', "1010001"}, {'.', "1010100"},
    {'+', "0010101"}, {'A', "0011010"}, {'B', "0101001"}, {'C', "0001011"}, {'D', "0001110"},
}};

// Returns nullptr for a character the table lacks; lower-case letters are not matched.
const char *nw7Pattern(QChar c)
{
    for (const Nw7Char &e : kNw7)
        if (QLatin1Char(e.ch) == c)
            return e.pattern;
    return nullptr;
}

// Counts the digits between the start and stop characters, and has to agree with what
// ticketBarcodeData builds. With 120 routes, a direction digit and a last stop of 45 it is 3 + 1 +
// 2 = 6.
int barcodeDigits(const TicketPlugin &p)
{
    return digitCount(std::max(p.maxRoute, 1)) +
           (p.routeMethod == BarcodeRouteMethod::RouteAndDirection ? 1 : 0) +
           digitCount(std::max(p.stopLast, 1));
}

// Each digit takes five narrow and two wide elements, the start and stop characters four narrow
// and three wide each, and a narrow gap separates neighbours. Six digits at narrow 2 and wide 6
// need 6 * 22 + 2 * 26 + 7 * 2 = 198 pixels.
int barcodeWidth(const TicketPlugin &p, int narrow, int wide)
{
    const int digits = barcodeDigits(p);
    return digits * (5 * narrow + 2 * wide) + 2 * (4 * narrow + 3 * wide) + (digits + 1) * narrow;
}

// Reads one plug-in text, line by line, into a single result. The sub-parsers return false once an
// error is recorded, which ends the run. The result, the seen keywords and the line number are not
// reset, so an object serves for one run only.
class Parser
{
public:
    explicit Parser(const QString &text)
        : m_text(text)
    {}

    TicketPluginResult run(TicketEncoding encoding)
    {
        m_result.plugin.encoding = encoding;
        const QStringList lines = m_text.split(u'\n');
        for (qsizetype i = 0; i < lines.size(); ++i) {
            m_line = int(i + 1);
            QString line = lines[i];
            // Removed before the length check, so a file with CRLF line ends has the same limit as
            // one with LF.
            if (line.endsWith(u'\r'))
                line.chop(1);
            if (line.size() > lim::MaxLineChars)
                return fail(
                    QStringLiteral("line longer than %1 characters").arg(lim::MaxLineChars));
            if (!parseLine(line, i == 0))
                return m_result;
        }
        m_line = 0;
        finish();
        return m_result;
    }

private:
    // Keeps the first error and its line; a later one does not replace it.
    TicketPluginResult &fail(const QString &message)
    {
        if (m_result.error.isEmpty()) {
            m_result.error = message;
            m_result.errorLine = m_line;
        }
        return m_result;
    }

    // Lets a sub-parser record an error and return false in one statement.
    bool failed(const QString &message)
    {
        fail(message);
        return false;
    }

    bool parseLine(const QString &line, bool first)
    {
        const QString trimmed = line.trimmed();
        // The header must be the very first line, so not even a blank line or a comment may come
        // before it.
        if (first) {
            if (trimmed == QLatin1String("4SP 1"))
                return true;
            if (trimmed.startsWith(QLatin1String("4SP ")))
                return failed(QStringLiteral("unsupported format version"));
            return failed(QStringLiteral("first line is not \"4SP 1\""));
        }
        if (trimmed.isEmpty() || trimmed.startsWith(u'#'))
            return true;
        // Without a space the position is -1, and left(-1) gives the whole line. A bare keyword is
        // thus still recognised, with an empty rest.
        const qsizetype sp = indexOfSpace(trimmed);
        const QString keyword = trimmed.left(sp);
        const QString rest = sp < 0 ? QString() : trimmed.mid(sp + 1).trimmed();

        if (keyword == QLatin1String("remark"))
            return addRemark(rest);
        if (keyword == QLatin1String("company"))
            return addCompany(rest);
        if (keyword == QLatin1String("size"))
            return parseSize(rest);
        if (keyword == QLatin1String("routes"))
            return parseRoutes(rest);
        if (keyword == QLatin1String("route-method"))
            return parseRouteMethod(rest);
        if (keyword == QLatin1String("stops"))
            return parseStops(rest);
        if (keyword == QLatin1String("text"))
            return parseElement(Kind::Text, rest, nullptr);
        if (keyword == QLatin1String("line"))
            return parseElement(Kind::Line, rest, nullptr);
        if (keyword == QLatin1String("box"))
            return parseElement(Kind::Box, rest, nullptr);
        if (keyword == QLatin1String("barcode"))
            return parseElement(Kind::Barcode, rest, nullptr);
        // The word after "field" picks the element kind from kFields, and what follows it is read
        // as attributes.
        if (keyword == QLatin1String("field")) {
            const qsizetype fsp = indexOfSpace(rest);
            const QString name = rest.left(fsp);
            for (const FieldName &f : kFields)
                if (name == QLatin1String(f.name))
                    return parseElement(f.kind, fsp < 0 ? QString() : rest.mid(fsp + 1),
                                        f.defaultTemplate);
            return failed(QStringLiteral("unknown field \"%1\"").arg(name));
        }
        return failed(QStringLiteral("unknown keyword \"%1\"").arg(keyword));
    }

    static qsizetype indexOfSpace(const QString &s)
    {
        for (qsizetype i = 0; i < s.size(); ++i)
            if (s[i] == u' ' || s[i] == u'\t')
                return i;
        return -1;
    }

    // Tests and records in one step. The recorded names also tell finish which keywords the file
    // contained.
    bool once(const char *what)
    {
        if (m_seen.contains(QLatin1String(what)))
            return failed(QStringLiteral("\"%1\" given twice").arg(QLatin1String(what)));
        m_seen.append(QLatin1String(what));
        return true;
    }

    // Needs exactly count integers. simplified() turns tabs and runs of blanks into single spaces,
    // so "240   400" splits into two parts.
    std::optional<std::vector<int>> numbers(const QString &rest, int count)
    {
        const QStringList parts = rest.simplified().split(u' ', Qt::SkipEmptyParts);
        if (parts.size() != count)
            return std::nullopt;
        std::vector<int> out;
        for (const QString &p : parts) {
            auto v = parseInt(p);
            if (!v)
                return std::nullopt;
            out.push_back(*v);
        }
        return out;
    }

    // An empty remark is kept, since it stands for a blank line in the shown text.
    bool addRemark(const QString &rest)
    {
        if (m_result.plugin.remarks.size() >= lim::MaxRemarkLines)
            return failed(QStringLiteral("more than %1 remark lines").arg(lim::MaxRemarkLines));
        if (rest.size() > lim::MaxRemarkChars)
            return failed(
                QStringLiteral("remark longer than %1 characters").arg(lim::MaxRemarkChars));
        m_result.plugin.remarks.append(rest);
        return true;
    }

    // The order of these lines matters: a ticket's companyIndex counts them from 0.
    bool addCompany(const QString &rest)
    {
        if (rest.isEmpty())
            return failed(QStringLiteral("company without a name"));
        if (m_result.plugin.companies.size() >= lim::MaxCompanies)
            return failed(QStringLiteral("more than %1 companies").arg(lim::MaxCompanies));
        if (rest.size() > lim::MaxCompanyChars)
            return failed(
                QStringLiteral("company name longer than %1 characters").arg(lim::MaxCompanyChars));
        m_result.plugin.companies.append(rest);
        return true;
    }

    // The size has to be known before any element, because the elements' coordinates are checked
    // against it.
    bool parseSize(const QString &rest)
    {
        if (!once("size"))
            return false;
        auto v = numbers(rest, 2);
        if (!v)
            return failed(QStringLiteral("size needs a width and a height"));
        if ((*v)[0] < 1 || (*v)[1] < 1 || (*v)[0] > lim::MaxPreviewSide ||
            (*v)[1] > lim::MaxPreviewSide)
            return failed(QStringLiteral("size outside 1..%1").arg(lim::MaxPreviewSide));
        m_result.plugin.size = QSize((*v)[0], (*v)[1]);
        return true;
    }

    bool parseRoutes(const QString &rest)
    {
        if (!once("routes"))
            return false;
        auto v = numbers(rest, 1);
        if (!v || (*v)[0] < 1 || (*v)[0] > lim::MaxRoute)
            return failed(QStringLiteral("routes needs a number 1..%1").arg(lim::MaxRoute));
        m_result.plugin.maxRoute = (*v)[0];
        return true;
    }

    bool parseRouteMethod(const QString &rest)
    {
        if (!once("route-method"))
            return false;
        if (rest == QLatin1String("serial"))
            m_result.plugin.routeMethod = BarcodeRouteMethod::Serial;
        else if (rest == QLatin1String("route-direction"))
            m_result.plugin.routeMethod = BarcodeRouteMethod::RouteAndDirection;
        else
            return failed(QStringLiteral("route-method is serial or route-direction"));
        return true;
    }

    // First and last may be equal, and 0 is a valid stop, so "stops 0 0" is accepted.
    bool parseStops(const QString &rest)
    {
        if (!once("stops"))
            return false;
        auto v = numbers(rest, 2);
        if (!v || (*v)[0] < 0 || (*v)[0] > (*v)[1] || (*v)[1] > lim::MaxStop)
            return failed(QStringLiteral("stops needs first and last, 0..%1").arg(lim::MaxStop));
        m_result.plugin.stopFirst = (*v)[0];
        m_result.plugin.stopLast = (*v)[1];
        return true;
    }

    // One key, key=value or key="value" from an element line. hasValue tells a bare key from one
    // with an empty value, and used marks those some check has asked for.
    struct Attr
    {
        QString key;
        QString value;
        bool hasValue = false;
        bool used = false;
    };

    // Splits an element's attributes at blanks outside quotes. The input text="a \"b\"" bold gives
    // the key text with the value a "b", and the key bold without a value.
    bool tokenize(const QString &s, std::vector<Attr> &out)
    {
        qsizetype i = 0;
        const qsizetype n = s.size();
        while (true) {
            while (i < n && (s[i] == u' ' || s[i] == u'\t'))
                ++i;
            if (i >= n)
                return true;
            Attr a;
            while (i < n && s[i] != u'=' && s[i] != u' ' && s[i] != u'\t')
                a.key += s[i++];
            if (i < n && s[i] == u'=') {
                a.hasValue = true;
                ++i;
                if (i < n && s[i] == u'"') {
                    ++i;
                    bool closed = false;
                    while (i < n) {
                        const QChar c = s[i++];
                        if (c == u'"') {
                            closed = true;
                            break;
                        }
                        // A backslash escapes only a quote or another backslash. Before anything
                        // else it stays in the text, so \n remains two characters.
                        if (c == u'\\' && i < n && (s[i] == u'"' || s[i] == u'\\'))
                            a.value += s[i++];
                        else
                            a.value += c;
                    }
                    if (!closed)
                        return failed(QStringLiteral("unclosed quote"));
                    // A blank must follow the closing quote; otherwise text="a"bold would quietly
                    // be read as two attributes.
                    if (i < n && s[i] != u' ' && s[i] != u'\t')
                        return failed(QStringLiteral("text after a closing quote"));
                } else {
                    while (i < n && s[i] != u' ' && s[i] != u'\t')
                        a.value += s[i++];
                }
            }
            // Catches input such as "=5", where nothing stands before the equals sign.
            if (a.key.isEmpty())
                return failed(QStringLiteral("attribute without a name"));
            // Refused here because find returns only the first match, so a second value would be
            // lost.
            for (const Attr &b : out)
                if (b.key == a.key)
                    return failed(QStringLiteral("attribute \"%1\" given twice").arg(a.key));
            out.push_back(a);
        }
    }

    // Marks the attribute as used, which keeps parseElement from reporting it as unknown. The
    // pointer leads into attrs and holds only while that vector is not changed.
    Attr *find(std::vector<Attr> &attrs, const char *key)
    {
        for (Attr &a : attrs)
            if (a.key == QLatin1String(key)) {
                a.used = true;
                return &a;
            }
        return nullptr;
    }

    // An integer attribute in [lo, hi]; absent keeps *out unless required.
    bool intAttr(std::vector<Attr> &attrs, const char *key, int lo, int hi, int *out, bool required)
    {
        Attr *a = find(attrs, key);
        if (!a) {
            if (required)
                return failed(QStringLiteral("\"%1\" missing").arg(QLatin1String(key)));
            return true;
        }
        // A key without a value counts as a bad number, not as an absent attribute.
        auto v = a->hasValue ? parseInt(a->value) : std::nullopt;
        if (!v || *v < lo || *v > hi)
            return failed(QStringLiteral("\"%1\" must be a number %2..%3")
                              .arg(QLatin1String(key))
                              .arg(lo)
                              .arg(hi));
        *out = *v;
        return true;
    }

    // A flag is set by its bare name, as in "bold"; bold=1 is refused, and leaving it out keeps
    // *out.
    bool flagAttr(std::vector<Attr> &attrs, const char *key, bool *out)
    {
        Attr *a = find(attrs, key);
        if (!a)
            return true;
        if (a->hasValue)
            return failed(QStringLiteral("\"%1\" takes no value").arg(QLatin1String(key)));
        *out = true;
        return true;
    }

    // Takes a name from kColors, matched by case, or # with six hex digits. "#D00000" is therefore
    // the same colour as "red". An absent key keeps *out.
    bool colorAttr(std::vector<Attr> &attrs, const char *key, QColor *out)
    {
        Attr *a = find(attrs, key);
        if (!a)
            return true;
        for (const NamedColor &c : kColors)
            if (a->value == QLatin1String(c.name)) {
                *out = QColor::fromRgb(c.rgb);
                return true;
            }
        const QString &v = a->value;
        const bool hex =
            v.size() == 7 && v.startsWith(u'#') && std::all_of(v.begin() + 1, v.end(), [](QChar c) {
                return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') ||
                       (c >= u'A' && c <= u'F');
            });
        if (hex) {
            *out = QColor::fromRgb(0xFF000000u | v.mid(1).toUInt(nullptr, 16));
            return true;
        }
        return failed(QStringLiteral("\"%1\" is not a colour").arg(QLatin1String(key)));
    }

    // Reads one element line and appends it only after every check has passed. defaultTemplate is
    // null for everything but fields.
    bool parseElement(Kind kind, const QString &rest, const char *defaultTemplate)
    {
        TicketPlugin &plugin = m_result.plugin;
        if (!plugin.size.isValid())
            return failed(QStringLiteral("size must come before the elements"));
        if (int(plugin.elements.size()) >= lim::MaxElements)
            return failed(QStringLiteral("more than %1 elements").arg(lim::MaxElements));
        std::vector<Attr> attrs;
        if (!tokenize(rest, attrs))
            return false;
        TicketElement e;
        e.kind = kind;
        e.sourceLine = m_line;
        const int W = plugin.size.width();
        const int H = plugin.size.height();

        // Line ends may lie on the far edge, at W or H itself, while a box has to start at least
        // one pixel before it.
        if (kind == Kind::Line) {
            int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
            if (!intAttr(attrs, "x1", 0, W, &x1, true) || !intAttr(attrs, "y1", 0, H, &y1, true) ||
                !intAttr(attrs, "x2", 0, W, &x2, true) || !intAttr(attrs, "y2", 0, H, &y2, true))
                return false;
            e.line = QLine(x1, y1, x2, y2);
            if (!intAttr(attrs, "width", 1, lim::MaxLineWidth, &e.width, false))
                return false;
        } else {
            int x = 0, y = 0, w = 0, h = 0;
            // The order matters, since the limits of w and h come from the x and y just read. On a
            // ticket 240 wide, x=200 allows a w of at most 40, so the rectangle stays inside the
            // ticket.
            if (!intAttr(attrs, "x", 0, W - 1, &x, true) ||
                !intAttr(attrs, "y", 0, H - 1, &y, true) ||
                !intAttr(attrs, "w", 1, W - x, &w, true) ||
                !intAttr(attrs, "h", 1, H - y, &h, true))
                return false;
            e.rect = QRect(x, y, w, h);
        }

        if (kind == Kind::Line || kind == Kind::Box) {
            // Unlike a line, a box may have width 0, which means no outline.
            if (kind == Kind::Box &&
                !intAttr(attrs, "width", 0, lim::MaxLineWidth, &e.width, false))
                return false;
            if (!colorAttr(attrs, "color", &e.color) || !flagAttr(attrs, "dash", &e.dash))
                return false;
            if (kind == Kind::Box && !colorAttr(attrs, "fill", &e.fill))
                return false;
        } else if (kind == Kind::Barcode) {
            if (Attr *t = find(attrs, "type"); t && t->value != QLatin1String("nw7"))
                return failed(QStringLiteral("bar code type must be nw7"));
            if (!intAttr(attrs, "narrow", 1, lim::MaxModule, &e.narrow, false))
                return false;
            // Set first as the default, because intAttr leaves it alone when "wide" is absent. A
            // narrow of 2 gives 6, and an explicit wide may then be 4 to 6.
            e.wide = e.narrow * 3;
            if (!intAttr(attrs, "wide", 2 * e.narrow, 3 * e.narrow, &e.wide, false))
                return false;
            // The current element is not in the list yet, so reaching the limit already means one
            // too many.
            if (plugin.count(Kind::Barcode) >= lim::MaxBarcodes)
                return failed(QStringLiteral("more than %1 bar codes").arg(lim::MaxBarcodes));
        } else {
            if (Attr *a = find(attrs, "align")) {
                if (a->value == QLatin1String("left"))
                    e.align = Qt::AlignLeft;
                else if (a->value == QLatin1String("center"))
                    e.align = Qt::AlignHCenter;
                else if (a->value == QLatin1String("right"))
                    e.align = Qt::AlignRight;
                else
                    return failed(QStringLiteral("align is left, center or right"));
            } else {
                e.align = Qt::AlignLeft;
            }
            // Text is centred vertically unless the line says otherwise; horizontally the default
            // is left.
            Qt::Alignment v = Qt::AlignVCenter;
            if (Attr *a = find(attrs, "valign")) {
                if (a->value == QLatin1String("top"))
                    v = Qt::AlignTop;
                else if (a->value == QLatin1String("bottom"))
                    v = Qt::AlignBottom;
                else if (a->value != QLatin1String("center"))
                    return failed(QStringLiteral("valign is top, center or bottom"));
            }
            e.align |= v;
            if (Attr *a = find(attrs, "font")) {
                if (a->value.isEmpty() || a->value.size() > lim::MaxFontChars)
                    return failed(QStringLiteral("font name empty or too long"));
                e.font = a->value;
            }
            if (!intAttr(attrs, "size", lim::MinFontPixels, lim::MaxFontPixels, &e.size, false) ||
                !intAttr(attrs, "spacing", 0, lim::MaxSpacing, &e.spacing, false) ||
                !flagAttr(attrs, "bold", &e.bold) || !colorAttr(attrs, "color", &e.color))
                return false;
            Attr *t = find(attrs, "text");
            if (kind == Kind::Text && !t)
                return failed(QStringLiteral("text needs text=\"...\""));
            // Fixed text was refused above when it had no text attribute, so the default is used
            // for fields only, where it is not null.
            e.text = t ? t->value : QString::fromLatin1(defaultTemplate);
            if (e.text.size() > lim::MaxTextChars)
                return failed(
                    QStringLiteral("text longer than %1 characters").arg(lim::MaxTextChars));
            // A trial run without values checks the braces and the placeholder names now, so a bad
            // template is reported with its line instead of failing when a ticket is drawn.
            if (!expandTemplate(kind, e.text, nullptr, nullptr))
                return failed(QStringLiteral("unknown placeholder in \"%1\"").arg(e.text));
        }
        // What no check asked for is unknown to this kind of element. A "bold" on a box ends up
        // here, although it is valid for text.
        for (const Attr &a : attrs)
            if (!a.used)
                return failed(QStringLiteral("unknown attribute \"%1\"").arg(a.key));
        plugin.elements.push_back(e);
        return true;
    }

    // Checks that need the whole file: a bar code needs its ranges, and must fit its box.
    void finish()
    {
        const TicketPlugin &p = m_result.plugin;
        if (!p.size.isValid()) {
            fail(QStringLiteral("no size"));
            return;
        }
        for (const TicketElement &e : p.elements) {
            if (e.kind != Kind::Barcode)
                continue;
            // Errors in this loop are to name the bar code's own line.
            m_line = e.sourceLine;
            // Tested after the last line, so these keywords may also come after the bar code. For
            // stops and route-method their presence is what counts, since a range of 0 to 0 is
            // valid too.
            if (p.maxRoute < 1 || !m_seen.contains(QLatin1String("stops")) ||
                !m_seen.contains(QLatin1String("route-method"))) {
                fail(QStringLiteral("a bar code needs routes, route-method and stops"));
                return;
            }
            if (barcodeWidth(p, e.narrow, e.wide) > e.rect.width()) {
                fail(QStringLiteral("bar code wider than its box (%1 pixels)")
                         .arg(barcodeWidth(p, e.narrow, e.wide)));
                return;
            }
        }
    }

    // Only a reference: the text has to outlive the parser.
    const QString &m_text;
    TicketPluginResult m_result;
    QStringList m_seen;
    // Counted from 1; 0 while no single line is concerned.
    int m_line = 0;
};

int lineOf(const QString &text, qsizetype pos)
{
    return int(QStringView(text).left(pos).count(u'\n')) + 1;
}

// Lists families in order of preference for QFont::setFamilies, which falls back along the list.
// Three short names stand for fixed lists; any other name is tried first, with the gothic list
// behind it.
QStringList fontFamilies(const QString &font)
{
    const QString noto = QStringLiteral("Noto Sans CJK JP");
    if (font == QLatin1String("mincho"))
        return {QStringLiteral("ＭＳ 明朝"), QStringLiteral("IPAMincho"),
                QStringLiteral("Noto Serif CJK JP")};
    if (font == QLatin1String("pgothic"))
        return {QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("IPAPGothic"), noto};
    const QStringList gothic{QStringLiteral("ＭＳ ゴシック"), QStringLiteral("IPAGothic"), noto};
    if (font == QLatin1String("gothic"))
        return gothic;
    return QStringList{font} + gothic;
}

// Draws one line of text inside the element's box, clipped to it and narrowed when it is too wide.
// Text that fits keeps its natural width and follows the alignment.
void drawText(QPainter &p, const TicketElement &e, const QString &text)
{
    if (text.isEmpty())
        return;
    QFont f;
    f.setFamilies(fontFamilies(e.font));
    f.setPixelSize(e.size);
    f.setBold(e.bold);
    if (e.spacing > 0)
        f.setLetterSpacing(QFont::AbsoluteSpacing, e.spacing);
    const QFontMetrics fm(f);
    // The spacing after the last character is not part of the text's width.
    const int width = std::max(1, fm.horizontalAdvance(text) - e.spacing);
    const QRect r = e.rect;
    double x = r.left();
    double scale = 1.0;
    // Text 300 wide in a box of 200 is scaled to two thirds horizontally and starts at the left
    // edge. It then fills the box, so the horizontal alignment has no effect.
    if (width > r.width()) {
        scale = double(r.width()) / width; // condense a long name into its box
    } else if (e.align & Qt::AlignHCenter) {
        x += (r.width() - width) / 2.0;
    } else if (e.align & Qt::AlignRight) {
        x += r.width() - width;
    }
    // drawText places text by its baseline, so each case converts a box edge into one. Centred in
    // a box with top 10 and height 30, ascent 16 and descent 4 give 10 + 5 + 16 = 31.
    // QRect::bottom() is the last row inside the box, hence the + 1.
    double baseline;
    if (e.align & Qt::AlignTop)
        baseline = r.top() + fm.ascent();
    else if (e.align & Qt::AlignBottom)
        baseline = r.bottom() + 1 - fm.descent();
    else
        baseline = r.top() + (r.height() - fm.ascent() - fm.descent()) / 2.0 + fm.ascent();
    // Saved and restored so that the clip and the scaling do not carry over to the next element.
    p.save();
    p.setClipRect(r);
    p.setFont(f);
    p.setPen(e.color);
    // Moving before scaling makes the text's own start the fixed point; the other way round, x
    // would be scaled as well.
    p.translate(x, baseline);
    p.scale(scale, 1.0);
    p.drawText(QPointF(0, 0), text);
    p.restore();
}

// Flat caps end a line exactly at its end points, and miter joins keep the corners of a box
// square.
QPen linePen(const TicketElement &e)
{
    QPen pen(e.color, e.width, e.dash ? Qt::DashLine : Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    return pen;
}

} // namespace

// Checks the size and looks for NUL bytes, then decodes, then parses. On failure the result
// carries a message and, where one is known, a line.
TicketPluginResult parseTicketPlugin(QByteArrayView bytes)
{
    TicketPluginResult bad;
    if (bytes.size() > lim::MaxFileBytes) {
        bad.error = QStringLiteral("larger than %1 bytes").arg(lim::MaxFileBytes);
        return bad;
    }
    if (const qsizetype nul = bytes.indexOf('\0'); nul >= 0) {
        bad.error = QStringLiteral("NUL byte: not a text file");
        bad.errorLine = int(bytes.first(nul).count('\n')) + 1;
        return bad;
    }
    TicketEncoding encoding = TicketEncoding::Utf8;
    QString text;
    // With a byte order mark the text must be UTF-8. Without one UTF-8 is tried first and code
    // page 932 only when that fails, because plain ASCII reads the same in both.
    const bool bom = bytes.startsWith("\xEF\xBB\xBF");
    {
        // Stateless makes a character cut off at the end of the input an error, instead of being
        // held back for a next call.
        QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        text = utf8.decode(bom ? bytes.sliced(3) : bytes);
        if (utf8.hasError()) {
            if (bom) {
                bad.error = QStringLiteral("invalid UTF-8 after a byte order mark");
                bad.errorLine = lineOf(text, text.indexOf(QChar(QChar::ReplacementCharacter)));
                return bad;
            }
            encoding = TicketEncoding::Cp932;
            text = codec::fromCp932(bytes);
            // Code page 932 has no U+FFFD, so one here marks a byte that does not decode.
            if (const qsizetype bad932 = text.indexOf(QChar(QChar::ReplacementCharacter));
                bad932 >= 0) {
                bad.error = QStringLiteral("neither UTF-8 nor code page 932");
                bad.errorLine = lineOf(text, bad932);
                return bad;
            }
        }
    }
    // text lives to the end of this function, as the reference in Parser requires.
    return Parser(text).run(encoding);
}

// A folder, a missing file and an empty path all give the same error; a file that does not open
// gives Qt's own message. These errors carry no line number.
TicketPluginResult loadTicketPlugin(const QString &path)
{
    TicketPluginResult bad;
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile()) {
        bad.error = QStringLiteral("not a file");
        return bad;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        bad.error = file.errorString();
        return bad;
    }
    // Read one byte past the limit so an oversized file is seen without reading it all.
    const QByteArray bytes = file.read(lim::MaxFileBytes + 1);
    return parseTicketPlugin(bytes);
}

// The abilities follow from the elements present: one date field sets CanPrintDate to 1, and
// without any it is 0.
PluginInfo describeTicketPlugin(const TicketPlugin &p)
{
    PluginInfo info;
    info.PreviewWidth = p.size.width();
    info.PreviewHeight = p.size.height();
    info.CanPrintDate = p.has(Kind::Date) ? 1 : 0;
    info.CanPrintTime = p.has(Kind::Time) ? 1 : 0;
    info.CanPrintRoute = p.has(Kind::Route) ? 1 : 0;
    info.CanPrintStopName = p.has(Kind::StopName) ? 1 : 0;
    info.CanPrintBarcode = p.has(Kind::Barcode) ? 1 : 0;
    info.BarcodeCount = p.count(Kind::Barcode);
    info.MaxRouteNumber = p.maxRoute;
    info.BarcodeRouteMethod = int(p.routeMethod);
    info.StopRangeFirst = p.stopFirst;
    info.StopRangeLast = p.stopLast;
    info.CompanyCount = int(p.companies.size());
    return info;
}

// Builds the characters of the bar code, or an empty string when the route or ticket number is out
// of range. With 120 routes, a direction digit and a last stop of 45, the keyed route 450 and
// ticket 7 give A, 045, 0, 07, A, so "A045007A".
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
        data += padded(route / 10, routeDigits) + QString::number(route % 10);
    }
    data += padded(ticketNumber, digitCount(std::max(p.stopLast, 1)));
    data += u'A';
    return data;
}

// Returns bar and space widths in turn, beginning with a bar. Each character adds seven widths and
// each gap one, so n characters give 8n - 1, and every character starts at an even index.
std::vector<int> nw7Elements(const QString &data, int narrow, int wide)
{
    std::vector<int> out;
    for (qsizetype i = 0; i < data.size(); ++i) {
        const char *pattern = nw7Pattern(data[i]);
        // One character without a pattern empties the whole result, so a partial bar code is never
        // drawn.
        if (!pattern)
            return {};
        if (i > 0)
            out.push_back(narrow);
        for (int k = 0; k < 7; ++k)
            out.push_back(pattern[k] == '1' ? wide : narrow);
    }
    return out;
}

// Paints in file order, so later elements cover earlier ones. The image is not cleared first:
// whatever no element covers keeps its former content.
void drawTicket(const TicketPlugin &plugin, QImage &image, const TicketValues &values)
{
    if (image.isNull())
        return;
    QPainter p(&image);
    for (const TicketElement &e : plugin.elements) {
        switch (e.kind) {
        case Kind::Line:
            p.setRenderHint(QPainter::Antialiasing, false);
            p.setPen(linePen(e));
            p.drawLine(e.line);
            break;
        case Kind::Box:
            p.setRenderHint(QPainter::Antialiasing, false);
            if (e.fill.isValid())
                p.fillRect(e.rect, e.fill);
            // In Qt a pen of width 0 still draws a line one pixel wide, so a box without an
            // outline has to skip this.
            if (e.width > 0) {
                p.setPen(linePen(e));
                p.setBrush(Qt::NoBrush);
                // The pen runs along the middle of the path, so the path is drawn in by half the
                // width. A box 100 wide with a pen of 2 gets a path of 98, and its outline ends
                // exactly at the box edge.
                const double half = e.width / 2.0;
                p.drawRect(QRectF(e.rect).adjusted(half, half, -half, -half));
            }
            break;
        case Kind::Barcode: {
            const auto bars = nw7Elements(
                ticketBarcodeData(plugin, values.route, values.ticketNumber), e.narrow, e.wide);
            int total = 0;
            for (int w : bars)
                total += w;
            // Centres the bars: 198 pixels in a box of 240 start 21 pixels in. Without bar code
            // data the list is empty and nothing is drawn.
            int x = e.rect.left() + (e.rect.width() - total) / 2;
            for (size_t i = 0; i < bars.size(); ++i) {
                // Even positions are bars; the odd ones are spaces and only move x on.
                if (i % 2 == 0)
                    p.fillRect(QRect(x, e.rect.top(), bars[i], e.rect.height()), Qt::black);
                x += bars[i];
            }
            break;
        }
        case Kind::Text:
        case Kind::StopName:
        case Kind::Date:
        case Kind::Time:
        case Kind::Route:
        case Kind::TicketNumber:
        case Kind::CompanyName:
            // A template that does not expand is skipped, and the other elements are still drawn.
            if (auto text = expandTemplate(e.kind, e.text, &values, &plugin.companies))
                drawText(p, e, *text);
            break;
        }
    }
}

} // namespace reslib
