#include "RouteBuild.h"

#include "RouteTimes.h"
#include "codec/Cp932.h"
#include "codec/FileNames.h"
#include "codec/Ruby.h"
#include "codec/SafeFile.h"
#include "fare/FareFile.h"

namespace gtfs {

namespace {

constexpr int kMaxFare = 32767;
constexpr int kMaxNameBytes = 65535;

// A text of the feed as a message quotes it: cut at 40 characters, so that a huge name makes
// no huge message.
QString quoted(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    return Quoted(std::string_view(utf8.constData(), size_t(utf8.size())));
}

QString stopLabel(const Stop &s)
{
    return QStringLiteral("停留所「%1」（stop_id %2）")
        .arg(quoted(s.name), Quoted(std::string_view(s.id.data(), s.id.size())));
}

// A text without line ends and other control characters: each becomes a blank, so that a
// field of the route's files stays one line.
QString withoutControls(const QString &text)
{
    QString out = text;
    for (QChar &c : out) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = u' ';
    }
    return out;
}

// The name as the fare file can hold it: every character code page 932 lacks becomes 〓,
// line ends and other control characters a blank. The ruby marks become their look-alikes
// (《》 〈〉, ｜ |): in a name they are the stop's own characters, and left as marks the
// announcement would take them for a reading of its own and say it twice.
QString holdableName(const Stop &s, QStringList &warnings)
{
    QString out;
    QStringList lost;
    bool rubyMarks = false;
    const QList<uint> points = s.name.toUcs4();
    for (uint cp : points) {
        const QString ch = QString::fromUcs4(reinterpret_cast<const char32_t *>(&cp), 1);
        if (cp < 0x20 || cp == 0x7F) {
            out += u' ';
        } else if (cp == 0x300A || cp == 0x300B || cp == 0xFF5C) {
            out += cp == 0x300A ? u'〈' : cp == 0x300B ? u'〉' : u'|';
            rubyMarks = true;
        } else if (!codec::canEncodeCp932(ch)) {
            out += QStringLiteral("〓");
            lost << ch;
        } else {
            out += ch;
        }
    }
    if (!lost.isEmpty())
        warnings << QStringLiteral("%1: 「%2」は Shift_JIS にない文字なので 〓 にしました。")
                        .arg(stopLabel(s), quoted(lost.join(QStringLiteral("」「"))));
    if (rubyMarks)
        warnings << QStringLiteral("%1: 《》｜は読みを付ける印なので、〈〉| にしました。")
                        .arg(stopLabel(s));
    return out;
}

// ヴ, ヵ and ヶ stay: their hiragana forms are not in code page 932.
QString toHiragana(const QString &kana)
{
    QString out = kana;
    for (QChar &c : out) {
        if (c.unicode() >= 0x30A1 && c.unicode() <= 0x30F3)
            c = QChar(char16_t(c.unicode() - 0x60));
    }
    return out;
}

// One line of the announcement file; the reader takes a quoted text with commas but no
// quote inside it.
QString announcementLine(QString text, const Stop &s, QStringList &warnings, int stepFlag = 1,
                         int soundFlag = 1)
{
    if (text.contains(u',')) {
        if (text.contains(u'"')) {
            text.replace(u'"', QStringLiteral("”"));
            warnings << QStringLiteral("%1: 放送文の \" は ” にしました。").arg(stopLabel(s));
        }
        text = u'"' + text + u'"';
    }
    return text + QStringLiteral(",%1,%2\r\n").arg(stepFlag).arg(soundFlag);
}

struct Value
{
    int cash = 0;
    int ic = -1;
    bool found = false; // given by the feed, not the value written for a missing fare
    // Tickets are grouped by what the records hold.
    bool operator==(const Value &o) const { return cash == o.cash && ic == o.ic; }
};

} // namespace

QString BuiltRoute::summary() const
{
    QString s = QStringLiteral("停留所 %1、整理券番号 %2").arg(records.size()).arg(ticketCount);
    if (staged)
        s += QStringLiteral("（運賃区間ごと）");
    if (!hasFares)
        s += QStringLiteral("、運賃なし");
    else if (minFare == maxFare)
        s += QStringLiteral("、均一 %1 円").arg(minFare);
    else
        s += QStringLiteral("、運賃 %1〜%2 円").arg(minFare).arg(maxFare);
    if (hasIcFares)
        s += QStringLiteral("、IC 運賃あり");
    const int announced = records.empty() ? 0 : int(records.size()) - 1;
    s += QStringLiteral("、読み %1/%2 停留所").arg(readingsUsed).arg(announced);
    if (missingPairs > 0)
        s += QStringLiteral("、運賃のない組 %1").arg(missingPairs);
    return s;
}

