#include "LcdDisplay.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

#include "LcdLog.h"
#include "LcdPanel.h"
#include "StopNames.h"
#include "StopRequest.h"
#include "codec/FileNames.h"
#include "codec/Ruby.h"
#include "codec/SafeFile.h"
#include "fare/DispData.h"
#include "fare/TicketStart.h"
#include "panel/TicketNumbering.h"

namespace lcd {
namespace {

qint16 fare(qint16 value, bool lateNight)
{
    return lateNight ? fare::LateNightFare(value) : value;
}

} // namespace

QString TicketLabel(qint16 style, int n, bool pad)
{
    QString text = panel::SeirikenNumText(style, n, pad);
    if (style < 0)
        text = pad ? QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')) : QString::number(n);
    QString out;
    for (const QChar c : text) {
        if (c.unicode() >= 0xFF10 && c.unicode() <= 0xFF19)
            out += QChar(c.unicode() - 0xFF10 + u'0');
        else if (!c.isSpace())
            out += c;
    }
    return out;
}

std::array<QString, kLanguages> RouteHeader(const QString &routeText,
                                            const std::array<QString, kLanguages> &destination)
{
    std::array<QString, kLanguages> h;
    QString number = routeText.trimmed();
    while (number.size() > 1 && number.startsWith(u'0'))
        number.remove(0, 1);
    const QString dest = destination[0];
    if (dest.isEmpty())
        return h;
    const auto join = [&number](const QString &text) {
        return number.isEmpty() ? text : number + u' ' + text;
    };
    const auto of = [&](Language l) { return destination[size_t(l)]; };
    h[0] = join(dest + QStringLiteral(" 行"));
    h[1] = of(Language::Hiragana).isEmpty()
               ? h[0]
               : join(of(Language::Hiragana) + QStringLiteral(" ゆき"));
    h[2] = of(Language::English).isEmpty() ? QString()
                                           : join(QStringLiteral("for ") + of(Language::English));
    h[3] = of(Language::Chinese).isEmpty()
               ? QString()
               : (number.isEmpty() ? QString() : number + QStringLiteral("路 ")) +
                     QStringLiteral("开往 ") + of(Language::Chinese);
    h[4] = of(Language::Korean).isEmpty()
               ? QString()
               : (number.isEmpty() ? QString() : number + QStringLiteral("번 ")) +
                     of(Language::Korean) + QStringLiteral(" 행");
    return h;
}

QString DestinationInText(const QString &text)
{
    const QString shown = codec::ruby::Shown(text);
    static const QRegularExpression kBound(QStringLiteral("([^\\s　、。,，]+?)\\s*(?:行き|ゆき)"));
    const QRegularExpressionMatch m = kBound.match(shown);
    if (!m.hasMatch())
        return {};
    QString word = m.captured(1);
    // "16系統資料館前行き": the route number is not part of the place.
    const qsizetype route = word.lastIndexOf(QStringLiteral("系統"));
    if (route >= 0)
        word = word.mid(route + 2);
    return word;
}

LcdContent BuildRowContent(const std::vector<StopRecord> &stops, qint16 sectionNo, int row,
                           bool lateNight, const RouteNamesData &names, const TicketLabeler &label,
                           const ContentOptions &options)
{
    LcdContent c;
    if (row < 1 || row > int(stops.size()))
        return c;
    const StopRecord &stop = stops[size_t(row - 1)];
    std::vector<QString> readings = names.readings;
    c.names = PaneTexts(stop.name, size_t(row - 1), names.names, readings);
    c.terminal = row == int(stops.size()) && stops.size() > 1;

    // As many cells as the route has ticket numbers.
    int count = 0;
    for (const StopRecord &s : stops) {
        count = std::max<int>(count, s.ticketNumber);
        for (int i = 0; i < 72; ++i)
            c.icRow = c.icRow || s.values[size_t(72 + i)] > 0;
    }
    if (count <= 0)
        count = int(stops.size());
    count = std::clamp(count, 1, 72);
    const int first = fare::FirstFareCell(stops, sectionNo);
    c.childRow = options.childRow;
    for (int n = 1; n <= count; ++n) {
        FareCell cell;
        std::tie(cell.label, cell.underlined) =
            ApplySixNine(label ? label(n) : QString::number(n), options.sixNine);
        if (n >= first) {
            cell.cash = fare(stop.values[size_t(n - 1)], lateNight);
            cell.ic = fare(stop.values[size_t(72 + n - 1)], lateNight);
            cell.childCash = ChildCashFare(cell.cash);
            cell.childIc = ChildIcFare(cell.ic);
        }
        c.cells.append(cell);
    }

    // A flat-fare route: every fare of the table the same.
    qint16 flatCash = 0, flatIc = 0;
    bool flat = stops.size() > 1;
    for (const StopRecord &s : stops) {
        for (int n = 0; n < count && flat; ++n) {
            const qint16 cash = s.values[size_t(n)], ic = s.values[size_t(72 + n)];
            if (cash > 0) {
                flat = flatCash == 0 || cash == flatCash;
                flatCash = cash;
            }
            if (ic > 0 && flat) {
                flat = flatIc == 0 || ic == flatIc;
                flatIc = ic;
            }
        }
    }
    if (flat && flatCash > 0) {
        c.flat = true;
        c.flatCash = fare(flatCash, lateNight);
        c.flatIc = fare(flatIc, lateNight);
    }
    c.header = names.header;

    // This stop and the two after it, with the fare from the first ticket shown.
    const int ticket = std::min(first, 72);
    for (int r = row; r <= std::min<int>(row + 2, int(stops.size())); ++r) {
        const StopRecord &s = stops[size_t(r - 1)];
        c.nextStops.append({codec::ruby::Shown(s.name),
                            fare(s.values[size_t(ticket - 1)], lateNight),
                            fare(s.values[size_t(72 + ticket - 1)], lateNight)});
    }
    return c;
}

RouteNamesData ReadRouteNames(const fare::RouteView &route)
{
    RouteNamesData d;
    if (route.routeFileName.isEmpty())
        return d;
    QString destination;
    const QString namesPath =
        fare::routenames::FilePath(route.announcementFolder, route.routeFileName);
    if (QFileInfo(namesPath).isFile()) {
        auto read = fare::routenames::Read(namesPath);
        if (auto *entries = std::get_if<std::vector<fare::routenames::Entry>>(&read)) {
            d.names = std::move(*entries);
        } else {
            // The display goes on with the stop names alone; the reason is kept in the log.
            fare::routenames::Error e = std::get<fare::routenames::Error>(read);
            if (e.file.isEmpty())
                e.file = namesPath;
            qCWarning(lcLcd).noquote() << "route names not read:" << e.text();
        }
    }
    // Read as the tape reads it: a FIFO or a device in the file's place gives no readings
    // instead of a wait or a read without end.
    constexpr qint64 kMaxTapeBytes = 16 * 1024 * 1024;
    const auto tape = codec::ReadRegularFile(
        codec::FindFileIgnoringCase(codec::JoinFolder(
            route.announcementFolder, route.routeFileName + QStringLiteral("tp.csv"))),
        kMaxTapeBytes);
    if (const auto *bytes = std::get_if<QByteArray>(&tape)) {
        std::vector<QString> names;
        for (const StopRecord &s : route.stops)
            names.push_back(codec::ruby::Shown(s.name));
        // Read by the tape's own reader: what the LCD shows is what the tape speaks.
        const auto entries = mdlM_Tape::ParseAnnouncementFile(*bytes).entries;
        d.readings = ReadingsFromAnnouncements(entries, names);
        // The first entry names the destination where it says …行き.
        if (!entries.empty())
            destination = DestinationInText(entries.front().AnnounceText);
    }
    if (destination.isEmpty() && !route.stops.empty())
        destination = codec::ruby::Shown(route.stops.back().name);
    // The destination's names in the other languages, where it is one of the route's stops.
    std::array<QString, kLanguages> dest{};
    dest[0] = destination;
    for (size_t i = route.stops.size(); i-- > 0;) {
        if (codec::ruby::Shown(route.stops[i].name) == destination) {
            dest = PaneTexts(route.stops[i].name, i, d.names, d.readings);
            break;
        }
    }
    d.header = RouteHeader(route.routeText, dest);
    return d;
}

LcdDisplay::LcdDisplay(LcdPanel &panel, StopRequest &stop, TicketLabeler label)
    : m_panel(panel)
    , m_stop(stop)
    , m_label(std::move(label))
{}

void LcdDisplay::show(LcdContent content)
{
    content.stopRequested = m_stop.lit();
    content.shortForm = m_options.shortForm;
    content.languageOrder = m_options.routeLanguages.value(m_routeFile);
    content.showNotice = m_showNotice;
    content.notice = m_notice;
    m_shown = content;
    m_panel.setContent(content);
}

void LcdDisplay::LampTest()
{
    m_lampTest = true;
    show(LcdContent{});
}

void LcdDisplay::SetStopName(const QString &name)
{
    // 系統設定 belongs to the LED panel's lamp test; here the screen stays blank until the
    // stop is shown whole.
    if (m_lampTest)
        return;
    LcdContent c = m_shown;
    if (!m_rowContent.names[0].isEmpty() && name == m_rowContent.names[0]) {
        // The same stop drawn again (the options dialog does so): every language comes back.
        c.names = m_rowContent.names;
        c.terminal = m_rowContent.terminal;
    } else {
        c.names = {};
        c.names[0] = codec::ruby::Shown(name);
        c.terminal = false;
        c.state = fare::RunningState::Next;
    }
    show(c);
}

void LcdDisplay::ClearAll()
{
    m_stop.clear();
    show(LcdContent{});
}

void LcdDisplay::copyRoute(const fare::RouteView &route)
{
    m_stops.assign(route.stops.begin(), route.stops.end());
    m_section = route.sectionNo;
    m_names = ReadRouteNames(route);
    m_routeFile = route.routeFileName;
    m_row = 0;
    m_rowContent = {};
    m_stop.clear();
}

void LcdDisplay::RouteSet(const fare::RouteView &route)
{
    copyRoute(route);
    // The route before leaves the screen at once, with its fares and next stops.
    LampTest();
}

void LcdDisplay::RowShown(const fare::RouteView &route, qint16 row, bool lateNight)
{
    if (m_stops.size() != route.stops.size() || m_section != route.sectionNo)
        copyRoute(route);
    m_lampTest = false;
    m_row = row;
    m_lateNight = lateNight;
    // A stop shown by hand (データ送り) is the next stop: 次は.
    m_state = fare::RunningState::Next;
    m_stop.rowShown(row);
    m_rowContent = BuildRowContent(m_stops, m_section, row, lateNight, m_names, m_label, m_options);
    show(m_rowContent);
    // The stop after, or the one before on the way back, is most likely shown next.
    QList<LcdContent> next;
    for (const int r : {row + 1, row - 1}) {
        if (r < 1 || r > int(m_stops.size()))
            continue;
        LcdContent c;
        c.names =
            PaneTexts(m_stops[size_t(r - 1)].name, size_t(r - 1), m_names.names, m_names.readings);
        c.shortForm = m_options.shortForm;
        c.languageOrder = m_options.routeLanguages.value(m_routeFile);
        next.append(c);
    }
    m_panel.expectNext(next);
}

void LcdDisplay::RunningStateShown(const fare::RouteView &route, qint16 row,
                                   fare::RunningState state)
{
    if (row < 1 || size_t(row) > route.stops.size())
        return;
    // A state always belongs to the stop shown; one for another stop shows that stop first.
    if (row != m_row || m_stops.size() != route.stops.size())
        RowShown(route, row, m_lateNight);
    if (m_row <= 0)
        return;
    m_state = state;
    m_rowContent.state = state;
    LcdContent c = m_shown;
    c.state = state;
    show(c);
}

void LcdDisplay::RouteCleared()
{
    m_lampTest = false;
    m_row = 0;
    m_rowContent = {};
    m_stop.clear();
}

void LcdDisplay::setNotice(bool on, const QString &text)
{
    if (on == m_showNotice && text == m_notice)
        return;
    m_showNotice = on;
    m_notice = text;
    show(m_shown);
}

void LcdDisplay::setOptions(const ContentOptions &options)
{
    m_options = options;
}

void LcdDisplay::refresh()
{
    if (m_row > 0) {
        m_rowContent =
            BuildRowContent(m_stops, m_section, m_row, m_lateNight, m_names, m_label, m_options);
        LcdContent c = m_rowContent;
        c.names = m_shown.names; // a name set since (系統設定) stays
        c.terminal = m_shown.terminal;
        c.state = m_shown.state;
        show(c);
    } else {
        show(m_shown);
    }
}

} // namespace lcd
