/*
 * Reads a ticket plug-in and checks it against the limits before it can be drawn.
 * loadTicketPlugin() reads the file, parseTicketPlugin() settles the encoding, and Parser takes
 * the text line by line, each keyword going to a method that checks and stores its values. fail()
 * keeps the first fault as the error and gathers later ones, so reading goes on after a bad line.
 * The size has to precede the elements, whose coordinates are checked against it; finish() makes
 * the checks that need the whole file.
 */
#include "TicketReader.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <optional>

#include "DrawCost.h"
#include "Numbers.h"
#include "Nw7.h"
#include "TicketTemplate.h"
#include "codec/Cp932.h"

namespace ticket {
namespace {

using Kind = TicketElementKind;

struct FieldName
{
    const char *name;
    Kind kind;
    const char *defaultTemplate;
};

// Names that may follow the keyword "field". The template is used when the line has no text
// attribute; a time then shows hours and minutes only.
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

// One Parser reads one text: the seen keywords, the cost and the faults pile up in its members, so
// run() is for a single call. A method that returns false to report a fault has already recorded
// it, and its caller just passes the false on.
class Parser
{
public:
    explicit Parser(const QString &text)
        : m_text(text)
    {}

    TicketPluginResult run(TicketEncoding encoding)
    {
        m_result.plugin.encoding = encoding;
        // An empty text splits into one empty line, so it too is refused for its first line.
        const QStringList lines = m_text.split(u'\n');
        for (qsizetype i = 0; i < lines.size(); ++i) {
            m_line = int(i + 1);
            QString line = lines[i];
            // Lines may end in CR LF; the CR is taken off before the length is measured.
            if (line.endsWith(u'\r'))
                line.chop(1);
            if (line.size() > limits::MaxLineChars) {
                fail(QStringLiteral("line longer than %1 characters").arg(limits::MaxLineChars));
                continue;
            }
            // Without its first line a file is no plug-in at all; otherwise the reader goes
            // on, so that one check lists what there is to fix.
            if (!parseLine(line, i == 0) && i == 0)
                return m_result;
        }
        // Zero marks a fault that belongs to no line; finish() sets a line again for bar codes.
        m_line = 0;
        finish();
        return m_result;
    }

private:
    TicketPluginResult &fail(const QString &message)
    {
        // ok() rests on this error, and later faults must not replace the first.
        if (m_result.error.isEmpty()) {
            m_result.error = message;
            m_result.errorLine = m_line;
        }
        // One fault repeated line after line (elements before a size) is listed once.
        auto &faults = m_result.faults;
        // Only neighbours in the list are compared, so a message can return after a different one.
        // Past MaxFaults nothing is added, but error is set by then.
        if (faults.size() < size_t(limits::MaxFaults) &&
            (faults.empty() || faults.back().message != message))
            faults.push_back({m_line, message});
        return m_result;
    }

    bool failed(const QString &message)
    {
        fail(message);
        return false;
    }