Result<BuiltRoute> BuildRoute(const Feed &feed, const Pattern &pattern, const BuildOptions &options)
{
    const int n = int(pattern.stops.size());
    // One stop has nothing to announce and no fare to show: the console would refuse it.
    if (n < 2)
        return Error{
            {},
            0,
            {},
            QStringLiteral("%1 は停留所が %2 つしかありません。系統には 2 つ以上要ります。")
                .arg(pattern.id)
                .arg(n)};
    if (n > DataIo::kTableRows)
        return Error{{},
                     0,
                     {},
                     QStringLiteral("%1 は停留所が %2 あり、%3 を超えます。")
                         .arg(pattern.id)
                         .arg(n)
                         .arg(DataIo::kTableRows)};
    const auto stopAt = [&](int i) -> const Stop & {
        return feed.stops[size_t(pattern.stops[size_t(i)])];
    };

    // Every pair's fare, a before b.
    BuiltRoute out;
    std::vector<Value> values(size_t(n) * size_t(n));
    const auto at = [&](int a, int b) -> Value & {
        return values[size_t(a) * size_t(n) + size_t(b)];
    };
    const auto rideable = [&](int a, int b) {
        const auto allowed = [](const std::vector<bool> &v, int i) {
            return size_t(i) >= v.size() || v[size_t(i)];
        };
        return allowed(pattern.boarding, a) && allowed(pattern.alighting, b);
    };
    int firstA = -1, firstB = -1;
    for (int a = 0; a < n; ++a) {
        for (int b = a + 1; b < n; ++b) {
            Fare f;
            if (!feed.fare(pattern.route, pattern.stops[size_t(a)], pattern.stops[size_t(b)], &f)) {
                // Nobody boards at a or alights at b on any trip (a coach's pick-up-only and
                // set-down-only stops): no fare belongs there, and none is missing.
                if (!rideable(a, b)) {
                    at(a, b) = {0, -1, false};
                    continue;
                }
                if (out.missingPairs++ == 0) {
                    firstA = a;
                    firstB = b;
                }
                at(a, b) = {options.missingFare.value_or(0), -1, false};
                continue;
            }
            if (f.cash > kMaxFare || f.ic > kMaxFare)
                return Error{{},
                             0,
                             {},
                             QStringLiteral("%1から%2までの運賃 %3 円は 0〜%4 円に収まりません。")
                                 .arg(stopLabel(stopAt(a)), stopLabel(stopAt(b)))
                                 .arg(f.cash > kMaxFare ? f.cash : f.ic)
                                 .arg(kMaxFare)};
            at(a, b) = {int(f.cash), int(f.ic), true};
        }
    }
    if (out.missingPairs > 0 && !options.missingFare)
        return Error{{},
                     0,
                     {},
                     QStringLiteral("%1（%2 番目）から%3（%4 番目）までの運賃がありません。"
                                    "運賃のない組は全部で %5 組です。")
                         .arg(stopLabel(stopAt(firstA)))
                         .arg(firstA + 1)
                         .arg(stopLabel(stopAt(firstB)))
                         .arg(firstB + 1)
                         .arg(out.missingPairs),
                     Error::Kind::MissingFare};
    if (out.missingPairs > 0)
        out.warnings << QStringLiteral("運賃のない組 %1 組には %2 を書きました（最初は%3から%4）。")
                            .arg(out.missingPairs)
                            .arg(*options.missingFare)
                            .arg(stopLabel(stopAt(firstA)), stopLabel(stopAt(firstB)));

    // Ticket numbers: each stop its own, or one per fare stage.
    out.staged = options.tickets == Tickets::Stage;
    if (!out.staged && n > kMaxTickets) {
        out.staged = true;
        out.warnings << QStringLiteral(
                            "停留所が %1 あり %2 を超えるので、運賃の同じ停留所で整理券番号を"
                            "まとめます。")
                            .arg(n)
                            .arg(kMaxTickets);
    }
    std::vector<int> ticketOf(static_cast<size_t>(n));
    std::vector<int> issuer; // ticket i (1-based) is issued first at issuer[i - 1]
    for (int s = 0; s < n; ++s) {
        bool join = out.staged && s > 0;
        if (join) {
            const int g = issuer.back();
            for (int t = s + 1; t < n && join; ++t)
                join = at(g, t) == at(s, t);
        }
        if (!join)
            issuer.push_back(s);
        ticketOf[size_t(s)] = int(issuer.size());
    }
    out.ticketCount = int(issuer.size());
    if (out.ticketCount > kMaxTickets)
        return Error{{},
                     0,
                     {},
                     QStringLiteral("運賃区間ごとにまとめても整理券番号が %1 あり、%2 を超えます。")
                         .arg(out.ticketCount)
                         .arg(kMaxTickets)};

    // The records, and the names beside them.
    bool anyFare = false;
    for (int t = 0; t < n; ++t) {
        const Stop &stop = stopAt(t);
        StopRecord r;
        r.name = holdableName(stop, out.warnings);
        if (codec::byteLength(r.name) > kMaxNameBytes)
            return Error{{}, 0, {}, QStringLiteral("%1: 停名が長すぎます。").arg(stopLabel(stop))};
        r.ticketNumber = qint16(ticketOf[size_t(t)]);
        for (int i = 1; i <= out.ticketCount; ++i) {
            const int from = issuer[size_t(i - 1)];
            if (from >= t)
                continue;
            const Value v = at(from, t);
            r.values[size_t(i - 1)] = qint16(v.cash);
            if (v.ic >= 0) {
                r.values[size_t(kMaxTickets + i - 1)] = qint16(v.ic);
                out.hasIcFares = true;
            }
            if (!v.found)
                continue;
            if (!anyFare || v.cash < out.minFare)
                out.minFare = v.cash;
            if (!anyFare || v.cash > out.maxFare)
                out.maxFare = v.cash;
            anyFare = true;
        }
        out.records.push_back(r);

        const StopNames names = feed.names(pattern.stops[size_t(t)]);
        out.names.push_back({r.name, toHiragana(withoutControls(names.reading)),
                             withoutControls(names.en), withoutControls(names.zh),
                             withoutControls(names.ko)});
    }

    out.hasFares = anyFare;

    // The announcements: entry j announces stop j + 1, with the reading where there is one.
    QString tape;
    for (int t = 1; t < n; ++t) {
        const Stop &stop = stopAt(t);
        const QString &name = out.records[size_t(t)].name;
        QString reading = out.names[size_t(t)].reading;
        if (!reading.isEmpty() && !codec::canEncodeCp932(reading)) {
            out.warnings
                << QStringLiteral(
                       "%1: 読み「%2」に Shift_JIS にない文字があるので、読みを使いません。")
                       .arg(stopLabel(stop), quoted(reading));
            reading.clear();
        }
        if (!reading.isEmpty())
            ++out.readingsUsed;
        const QString spoken = codec::ruby::Annotate(name, reading);
        const QString text = t == n - 1 ? QStringLiteral("次は、終点、%1です。").arg(spoken)
                                        : QStringLiteral("次は、%1です。").arg(spoken);
        tape += announcementLine(text, stop, out.warnings);
        // The stop's まもなく, which steps nothing: a timed ride speaks it before the arrival,
        // the tape's 送り after the 次は.
        const QString soon = t == n - 1 ? QStringLiteral("まもなく、終点、%1です。").arg(spoken)
                                        : QStringLiteral("まもなく、%1です。").arg(spoken);
        tape += announcementLine(soon, stop, out.warnings, 0, 0);
        if (t == n - 1)
            tape += announcementLine(
                QStringLiteral("終点、%1です。ご乗車ありがとうございました。").arg(spoken), stop,
                out.warnings, 0, 1);
    }
    out.times = BuildTimes(feed, pattern, options.trip, out.warnings);
    out.announcements = codec::toCp932(tape);
    return out;
}

int RecordFare(const BuiltRoute &route, int a, int b)
{
    if (a >= b || b >= int(route.records.size()))
        return 0;
    const int ticket = route.records[size_t(a)].ticketNumber;
    return route.records[size_t(b)].values[size_t(ticket - 1)];
}

QString WriteRoute(const BuiltRoute &route, const QString &fareFolder,
                   const QString &announcementFolder, const QString &number)
{
    const auto place = [](const QString &folder, const QString &name) {
        return codec::FindFileIgnoringCase(codec::JoinFolder(folder, name));
    };
    // One unit: every file is whole on disk before any takes the place of an old one, so a
    // failure leaves the old route as it was.
    codec::AtomicFileSet files;
    files.add(place(fareFolder, number + QStringLiteral(".hy3")),
              DataIo::EncodeFareFile(route.records));
    files.add(place(announcementFolder, number + QStringLiteral("tp.csv")), route.announcements);
    files.add(place(announcementFolder, number + QStringLiteral("names.csv")),
              fare::routenames::Encode(route.names));
    if (!route.times.isEmpty())
        files.add(place(fareFolder, number + QStringLiteral("times.csv")), route.times);
    if (const auto error = files.commit())
        return QStringLiteral("%1: 書き込めません（%2）。").arg(error->file, error->message);
    return {};
}

} // namespace gtfs