    bool parseLine(const QString &line, bool first)
    {
        const QString trimmed = line.trimmed();
        if (first) {
            if (trimmed == QLatin1String("4SP 1"))
                return true;
            // Another version, such as "4SP 2", gets its own message instead of being taken for a
            // foreign file.
            if (trimmed.startsWith(QLatin1String("4SP ")))
                return failed(QStringLiteral("unsupported format version"));
            return failed(QStringLiteral("first line is not \"4SP 1\""));
        }
        // A # opens a comment only at the start of a line; elsewhere it may begin a colour such as
        // #ff8000.
        if (trimmed.isEmpty() || trimmed.startsWith(u'#'))
            return true;
        const qsizetype sp = indexOfSpace(trimmed);
        // Without a space sp is -1, and left(-1) gives the whole string, so a keyword standing
        // alone is still recognised.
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

    bool once(const char *what)
    {
        // The keyword is noted before its value is checked. So a second line is refused even if
        // the first was wrong, and finish() can tell a faulty size line from an absent one.
        if (m_seen.contains(QLatin1String(what)))
            return failed(QStringLiteral("\"%1\" given twice").arg(QLatin1String(what)));
        m_seen.append(QLatin1String(what));
        return true;
    }

    std::optional<std::vector<int>> numbers(const QString &rest, int count)
    {
        // simplified() turns tabs and runs of blanks into single spaces, so the split yields just
        // the numbers. Too many parts fail like too few.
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

    bool addRemark(const QString &rest)
    {
        if (m_result.plugin.remarks.size() >= limits::MaxRemarkLines)
            return failed(QStringLiteral("more than %1 remark lines").arg(limits::MaxRemarkLines));
        if (rest.size() > limits::MaxRemarkChars)
            return failed(
                QStringLiteral("remark longer than %1 characters").arg(limits::MaxRemarkChars));
        m_result.plugin.remarks.append(rest);
        return true;
    }

    bool addCompany(const QString &rest)
    {
        if (rest.isEmpty())
            return failed(QStringLiteral("company without a name"));
        if (m_result.plugin.companies.size() >= limits::MaxCompanies)
            return failed(QStringLiteral("more than %1 companies").arg(limits::MaxCompanies));
        if (rest.size() > limits::MaxCompanyChars)
            return failed(QStringLiteral("company name longer than %1 characters")
                              .arg(limits::MaxCompanyChars));
        m_result.plugin.companies.append(rest);
        return true;
    }

    bool parseSize(const QString &rest)
    {
        if (!once("size"))
            return false;
        auto v = numbers(rest, 2);
        if (!v)
            return failed(QStringLiteral("size needs a width and a height"));
        // A side of 0 is refused, which leaves the elements at least one pixel: x may run up to
        // width - 1.
        if ((*v)[0] < 1 || (*v)[1] < 1 || (*v)[0] > limits::MaxPreviewSide ||
            (*v)[1] > limits::MaxPreviewSide)
            return failed(QStringLiteral("size outside 1..%1").arg(limits::MaxPreviewSide));
        m_result.plugin.size = QSize((*v)[0], (*v)[1]);
        return true;
    }

    bool parseRoutes(const QString &rest)
    {
        if (!once("routes"))
            return false;
        auto v = numbers(rest, 1);
        // The lower bound of 1 lets finish() read a maxRoute of 0 as no valid routes line.
        if (!v || (*v)[0] < 1 || (*v)[0] > limits::MaxRoute)
            return failed(QStringLiteral("routes needs a number 1..%1").arg(limits::MaxRoute));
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

    bool parseStops(const QString &rest)
    {
        if (!once("stops"))
            return false;
        auto v = numbers(rest, 2);
        // Testing first against 0 and last against first keeps both from being negative. The upper
        // limit of 32767 is the largest ticket number a qint16 can hold.
        if (!v || (*v)[0] < 0 || (*v)[0] > (*v)[1] || (*v)[1] > limits::MaxStop)
            return failed(QStringLiteral("stops needs first and last, 0..%1").arg(limits::MaxStop));
        m_result.plugin.stopFirst = (*v)[0];
        m_result.plugin.stopLast = (*v)[1];
        return true;
    }

    // One "name" or "name=value" of an element line. hasValue tells bold from bold=, whose value
    // is empty; used is set by find(), so that leftovers can be reported.
    struct Attr
    {
        QString key;
        QString value;
        bool hasValue = false;
        bool used = false;
    };

    // Cuts a line into attributes such as bold, size=12 or text="a b". Each pass takes at least
    // one character, from the name or the equals sign, so the loop ends.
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
                // A quote counts as opening only directly after the equals sign, and blanks are
                // possible only in a value quoted this way.
                if (i < n && s[i] == u'"') {
                    ++i;
                    bool closed = false;
                    while (i < n) {
                        const QChar c = s[i++];
                        if (c == u'"') {
                            closed = true;
                            break;
                        }
                        // A backslash escapes just a quote or another backslash: "a\"b" gives a"b,
                        // while \n stays two characters.
                        if (c == u'\\' && i < n && (s[i] == u'"' || s[i] == u'\\'))
                            a.value += s[i++];
                        else
                            a.value += c;
                    }
                    if (!closed)
                        return failed(QStringLiteral("unclosed quote"));
                    // Otherwise text="a"b would be read as two attributes, text and b.
                    if (i < n && s[i] != u' ' && s[i] != u'\t')
                        return failed(QStringLiteral("text after a closing quote"));
                } else {
                    while (i < n && s[i] != u' ' && s[i] != u'\t')
                        a.value += s[i++];
                }
            }
            if (a.key.isEmpty())
                return failed(QStringLiteral("attribute without a name"));
            for (const Attr &b : out)
                if (b.key == a.key)
                    return failed(QStringLiteral("attribute \"%1\" given twice").arg(a.key));
            out.push_back(a);
        }
    }

    // Returns a pointer into attrs, which must not grow while the pointer is in use. Asking for an
    // attribute is what makes it known: parseElement() reports those nobody asked for as unknown.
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
        // A name without a value, and anything parseInt() rejects, such as +5 or 12px, end in the
        // same message as a number out of range.
        auto v = a->hasValue ? parseInt(a->value) : std::nullopt;
        if (!v || *v < lo || *v > hi)
            return failed(QStringLiteral("\"%1\" must be a number %2..%3")
                              .arg(QLatin1String(key))
                              .arg(lo)
                              .arg(hi));
        *out = *v;
        return true;
    }

    bool flagAttr(std::vector<Attr> &attrs, const char *key, bool *out)
    {
        Attr *a = find(attrs, key);
        if (!a)
            return true;
        // The bare name sets the flag; dash=1 and dash=0 are both refused.
        if (a->hasValue)
            return failed(QStringLiteral("\"%1\" takes no value").arg(QLatin1String(key)));
        *out = true;
        return true;
    }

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
        // Exactly # and six hex digits, so toUInt() has a valid number: #ff8000 gives 0xFFFF8000,
        // opaque.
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

    // Builds one element in steps: attributes, position, what its kind allows, leftovers, cost. It
    // is appended only at the end, so a fault on the way leaves no half-read element behind.
    // defaultTemplate is null except for fields; a text without text= is refused before the
    // template would be used.
    bool parseElement(Kind kind, const QString &rest, const char *defaultTemplate)
    {
        TicketPlugin &plugin = m_result.plugin;
        // A default QSize is -1 by -1 and so not valid until parseSize() has stored one.
        if (!plugin.size.isValid())
            return failed(QStringLiteral("size must come before the elements"));
        if (int(plugin.elements.size()) >= limits::MaxElements)
            return failed(QStringLiteral("more than %1 elements").arg(limits::MaxElements));
        std::vector<Attr> attrs;
        if (!tokenize(rest, attrs))
            return false;
        TicketElement e;
        e.kind = kind;
        e.sourceLine = m_line;
        const int W = plugin.size.width();
        const int H = plugin.size.height();

        if (kind == Kind::Line) {
            int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
            // A line may end on the far edge, 0 to W inclusive, whereas a rectangle starts at W -
            // 1 at most.
            if (!intAttr(attrs, "x1", 0, W, &x1, true) || !intAttr(attrs, "y1", 0, H, &y1, true) ||
                !intAttr(attrs, "x2", 0, W, &x2, true) || !intAttr(attrs, "y2", 0, H, &y2, true))
                return false;
            e.line = QLine(x1, y1, x2, y2);
            if (!intAttr(attrs, "width", 1, limits::MaxLineWidth, &e.width, false))
                return false;
        } else {
            int x = 0, y = 0, w = 0, h = 0;
            // The chain stops at the first fault, so x and y are in range when they bound w and h.
            // On a ticket 200 wide, x=150 allows w up to 50.
            if (!intAttr(attrs, "x", 0, W - 1, &x, true) ||
                !intAttr(attrs, "y", 0, H - 1, &y, true) ||
                !intAttr(attrs, "w", 1, W - x, &w, true) ||
                !intAttr(attrs, "h", 1, H - y, &h, true))
                return false;
            e.rect = QRect(x, y, w, h);
        }

        if (kind == Kind::Line || kind == Kind::Box) {
            if (kind == Kind::Box &&
                !intAttr(attrs, "width", 0, limits::MaxLineWidth, &e.width, false))
                return false;
            if (!colorAttr(attrs, "color", &e.color) || !flagAttr(attrs, "dash", &e.dash))
                return false;
            if (kind == Kind::Box && !colorAttr(attrs, "fill", &e.fill))
                return false;
        } else if (kind == Kind::Barcode) {
            // Leaving type out is accepted. find() has to ask for it all the same, or a given type
            // would count as unknown.
            if (Attr *t = find(attrs, "type"); t && t->value != QLatin1String("nw7"))
                return failed(QStringLiteral("bar code type must be nw7"));
            if (!intAttr(attrs, "narrow", 1, limits::MaxModule, &e.narrow, false))
                return false;
            // The default follows narrow, so it is set before wide is read: narrow=2 gives 6 and
            // allows 4 to 6.
            e.wide = e.narrow * 3;
            if (!intAttr(attrs, "wide", 2 * e.narrow, 3 * e.narrow, &e.wide, false))
                return false;
            // This element is not in the list yet, so a count of four refuses the fifth.
            if (plugin.count(Kind::Barcode) >= limits::MaxBarcodes)
                return failed(QStringLiteral("more than %1 bar codes").arg(limits::MaxBarcodes));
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
            Qt::Alignment v = Qt::AlignVCenter;
            if (Attr *a = find(attrs, "valign")) {
                if (a->value == QLatin1String("top"))
                    v = Qt::AlignTop;
                else if (a->value == QLatin1String("bottom"))
                    v = Qt::AlignBottom;
                else if (a->value != QLatin1String("center"))
                    return failed(QStringLiteral("valign is top, center or bottom"));
            }
            // Joined only here, because the branches for align assign e.align afresh, without a
            // vertical flag.
            e.align |= v;
            if (Attr *a = find(attrs, "font")) {
                if (a->value.isEmpty() || a->value.size() > limits::MaxFontChars)
                    return failed(QStringLiteral("font name empty or too long"));
                e.font = a->value;
            }
            if (!intAttr(attrs, "size", limits::MinFontPixels, limits::MaxFontPixels, &e.size,
                         false) ||
                !intAttr(attrs, "spacing", 0, limits::MaxSpacing, &e.spacing, false) ||
                !flagAttr(attrs, "bold", &e.bold) || !colorAttr(attrs, "color", &e.color))
                return false;
            Attr *t = find(attrs, "text");
            if (kind == Kind::Text && !t)
                return failed(QStringLiteral("text needs text=\"...\""));
            // An empty text="" counts as given; the default is for an absent attribute.
            e.text = t ? t->value : QString::fromLatin1(defaultTemplate);
            if (e.text.size() > limits::MaxTextChars)
                return failed(
                    QStringLiteral("text longer than %1 characters").arg(limits::MaxTextChars));
            // Without values this only tests the placeholders; drawTicket() expands the same
            // template again with the ticket's values.
            if (!expandTemplate(kind, e.text, nullptr, nullptr))
                return failed(QStringLiteral("unknown placeholder in \"%1\"").arg(e.text));
        }
        // This follows the branches above because a name counts as known only once one of them has
        // asked for it.
        for (const Attr &a : attrs)
            if (!a.used)
                return failed(QStringLiteral("unknown attribute \"%1\"").arg(a.key));
        // Counted after the checks, so position, size and text are within their limits and
        // glyphAllowance() does not divide by zero.
        plugin.drawCost += elementCost(e);
        // Past the budget once, every later element would be too; that is said once.
        if (plugin.drawCost > limits::MaxDrawCost && !m_overBudget) {
            m_overBudget = true;
            return failed(QStringLiteral("too much to draw: the elements up to here cost %1, "
                                         "a ticket may cost %2 (larger or longer texts cost "
                                         "the most)")
                              .arg(plugin.drawCost)
                              .arg(limits::MaxDrawCost));
        }
        // After the budget fault later elements are still appended and finish() checks their bar
        // codes; error is set, so the result stays refused.
        plugin.elements.push_back(e);
        return true;
    }

    // Checks that need the whole file: a bar code needs its ranges, and must fit its box.
    void finish()
    {
        const TicketPlugin &p = m_result.plugin;
        if (!p.size.isValid()) {
            if (!m_seen.contains(QLatin1String("size"))) // else its line said what is wrong
                fail(QStringLiteral("no size"));
            return;
        }
        for (const TicketElement &e : p.elements) {
            if (e.kind != Kind::Barcode)
                continue;
            // The fault is reported at the element's own line, though the whole file has been read
            // by now.
            m_line = e.sourceLine;
            // Stops 0 to 0 are valid, so the values cannot show whether the line was there; m_seen
            // does. The route method has a default and needs the same test.
            if (p.maxRoute < 1 || !m_seen.contains(QLatin1String("stops")) ||
                !m_seen.contains(QLatin1String("route-method"))) {
                fail(QStringLiteral("a bar code needs routes, route-method and stops"));
                continue;
            }
            // The width is the same for every ticket, so one test is enough. Six digits with
            // narrow 1 and wide 3 need 99 pixels, and w=98 is refused.
            if (barcodeWidth(p, e.narrow, e.wide) > e.rect.width())
                fail(QStringLiteral("bar code wider than its box (%1 pixels)")
                         .arg(barcodeWidth(p, e.narrow, e.wide)));
        }
    }

    // Held by reference: the text must outlive the Parser, as the local in parseTicketPlugin()
    // does.
    const QString &m_text;
    TicketPluginResult m_result;
    QStringList m_seen;
    int m_line = 0;
    bool m_overBudget = false;
};

int lineOf(const QString &text, qsizetype pos)
{
    return int(QStringView(text).left(pos).count(u'\n')) + 1;
}

} // namespace

// Tries UTF-8 first and code page 932 only when that fails, so a file of plain ASCII counts as
// UTF-8.
TicketPluginResult parseTicketPlugin(QByteArrayView bytes)
{
    TicketPluginResult bad;
    if (bytes.size() > limits::MaxFileBytes) {
        bad.error = QStringLiteral("larger than %1 bytes").arg(limits::MaxFileBytes);
        return bad;
    }
    // UTF-16 text with ASCII characters in it contains NUL bytes and ends here too, before any
    // decoding.
    if (const qsizetype nul = bytes.indexOf('\0'); nul >= 0) {
        bad.error = QStringLiteral("NUL byte: not a text file");
        bad.errorLine = int(bytes.first(nul).count('\n')) + 1;
        return bad;
    }
    TicketEncoding encoding = TicketEncoding::Utf8;
    QString text;
    const bool bom = bytes.startsWith("\xEF\xBB\xBF");
    {
        // Stateless makes a sequence cut off at the end of the bytes an error, instead of waiting
        // for more input.
        QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        text = utf8.decode(bom ? bytes.sliced(3) : bytes);
        if (utf8.hasError()) {
            // A byte order mark settles the encoding, so code page 932 is not tried.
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
    return Parser(text).run(encoding);
}

namespace {

QString withLine(int line, const QString &message)
{
    // The message is filled in last: it may quote the file, and a placeholder such as %1 in it
    // would otherwise take the next argument.
    return line > 0 ? QStringLiteral("line %1: %2").arg(line).arg(message) : message;
}

} // namespace

QString refusalReason(const TicketPluginResult &r)
{
    return r.ok() ? QString() : withLine(r.errorLine, r.error);
}

QStringList refusalReasons(const TicketPluginResult &r)
{
    if (r.ok())
        return {};
    // Faults found before the lines were read set only error, so that one is listed alone.
    if (r.faults.empty())
        return {refusalReason(r)};
    QStringList out;
    for (const TicketFault &f : r.faults)
        out << withLine(f.line, f.message);
    return out;
}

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
    const QByteArray bytes = file.read(limits::MaxFileBytes + 1);
    // A result of 65537 bytes is over the limit of 65536 and is refused by the size check there.
    return parseTicketPlugin(bytes);
}

} // namespace ticket
