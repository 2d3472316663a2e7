#include "Feed.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <string_view>
#include <thread>

#include <sched.h>
#include <sys/mman.h>

namespace gtfs {

namespace {

const QString kStops = QStringLiteral("stops.txt");
const QString kRoutes = QStringLiteral("routes.txt");
const QString kTrips = QStringLiteral("trips.txt");
const QString kStopTimes = QStringLiteral("stop_times.txt");
const QString kFareAttributes = QStringLiteral("fare_attributes.txt");
const QString kFareRules = QStringLiteral("fare_rules.txt");
const QString kTranslations = QStringLiteral("translations.txt");

QString qs(std::string_view s)
{
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// A whole number of at least 0, written as digits, optionally with a fraction of zeros
// ("200", "200.0"); prices beyond qint64 are refused too.
bool parseWhole(std::string_view s, qint64 *out)
{
    s = trimmed(s);
    const size_t dot = s.find('.');
    std::string_view digits = s.substr(0, dot);
    if (dot != std::string_view::npos) {
        const std::string_view fraction = s.substr(dot + 1);
        if (fraction.empty() || fraction.find_first_not_of('0') != std::string_view::npos)
            return false;
    }
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos)
        return false;
    const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), *out);
    return r.ec == std::errc() && r.ptr == digits.data() + digits.size();
}

// stop_sequence: digits only, at most 4294967295.
bool parseSequence(std::string_view s, quint32 *out)
{
    if (s.empty() || s.size() > 10)
        return false;
    quint64 v = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + quint64(c - '0');
    }
    if (v > std::numeric_limits<quint32>::max())
        return false;
    *out = quint32(v);
    return true;
}

// A time of day as the feed writes it, H:MM:SS or HH:MM:SS, hours past 24 allowed for
// trips running past midnight; empty: -1.
bool parseTime(std::string_view s, qint32 *out)
{
    if (s.empty()) {
        *out = -1;
        return true;
    }
    const size_t n = s.size();
    if (n < 7 || n > 8)
        return false;
    // Every digit at once, without a branch each: a byte below '0' wraps to a large value.
    const char *p = s.data();
    const size_t colon = n - 6; // H:MM:SS or HH:MM:SS
    const auto digit = [](char c) { return unsigned(static_cast<unsigned char>(c)) - '0'; };
    const unsigned h0 = digit(p[0]), h1 = colon == 2 ? digit(p[1]) : 0;
    const unsigned m0 = digit(p[colon + 1]), m1 = digit(p[colon + 2]);
    const unsigned s0 = digit(p[colon + 4]), s1 = digit(p[colon + 5]);
    const unsigned bad = unsigned(p[colon] != ':') | unsigned(p[colon + 3] != ':') |
                         unsigned(h0 > 9) | unsigned(h1 > 9) | unsigned(m0 > 5) | unsigned(m1 > 9) |
                         unsigned(s0 > 5) | unsigned(s1 > 9);
    if (bad)
        return false;
    const unsigned h = colon == 2 ? h0 * 10 + h1 : h0;
    *out = qint32(h * 3600 + (m0 * 10 + m1) * 60 + s0 * 10 + s1);
    return true;
}

// shape_dist_traveled: a number of at least 0 in the feed's own unit; empty: NaN.
bool parseDistance(std::string_view s, float *out)
{
    if (s.empty()) {
        *out = std::numeric_limits<float>::quiet_NaN();
        return true;
    }
    double v = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size() || !(v >= 0) || !std::isfinite(v))
        return false;
    *out = float(v);
    return true;
}

// Hashes text of any kind, so maps keyed by strings are searched with views.
struct TextHash
{
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return size_t(HashText(s)); }
};

// Ids of zones and routes as small numbers, so a rule's key is one integer; 0 is "empty".
class Interner
{
public:
    quint32 get(std::string_view s)
    {
        if (s.empty())
            return 0;
        const auto [i, added] = m_index.insert(s, int(m_keys.size()), keyOf());
        if (added)
            m_keys.emplace_back(s);
        return quint32(i) + 1;
    }
    quint32 find(std::string_view s) const
    {
        if (s.empty())
            return 0;
        const int i = m_index.find(s, keyOf());
        return i < 0 ? kNone : quint32(i) + 1;
    }
    static constexpr quint32 kNone = ~quint32(0);

private:
    struct KeyOf
    {
        const std::vector<std::string> &keys;
        std::string_view operator()(int i) const { return keys[size_t(i)]; }
    };
    KeyOf keyOf() const { return {m_keys}; }
    // The ids by number less 1, and an index over them without a node per id: the fare
    // rules ask for two zones a rule.
    std::vector<std::string> m_keys;
    IdIndex m_index;
};

} // namespace

struct NamesRanked
{
    StopNames names;
    int zhRank = 99;

    // Readings and translations by language tag: ja-Hrkt, en, zh (the plain tag, then
    // simplified, then any other), ko; other languages are not kept.
    void add(std::string_view language, const QString &text)
    {
        if (text.isEmpty())
            return;
        const QString tag =
            QString::fromUtf8(language.data(), qsizetype(language.size())).trimmed().toLower();
        auto is = [&](const char *base) {
            return tag == QLatin1String(base) || tag.startsWith(QLatin1String(base) + u'-');
        };
        if (tag == u"ja-hrkt") {
            if (names.reading.isEmpty())
                names.reading = text;
        } else if (is("en")) {
            if (names.en.isEmpty())
                names.en = text;
        } else if (is("ko")) {
            if (names.ko.isEmpty())
                names.ko = text;
        } else if (is("zh")) {
            const int rank = tag == u"zh"                                              ? 0
                             : tag == u"zh-hans" || tag == u"zh-cn" || tag == u"zh-sg" ? 1
                                                                                       : 2;
            if (rank < zhRank) {
                zhRank = rank;
                names.zh = text;
            }
        }
    }
};

struct FeedLoader
{
    FeedSource &source;
    const Progress &progress;
    const LoadLimits &limits;
    Feed feed;
    IdIndex stopIndex;  // over feed.stops
    IdIndex routeIndex; // over feed.routes
    std::vector<int> tripRoute;
    std::vector<std::string> tripDirection;
    Interner zones;
    Interner routeIds;
    std::vector<quint32> stopZone;
    Feed::RuleTable rules;
    std::vector<Fare> fareOf; // per fare_attributes.txt row kept

    static constexpr int kSteps = 8;
    void step(int done)
    {
        if (progress)
            progress(done, kSteps);
    }
    bool cancelled() const { return limits.cancelled && limits.cancelled(); }
    // Set when one thread of the load has failed, so the other stops too.
    std::atomic<bool> stop = false;
    bool stopped() const { return stop.load(std::memory_order_relaxed); }
    static Error cancelError()
    {
        return Error{
            {}, 0, {}, QStringLiteral("読み込みを取り消しました。"), Error::Kind::Cancelled};
    }

    std::string_view stopKey(int i) const { return feed.stops[size_t(i)].id; }
    std::string_view routeKey(int i) const { return feed.routes[size_t(i)].id; }

    // A table opened ahead, to be read later or on another thread.
    struct Opened
    {
        QString name;
        Result<std::optional<TextPull>> pull = std::optional<TextPull>();
        qint64 size = -1;
        FeedSource::Tally *tally = nullptr;
    };
    Opened open(const QString &name, FeedSource::Tally *tally = nullptr)
    {
        Opened o{name, {}, -1, tally};
        o.pull = source.open(name, &o.size, tally);
        return o;
    }

    // A table's reader, past its header and with its columns chosen, handed to body with
    // the pull behind it. With reserve, the table's rows are told first: counted in its
    // first piece and scaled to its size, so vectors are made about the right size once
    // without reading the table twice (what is reserved past the end is never touched, and
    // costs no memory).
    template<class Body>
    std::optional<Error> withReader(Opened opened, std::span<const Column> columns, bool required,
                                    const std::function<void(qsizetype)> &reserve, const Body &body)
    {
        const QString &name = opened.name;
        if (auto *e = std::get_if<Error>(&opened.pull))
            return *e;
        auto &pull = std::get<std::optional<TextPull>>(opened.pull);
        if (!pull) {
            if (required)
                return Error{name, 0, {}, QStringLiteral("必要なファイルがフィードにありません。")};
            return {};
        }
        if (reserve) {
            constexpr qint64 kPeek = qint64(1) << 18;
            auto first = std::make_shared<std::vector<char>>(size_t(kPeek));
            qint64 got = 0;
            bool whole = false;
            QString why;
            while (got < kPeek) {
                const qint64 n = (*pull)(first->data() + got, kPeek - got, &why);
                if (n < 0)
                    return Error{name, 0, {}, why};
                if (n == 0) {
                    whole = true;
                    break;
                }
                got += n;
            }
            qsizetype lf = 0, cr = 0;
            CountLineEnds(first->data(), size_t(got), &lf, &cr);
            const qsizetype lines = std::max(lf, cr) + 1;
            if (whole || opened.size <= got)
                reserve(lines);
            else // a tenth more than the first piece's rate, so a table of even rows fits
                reserve(qsizetype(double(lines) * double(opened.size) / double(got) * 1.1) + 16);
            pull = [first, got, at = qint64(0),
                    rest = std::move(*pull)](char *buf, qint64 n, QString *why) mutable -> qint64 {
                if (at < got) {
                    const qint64 k = std::min(n, got - at);
                    std::memcpy(buf, first->data() + at, size_t(k));
                    at += k;
                    if (at == got)
                        first.reset();
                    return k;
                }
                return rest(buf, n, why);
            };
        }
        // Shared, so the body may go on pulling where the reader stopped.
        auto shared = std::make_shared<TextPull>(std::move(*pull));
        CsvReader r(name,
                    [shared](char *buf, qint64 n, QString *why) { return (*shared)(buf, n, why); });
        if (!r.readHeader() || !r.select(columns))
            return *r.error();
        return body(r, *shared);
    }

    // Each row the reader gives, to onRow, until it returns an error; a cancel is looked for
    // every 65,536 rows. A reading error is left to the caller (r.error()).
    template<class OnRow> std::optional<Error> eachRow(CsvReader &r, const OnRow &onRow) const
    {
        size_t n = 0;
        while (r.next()) {
            if (auto e = onRow(r))
                return e;
            if ((++n & 0xFFFF) == 0 && (cancelled() || stopped()))
                return cancelError();
        }
        return {};
    }

    // The rows of a table, one call each.
    template<class OnRow>
    std::optional<Error> rows(Opened opened, std::span<const Column> columns, bool required,
                              const OnRow &onRow,
                              const std::function<void(qsizetype)> &reserve = {})
    {
        return withReader(std::move(opened), columns, required, reserve,
                          [&](CsvReader &r, TextPull &) -> std::optional<Error> {
                              if (auto e = eachRow(r, onRow))
                                  return e;
                              if (r.error())
                                  return *r.error();
                              return {};
                          });
    }

    std::optional<Error> loadStops()
    {
        static constexpr Column cols[] = {
            {"stop_id", true}, {"stop_name", true}, {"zone_id", false}, {"parent_station", false}};
        const auto keyOf = [this](int i) { return stopKey(i); };
        auto e = rows(
            open(kStops), cols, true,
            [&](const CsvReader &r) -> std::optional<Error> {
                const std::string_view id = r.at(0);
                if (id.empty())
                    return r.fieldError(0, QStringLiteral("停留所の ID が空です。"));
                if (!stopIndex.insert(id, int(feed.stops.size()), keyOf).second)
                    return r.fieldError(
                        0, QStringLiteral("停留所の ID「%1」が二度あります。").arg(Quoted(id)));
                feed.stops.push_back(
                    {std::string(id), qs(r.at(1)), std::string(r.at(2)), std::string(r.at(3))});
                return {};
            },
            [&](qsizetype n) {
                feed.stops.reserve(size_t(n));
                stopIndex.reserve(size_t(n));
            });
        if (e)
            return e;
        // A pole without a zone of its own is in its station's.
        for (Stop &s : feed.stops) {
            if (s.zone.empty() && !s.parent.empty()) {
                const int p = stopIndex.find(s.parent, keyOf);
                if (p >= 0)
                    s.zone = feed.stops[size_t(p)].zone;
            }
        }
        stopZone.reserve(feed.stops.size());
        for (const Stop &s : feed.stops)
            stopZone.push_back(zones.get(s.zone));
        return {};
    }

    std::optional<Error> loadRoutes()
    {
        static constexpr Column cols[] = {
            {"route_id", true}, {"route_short_name", false}, {"route_long_name", false}};
        const auto keyOf = [this](int i) { return routeKey(i); };
        return rows(open(kRoutes), cols, true, [&](const CsvReader &r) -> std::optional<Error> {
            if (!routeIndex.insert(r.at(0), int(feed.routes.size()), keyOf).second)
                return r.fieldError(
                    0, QStringLiteral("路線の ID「%1」が二度あります。").arg(Quoted(r.at(0))));
            feed.routes.push_back({std::string(r.at(0)), qs(r.at(1)), qs(r.at(2))});
            routeIds.get(r.at(0));
            return {};
        });
    }

    std::optional<Error> loadTrips(Opened opened)
    {
        static constexpr Column cols[] = {
            {"route_id", true}, {"trip_id", true}, {"direction_id", false}};
        const auto routeOf = [this](int i) { return routeKey(i); };
        const auto tripOf = [this](int i) { return std::string_view(feed.tripIds[size_t(i)]); };
        return rows(
            std::move(opened), cols, true,
            [&](const CsvReader &r) -> std::optional<Error> {
                const int route = routeIndex.find(r.at(0), routeOf);
                if (route < 0)
                    return r.fieldError(0, QStringLiteral("路線「%1」が routes.txt にありません。")
                                               .arg(Quoted(r.at(0))));
                if (!feed.m_tripIndex.insert(r.at(1), int(feed.tripIds.size()), tripOf).second)
                    return r.fieldError(
                        1, QStringLiteral("便の ID「%1」が二度あります。").arg(Quoted(r.at(1))));
                feed.tripIds.emplace_back(r.at(1));
                tripRoute.push_back(route);
                tripDirection.emplace_back(r.at(2));
                return {};
            },
            [&](qsizetype n) {
                feed.tripIds.reserve(size_t(n));
                feed.m_tripIndex.reserve(size_t(n));
                tripRoute.reserve(size_t(n));
                tripDirection.reserve(size_t(n));
            });
    }

    // The calls of stop_times.txt, or of a piece of it, in file order: the calls, and
    // beside them their trip, stop and sequence. Four numbers a call beside its times, and
    // no list of its own per trip.
    struct Calls
    {
        std::vector<StopTime> times;
        std::vector<qint32> stopOf;
        std::vector<quint32> sequenceOf;
        // The calls' trips as runs of one trip (a feed mostly lists a trip's calls
        // together): the trip and the first call of each run.
        std::vector<std::pair<qint32, quint32>> runs;
        bool inOrder = true; // trips in trips.txt order, each by rising sequence
        // The headsigns met, each once, in the order met; a call's is its place here + 1.
        std::vector<std::string> headsigns;
        std::unordered_map<std::string, quint32, TextHash, std::equal_to<>> headsignIndex;
        int lastTrip = -1;

        void clear()
        {
            times.clear();
            stopOf.clear();
            sequenceOf.clear();
            runs.clear();
            inOrder = true;
            headsigns.clear();
            headsignIndex.clear();
            lastTrip = -1;
        }
    };

    static constexpr Column kCallColumns[] = {
        {"trip_id", true},         {"stop_id", true},
        {"stop_sequence", true},   {"arrival_time", false},
        {"departure_time", false}, {"pickup_type", false},
        {"drop_off_type", false},  {"shape_dist_traveled", false},
        {"stop_headsign", false}};

    std::optional<Error> addCall(const CsvReader &r, Calls &c) const
    {
        // Calls of one trip mostly come together: the trip just seen is tried first.
        const auto tripKey = [this](int i) { return std::string_view(feed.tripIds[size_t(i)]); };
        const std::string_view tripId = r.at(0);
        int trip = c.lastTrip;
        if (trip < 0 || tripKey(trip) != tripId)
            trip = feed.m_tripIndex.find(tripId, tripKey);
        if (trip < 0)
            return r.fieldError(
                0, QStringLiteral("便「%1」が trips.txt にありません。").arg(Quoted(tripId)));
        c.lastTrip = trip;
        const int stop = stopIndex.find(r.at(1), [this](int i) { return stopKey(i); });
        if (stop < 0)
            return r.fieldError(
                1, QStringLiteral("停留所「%1」が stops.txt にありません。").arg(Quoted(r.at(1))));
        quint32 sequence = 0;
        if (!parseSequence(r.at(2), &sequence))
            return r.fieldError(
                2, QStringLiteral("「%1」は 0 以上の整数ではありません。").arg(Quoted(r.at(2))));
        // Filled in place, for the same reason as the reader's fields.
        StopTime &time = c.times.emplace_back();
        for (int col : {3, 4}) {
            qint32 &out = col == 3 ? time.arrival : time.departure;
            if (!parseTime(r.at(col), &out))
                return r.fieldError(col, QStringLiteral("「%1」は H:MM:SS の時刻ではありません。")
                                             .arg(Quoted(r.at(col))));
        }
        for (int col : {5, 6}) {
            quint8 &out = col == 5 ? time.pickupType : time.dropOffType;
            const std::string_view v = r.at(col);
            if (v.size() > 1 || (v.size() == 1 && (v[0] < '0' || v[0] > '3')))
                return r.fieldError(col, QStringLiteral("「%1」は 0 から 3 の種別ではありません。")
                                             .arg(Quoted(r.at(col))));
            out = v.empty() ? 0 : quint8(v[0] - '0');
        }
        if (!parseDistance(r.at(7), &time.shapeDist))
            return r.fieldError(
                7, QStringLiteral("「%1」は 0 以上の距離ではありません。").arg(Quoted(r.at(7))));
        if (!r.at(8).empty()) {
            auto it = c.headsignIndex.find(r.at(8));
            if (it == c.headsignIndex.end()) {
                it = c.headsignIndex.emplace(std::string(r.at(8)), quint32(c.headsigns.size() + 1))
                         .first;
                c.headsigns.emplace_back(r.at(8));
            }
            time.headsign = it->second;
        }
        if (c.runs.empty() || c.runs.back().first != trip) {
            c.inOrder = c.inOrder && (c.runs.empty() || c.runs.back().first < trip);
            c.runs.emplace_back(trip, quint32(c.times.size() - 1));
        } else {
            c.inOrder = c.inOrder && c.sequenceOf.back() < sequence;
        }
        c.stopOf.push_back(stop);
        c.sequenceOf.push_back(sequence);
        return {};
    }

    // A piece's calls after those of the pieces before it, as one reading would have them.
    static void append(Calls &all, Calls &piece)
    {
        if (!piece.headsigns.empty()) {
            std::vector<quint32> to(piece.headsigns.size() + 1, 0);
            for (size_t i = 0; i < piece.headsigns.size(); ++i) {
                auto it = all.headsignIndex.find(piece.headsigns[i]);
                if (it == all.headsignIndex.end()) {
                    it = all.headsignIndex
                             .emplace(piece.headsigns[i], quint32(all.headsigns.size() + 1))
                             .first;
                    all.headsigns.push_back(piece.headsigns[i]);
                }
                to[i + 1] = it->second;
            }
            for (StopTime &t : piece.times)
                t.headsign = to[t.headsign];
        }
        if (piece.times.empty())
            return;
        const quint32 offset = quint32(all.times.size());
        size_t first = 0;
        if (!all.runs.empty()) {
            const qint32 trip = piece.runs.front().first;
            if (all.runs.back().first == trip) {
                all.inOrder = all.inOrder && all.sequenceOf.back() < piece.sequenceOf.front();
                first = 1; // the run goes on
            } else {
                all.inOrder = all.inOrder && all.runs.back().first < trip;
            }
        }
        all.inOrder = all.inOrder && piece.inOrder;
        for (size_t k = first; k < piece.runs.size(); ++k)
            all.runs.emplace_back(piece.runs[k].first, piece.runs[k].second + offset);
        all.times.insert(all.times.end(), piece.times.begin(), piece.times.end());
        all.stopOf.insert(all.stopOf.end(), piece.stopOf.begin(), piece.stopOf.end());
        all.sequenceOf.insert(all.sequenceOf.end(), piece.sequenceOf.begin(),
                              piece.sequenceOf.end());
    }

    // A piece of stop_times.txt: from a line's start to just past a line end, or to the
    // table's end. A line end inside a quoted field makes a piece that ends inside it.
    struct Piece
    {
        std::vector<char> bytes;
        bool last = false; // ends where the table does
        bool done = false;
        Calls calls;
        std::optional<Error> error; // lines counted from the piece's first
        bool openQuote = false;     // no row ends where the piece does
        qsizetype lines = 0;
        std::exception_ptr failure;
    };

    void readPiece(Piece &p, const CsvReader &like) const
    {
        p.calls.clear();
        // Room for the piece's rows made once: grown by doubling, the calls of the pieces
        // in flight would hold up to twice what they need.
        qsizetype lf = 0, cr = 0;
        CountLineEnds(p.bytes.data(), p.bytes.size(), &lf, &cr);
        const size_t rows = size_t(std::max(lf, cr)) + 1;
        p.calls.times.reserve(rows);
        p.calls.stopOf.reserve(rows);
        p.calls.sequenceOf.reserve(rows);
        p.error.reset();
        p.openQuote = false;
        p.failure = nullptr;
        try {
            const auto read = [&](CsvReader &r) {
                if (auto e =
                        eachRow(r, [&](const CsvReader &row) { return addCall(row, p.calls); })) {
                    p.error = std::move(e);
                    return;
                }
                if (r.error()) {
                    if (r.endedInQuote() && !p.last)
                        p.openQuote = true;
                    else
                        p.error = *r.error();
                }
                p.lines = r.lineAt() - 1;
            };
            // Read where it lies unless a quote could be undone in place: a piece may be
            // read again, joined to the one before it.
            if (p.bytes.empty() || !std::memchr(p.bytes.data(), '"', p.bytes.size())) {
                CsvReader r(kStopTimes, std::move(p.bytes), like);
                read(r);
                p.bytes = r.takeText();
            } else {
                size_t at = 0;
                CsvReader r(
                    kStopTimes,
                    [&p, &at](char *buf, qint64 n, QString *) -> qint64 {
                        const size_t k = std::min(size_t(n), p.bytes.size() - at);
                        if (k > 0)
                            std::memcpy(buf, p.bytes.data() + at, k);
                        at += k;
                        return qint64(k);
                    },
                    like);
                read(r);
            }
        } catch (...) {
            p.failure = std::current_exception();
        }
    }

    // The calls read piece by piece on threads of their own, while this one reads the next
    // pieces and puts the calls read together in file order. A piece starts where the one
    // before it ended a row; one ending inside a quoted field is read again joined to the
    // next. The first error in file order is the one told, at its line in the whole table.
    std::optional<Error> callsInPieces(const CsvReader &header, TextPull &pull, Calls &all,
                                       size_t pieceBytes)
    {
        // Pulled a quarter piece at a time into room made once, so a piece holds little more
        // than its own bytes.
        const size_t request = std::clamp<size_t>(pieceBytes / 4, 1, size_t(1) << 20);
        std::vector<char> carry(header.unread().begin(), header.unread().end());
        bool pulledAll = header.pulledAll();
        std::optional<Error> readError;
        // The next piece: pieceBytes, and on to the line end after them.
        const auto fill = [&](Piece &p) {
            p.bytes.swap(carry);
            carry.clear();
            p.bytes.reserve(pieceBytes + request);
            size_t searched = 0;
            for (;;) {
                if (p.bytes.size() >= pieceBytes) {
                    const size_t from = std::max(searched, pieceBytes - 1);
                    const void *end =
                        std::memchr(p.bytes.data() + from, '\n', p.bytes.size() - from);
                    if (end) {
                        const size_t cut =
                            size_t(static_cast<const char *>(end) - p.bytes.data() + 1);
                        carry.assign(p.bytes.begin() + qsizetype(cut), p.bytes.end());
                        p.bytes.resize(cut);
                        p.last = false;
                        return;
                    }
                    searched = p.bytes.size();
                }
                if (readError) { // what is read of the row being cut off is no row
                    const void *end = memrchr(p.bytes.data(), '\n', p.bytes.size());
                    p.bytes.resize(end ? size_t(static_cast<const char *>(end) - p.bytes.data() + 1)
                                       : 0);
                    p.last = false;
                    return;
                }
                if (pulledAll) {
                    p.last = true;
                    return;
                }
                const size_t at = p.bytes.size();
                p.bytes.resize(at + request);
                QString why;
                const qint64 k = pull(p.bytes.data() + at, qint64(request), &why);
                p.bytes.resize(at + size_t(std::max<qint64>(k, 0)));
                if (k < 0)
                    readError = Error{kStopTimes, 0, {}, why};
                else if (k == 0)
                    pulledAll = true;
            }
        };

        cpu_set_t cpus;
        const int cores = sched_getaffinity(0, sizeof cpus, &cpus) == 0
                              ? CPU_COUNT(&cpus)
                              : int(std::thread::hardware_concurrency());
        const size_t workers = size_t(std::clamp(cores, 2, 4));
        std::vector<std::unique_ptr<Piece>> owned;
        std::vector<Piece *> spare;
        std::deque<Piece *> ahead; // read, in file order
        struct Pool
        {
            std::mutex mutex;
            std::condition_variable work, done;
            std::deque<Piece *> todo;
            bool quit = false;
            std::vector<std::thread> threads;
            ~Pool()
            {
                {
                    std::lock_guard lock(mutex);
                    quit = true;
                }
                work.notify_all();
                for (std::thread &t : threads)
                    t.join();
            }
        } pool;
        for (size_t i = 0; i < workers; ++i) {
            pool.threads.emplace_back([&] {
                for (;;) {
                    Piece *p = nullptr;
                    {
                        std::unique_lock lock(pool.mutex);
                        pool.work.wait(lock, [&] { return pool.quit || !pool.todo.empty(); });
                        if (pool.quit)
                            return;
                        p = pool.todo.front();
                        pool.todo.pop_front();
                    }
                    readPiece(*p, header);
                    {
                        std::lock_guard lock(pool.mutex);
                        p->done = true;
                    }
                    pool.done.notify_all();
                }
            });
        }
        const auto wait = [&](Piece *p) {
            std::unique_lock lock(pool.mutex);
            pool.done.wait(lock, [&] { return p->done; });
            if (p->failure)
                std::rethrow_exception(p->failure);
        };

        qsizetype line = header.lineAt(); // of the next piece's first byte
        bool allRead = false;
        for (;;) {
            while (!allRead && ahead.size() < workers + 1) {
                Piece *p = nullptr;
                if (spare.empty()) {
                    owned.push_back(std::make_unique<Piece>());
                    p = owned.back().get();
                } else {
                    p = spare.back();
                    spare.pop_back();
                }
                fill(*p);
                allRead = p->last || (readError && carry.empty());
                p->done = false;
                {
                    std::lock_guard lock(pool.mutex);
                    pool.todo.push_back(p);
                }
                pool.work.notify_one();
                ahead.push_back(p);
            }
            if (ahead.empty())
                break;
            Piece *p = ahead.front();
            wait(p);
            if (p->openQuote) {
                if (ahead.size() == 1) {
                    if (allRead)
                        break; // only a read that failed cuts the table short
                    continue;
                }
                ahead.pop_front();
                Piece *q = ahead.front();
                wait(q);
                ahead.pop_front();
                p->bytes.insert(p->bytes.end(), q->bytes.begin(), q->bytes.end());
                p->last = q->last;
                spare.push_back(q);
                readPiece(*p, header);
                ahead.push_front(p);
                continue;
            }
            if (p->error) {
                Error e = *p->error;
                if (e.line > 0)
                    e.line += line - 1;
                return e;
            }
            append(all, p->calls);
            line += p->lines;
            ahead.pop_front();
            spare.push_back(p);
            if (cancelled() || stopped())
                return cancelError();
        }
        if (readError)
            return readError;
        return {};
    }

    std::optional<Error> loadStopTimes(Opened opened)
    {
        Calls all;
        const auto reserve = [&](qsizetype n) {
            all.times.reserve(size_t(n));
            all.stopOf.reserve(size_t(n));
            all.sequenceOf.reserve(size_t(n));
        };
        // In pieces only where the whole table fits the budget, so the budget never cuts a
        // piece short and every error is the one a reading in one go meets first. A small
        // table gets pieces of a 32nd of it, down to 256 KiB: the last piece is read on one
        // thread alone, and the threads get enough pieces to share between them.
        const qint64 piece =
            std::min(limits.pieceBytes, std::max(opened.size / 32, qint64(256) << 10));
        const bool inPieces = piece > 0 && opened.size > 2 * piece &&
                              opened.size <= std::min(kMaxFileBytes, source.room(kStopTimes));
        auto e = withReader(
            std::move(opened), kCallColumns, true, reserve,
            [&](CsvReader &r, TextPull &pull) -> std::optional<Error> {
                if (inPieces)
                    return callsInPieces(r, pull, all, size_t(piece));
                if (auto e = eachRow(r, [&](const CsvReader &row) { return addCall(row, all); }))
                    return e;
                if (r.error())
                    return *r.error();
                return {};
            });
        if (e)
            return e;
        step(5);
        if (cancelled())
            return cancelError();
        feed.headsigns.assign(1, QString());
        for (const std::string &h : all.headsigns)
            feed.headsigns.push_back(qs(h));
        decltype(all.headsignIndex)().swap(all.headsignIndex);
        std::vector<std::string>().swap(all.headsigns);
        std::vector<StopTime> &times = feed.m_stopTimes;
        times = std::move(all.times);
        std::vector<std::pair<qint32, quint32>> &runs = all.runs;
        std::vector<qint32> &stopOf = all.stopOf;
        std::vector<quint32> &sequenceOf = all.sequenceOf;
        const bool inOrder = all.inOrder;

        // Calls grouped by trip (stable, so file order within a trip), then by sequence.
        const size_t n = times.size();
        if (n > std::numeric_limits<quint32>::max())
            return Error{kStopTimes, 0, {}, QStringLiteral("便の停車が多すぎます。")};
        std::vector<size_t> &start = feed.m_tripStart;
        start.assign(feed.tripIds.size() + 1, 0);
        for (size_t k = 0; k < runs.size(); ++k) {
            const size_t end = k + 1 < runs.size() ? runs[k + 1].second : n;
            start[size_t(runs[k].first) + 1] += end - runs[k].second;
        }
        for (size_t t = 1; t < start.size(); ++t)
            start[t] += start[t - 1];
        if (!inOrder) {
            std::vector<quint32> callOrder(n);
            {
                std::vector<size_t> next(start.begin(), start.end() - 1);
                for (size_t k = 0; k < runs.size(); ++k) {
                    const size_t end = k + 1 < runs.size() ? runs[k + 1].second : n;
                    size_t &at = next[size_t(runs[k].first)];
                    for (size_t i = runs[k].second; i < end; ++i)
                        callOrder[at++] = quint32(i);
                }
            }
            for (size_t t = 0; t + 1 < start.size(); ++t) {
                const auto b = callOrder.begin() + qsizetype(start[t]);
                const auto e = callOrder.begin() + qsizetype(start[t + 1]);
                const auto bySequence = [&](quint32 x, quint32 y) {
                    return sequenceOf[x] < sequenceOf[y];
                };
                if (!std::is_sorted(b, e, bySequence))
                    std::stable_sort(b, e, bySequence);
            }
            std::vector<quint32>().swap(sequenceOf);
            // Into that order in place, following each cycle of the permutation.
            for (size_t i = 0; i < n; ++i) {
                if (callOrder[i] == i)
                    continue;
                const StopTime t = times[i];
                const qint32 s = stopOf[i];
                size_t at = i;
                for (;;) {
                    const size_t from = callOrder[at];
                    callOrder[at] = quint32(at);
                    if (from == i) {
                        times[at] = t;
                        stopOf[at] = s;
                        break;
                    }
                    times[at] = times[from];
                    stopOf[at] = stopOf[from];
                    at = from;
                }
            }
        }
        std::vector<quint32>().swap(sequenceOf);
        std::vector<std::pair<qint32, quint32>>().swap(runs);

        // Patterns: trips of one route with the same stop list share one.
        std::unordered_map<quint64, std::vector<int>> byList;
        feed.m_patternOfTrip.assign(feed.tripIds.size(), -1);
        std::vector<Pattern> found;
        for (size_t trip = 0; trip + 1 < start.size(); ++trip) {
            const size_t b = start[trip], e = start[trip + 1];
            if (b == e)
                continue;
            const int route = tripRoute[trip];
            quint64 h = 0xcbf29ce484222325ull ^ quint64(route);
            for (size_t k = b; k < e; ++k)
                h = (h ^ quint64(stopOf[k])) * 0x100000001b3ull;
            std::vector<int> &candidates = byList[h];
            int index = -1;
            for (int c : candidates) {
                const Pattern &p = found[size_t(c)];
                if (p.route == route && p.stops.size() == e - b &&
                    std::equal(p.stops.begin(), p.stops.end(), stopOf.begin() + qsizetype(b))) {
                    index = c;
                    break;
                }
            }
            if (index < 0) {
                index = int(found.size());
                candidates.push_back(index);
                Pattern p;
                p.route = route;
                p.directionId = qs(tripDirection[trip]);
                p.stops.assign(stopOf.begin() + qsizetype(b), stopOf.begin() + qsizetype(e));
                p.boarding.assign(p.stops.size(), false);
                p.alighting.assign(p.stops.size(), false);
                found.push_back(std::move(p));
            }
            Pattern &p = found[size_t(index)];
            p.trips.push_back(int(trip));
            for (size_t k = b; k < e; ++k) {
                if (times[k].pickupType != 1)
                    p.boarding[k - b] = true;
                if (times[k].dropOffType != 1)
                    p.alighting[k - b] = true;
            }
        }
        // Per route, the most-used pattern first; ties by the first trip's place.
        std::vector<int> order(found.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = int(i);
        std::sort(order.begin(), order.end(), [&](int a, int b) {
            const Pattern &pa = found[size_t(a)];
            const Pattern &pb = found[size_t(b)];
            if (pa.route != pb.route)
                return pa.route < pb.route;
            if (pa.trips.size() != pb.trips.size())
                return pa.trips.size() > pb.trips.size();
            return pa.trips.front() < pb.trips.front();
        });
        int k = 0;
        for (size_t i = 0; i < order.size(); ++i) {
            Pattern &p = found[size_t(order[i])];
            k = i > 0 && found[size_t(order[i - 1])].route == p.route ? k + 1 : 1;
            p.id = qs(feed.routes[size_t(p.route)].id) + u':' + QString::number(k);
            for (int trip : p.trips)
                feed.m_patternOfTrip[size_t(trip)] = int(feed.patterns.size());
            feed.patterns.push_back(std::move(p));
        }
        return {};
    }

    std::optional<Error> loadFares(Opened attributesTable, Opened rulesTable)
    {
        static constexpr Column attrCols[] = {
            {"fare_id", true}, {"price", true}, {"ic_price", false}};
        // fare_id -> its place in fareOf, plus 1
        std::unordered_map<std::string, quint32, TextHash, std::equal_to<>> attributes;
        auto e = rows(
            std::move(attributesTable), attrCols, false,
            [&](const CsvReader &r) -> std::optional<Error> {
                Fare f;
                if (!parseWhole(r.at(1), &f.cash))
                    return r.fieldError(
                        1, QStringLiteral("運賃「%1」は円単位の 0 以上の整数ではありません。")
                               .arg(Quoted(r.at(1))));
                const std::string_view ic = trimmed(r.at(2));
                if (!ic.empty() && ic != "-1" && !parseWhole(ic, &f.ic))
                    return r.fieldError(
                        2, QStringLiteral("IC 運賃「%1」は円単位の 0 以上の整数ではありません。")
                               .arg(Quoted(r.at(2))));
                if (attributes.try_emplace(std::string(r.at(0)), quint32(fareOf.size() + 1)).second)
                    fareOf.push_back(f);
                return {};
            });
        if (e)
            return e;

        static constexpr Column ruleCols[] = {{"fare_id", true},
                                              {"route_id", false},
                                              {"origin_id", false},
                                              {"destination_id", false},
                                              {"contains_id", false}};
        // Straight into the rule map: no table of the rules' text is kept. A rule's slot is
        // asked for a few rules ahead of its use, so the table's misses overlap; the rules
        // still go in in file order.
        struct Pending
        {
            Feed::RuleKey key;
            quint64 hash;
            quint32 fare;
        };
        constexpr size_t kAhead = 16;
        std::array<Pending, kAhead> ahead;
        size_t queued = 0;
        const auto put = [&](const Pending &p) {
            quint32 &fare = rules.at(p.key, p.hash);
            if (fare == 0 || fareOf[p.fare - 1].cash < fareOf[fare - 1].cash)
                fare = p.fare;
        };
        e = rows(
            std::move(rulesTable), ruleCols, false,
            [&](const CsvReader &r) -> std::optional<Error> {
                feed.hasFareRules = true;
                const auto attr = attributes.find(r.at(0));
                if (attr == attributes.end() || !r.at(4).empty())
                    return {};
                const quint32 route = routeIds.find(r.at(1));
                if (route == Interner::kNone)
                    return {}; // a route of no trip here can match no pattern
                const Feed::RuleKey key{route, zones.get(r.at(2)), zones.get(r.at(3))};
                Pending &slot = ahead[queued++ % kAhead];
                if (queued > kAhead)
                    put(slot);
                slot = {key, Feed::RuleTable::hash(key), attr->second};
                rules.prefetch(slot.hash);
                return {};
            },
            [&](qsizetype n) { rules.reserve(size_t(n)); });
        if (e)
            return e;
        for (size_t i = queued > kAhead ? queued - kAhead : 0; i < queued; ++i)
            put(ahead[i % kAhead]);
        return {};
    }

    std::optional<Error> loadTranslations()
    {
        auto opened = source.open(kTranslations);
        if (auto *e = std::get_if<Error>(&opened))
            return *e;
        auto &pull = std::get<std::optional<TextPull>>(opened);
        if (!pull)
            return {};
        CsvReader r(kTranslations, std::move(*pull));
        if (!r.readHeader())
            return *r.error();
        const std::vector<std::string> &header = r.header();
        std::unordered_map<std::string, NamesRanked> byId;
        std::unordered_map<std::string, NamesRanked> byText;
        if (std::find(header.begin(), header.end(), "trans_id") != header.end()) {
            // The older form: the translated text itself is the key.
            static constexpr Column cols[] = {
                {"trans_id", true}, {"lang", true}, {"translation", true}};
            if (!r.select(cols))
                return *r.error();
            while (r.next())
                byText[std::string(r.at(0))].add(r.at(1), qs(r.at(2)));
        } else {
            static constexpr Column cols[] = {{"table_name", true},  {"field_name", true},
                                              {"language", true},    {"translation", true},
                                              {"record_id", false},  {"record_sub_id", false},
                                              {"field_value", false}};
            if (!r.select(cols))
                return *r.error();
            while (r.next()) {
                if (r.at(0) != "stops" || r.at(1) != "stop_name")
                    continue;
                if (!r.at(4).empty())
                    byId[std::string(r.at(4))].add(r.at(2), qs(r.at(3)));
                else if (!r.at(6).empty())
                    byText[std::string(r.at(6))].add(r.at(2), qs(r.at(3)));
            }
        }
        if (r.error())
            return *r.error();
        for (auto &[k, v] : byId)
            feed.m_namesById.emplace(k, v.names);
        for (auto &[k, v] : byText)
            feed.m_namesByText.emplace(k, v.names);
        return {};
    }

    void markIcFares()
    {
        bool any = false;
        feed.m_rules.forEach([&](const Feed::RuleKey &, quint32 fare) {
            any = any || feed.m_fares[fare - 1].ic >= 0;
        });
        if (!any)
            return;
        for (Pattern &p : feed.patterns) {
            for (size_t a = 0; a < p.stops.size() && !p.hasIcFares; ++a) {
                for (size_t b = a + 1; b < p.stops.size(); ++b) {
                    Fare f;
                    if (feed.fare(p.route, p.stops[a], p.stops[b], &f) && f.ic >= 0) {
                        p.hasIcFares = true;
                        break;
                    }
                }
            }
        }
    }

    std::optional<Error> loadTripsAndCalls(Opened trips, Opened stopTimes)
    {
        if (auto e = loadTrips(std::move(trips)))
            return e;
        step(3);
        if (cancelled() || stopped())
            return cancelError();
        if (auto e = loadStopTimes(std::move(stopTimes)))
            return e;
        step(6);
        return {};
    }

    std::optional<Error> run()
    {
        step(1);
        if (auto e = loadStops())
            return e;
        if (auto e = loadRoutes())
            return e;
        step(2);
        if (cancelled())
            return cancelError();
        // Every table is opened in the order it is read in alone, so notes on how they were
        // found come in that order too.
        Opened trips = open(kTrips);
        Opened stopTimes = open(kStopTimes);
        FeedSource::Tally attributesTally, rulesTally;
        const bool apart = source.parallelReads();
        Opened attributes = open(kFareAttributes, apart ? &attributesTally : nullptr);
        Opened fareRules = open(kFareRules, apart ? &rulesTally : nullptr);
        // The fare tables need only the stops' zones and the routes' ids: they are read on
        // a thread of their own beside the trips and their calls. An error of the calls
        // still comes first, as in a reading in order, so a fare error waits for them.
        std::optional<Error> fareError;
        std::exception_ptr fareFailure;
        std::thread fares;
        if (apart) {
            fares = std::thread([&] {
                try {
                    fareError = loadFares(std::move(attributes), std::move(fareRules));
                } catch (...) {
                    fareFailure = std::current_exception();
                }
            });
        }
        std::optional<Error> mainError = loadTripsAndCalls(std::move(trips), std::move(stopTimes));
        if (fares.joinable()) {
            if (mainError)
                stop = true;
            fares.join();
            if (fareFailure)
                std::rethrow_exception(fareFailure);
        }
        if (mainError)
            return mainError;
        if (apart) {
            // What was read beside the calls counts after them, as when read in order.
            for (auto [name, tally] : {std::pair{&kFareAttributes, &attributesTally},
                                       std::pair{&kFareRules, &rulesTally}}) {
                if (auto why = source.charge(*name, *tally))
                    return Error{*name, 0, {}, *why};
            }
        } else {
            if (cancelled())
                return cancelError();
            fareError = loadFares(std::move(attributes), std::move(fareRules));
        }
        if (fareError)
            return fareError;
        if (cancelled())
            return cancelError();
        feed.m_rules = std::move(rules);
        feed.m_fares = std::move(fareOf);
        feed.m_stopZone = std::move(stopZone);
        for (const Route &r : feed.routes)
            feed.m_routeKey.push_back(routeIds.find(r.id));
        step(7);
        if (cancelled())
            return cancelError();
        if (auto e = loadTranslations())
            return e;
        markIcFares();
        feed.warnings = source.warnings();
        step(8);
        return {};
    }
};

QStringList FeedFileNames()
{
    return {kStops, kRoutes, kTrips, kStopTimes, kFareAttributes, kFareRules, kTranslations};
}

Result<Feed> LoadFeed(FeedSource &source, const Progress &progress, const LoadLimits &limits)
{
    FeedLoader loader{source, progress, limits, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}};
    if (auto e = loader.run())
        return *e;
    return std::move(loader.feed);
}

Result<Feed> LoadFeed(const FeedFiles &files, const Progress &progress, const LoadLimits &limits)
{
    const auto source = FeedSource::FromFiles(files, limits.maxTextBytes);
    return LoadFeed(*source, progress, limits);
}

Result<Feed> LoadFeed(const QString &path, const Progress &progress, const LoadLimits &limits)
{
    if (progress)
        progress(0, FeedLoader::kSteps);
    auto source = FeedSource::Open(path, limits.maxTextBytes);
    if (auto *e = std::get_if<Error>(&source))
        return *e;
    return LoadFeed(*std::get<std::unique_ptr<FeedSource>>(source), progress, limits);
}

const Pattern *Feed::findPattern(const QString &id) const
{
    for (const Pattern &p : patterns) {
        if (p.id == id)
            return &p;
    }
    return nullptr;
}

const Pattern *Feed::findPatternOfTrip(const QString &tripId) const
{
    const std::string id = tripId.toStdString();
    const int trip =
        m_tripIndex.find(id, [this](int i) { return std::string_view(tripIds[size_t(i)]); });
    if (trip < 0 || m_patternOfTrip[size_t(trip)] < 0)
        return nullptr;
    return &patterns[size_t(m_patternOfTrip[size_t(trip)])];
}

std::span<const StopTime> Feed::stopTimes(int trip) const
{
    if (trip < 0 || size_t(trip) + 1 >= m_tripStart.size())
        return {};
    return std::span<const StopTime>(m_stopTimes)
        .subspan(m_tripStart[size_t(trip)],
                 m_tripStart[size_t(trip) + 1] - m_tripStart[size_t(trip)]);
}

namespace {

// Zeroed memory for a large table, on large pages where the system has them: a table
// probed at random over hundreds of megabytes would miss the TLB on nearly every probe.
// Mapped in whole large pages, so it starts on one; the last one the table only begins
// keeps small pages, which are resident only as far as the table reaches.
constexpr size_t kLargePage = size_t(2) << 20;

size_t mappedBytes(size_t bytes)
{
    return (bytes + kLargePage - 1) / kLargePage * kLargePage;
}

void *mapTable(size_t bytes)
{
    void *p = ::mmap(nullptr, mappedBytes(bytes), PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        throw std::bad_alloc();
    if (bytes >= kLargePage)
        ::madvise(p, bytes / kLargePage * kLargePage, MADV_HUGEPAGE);
    return p;
}

} // namespace

Feed::RuleTable::RuleTable(const RuleTable &other)
    : m_cap(other.m_cap)
    , m_count(other.m_count)
{
    if (m_cap > 0) {
        m_slots = static_cast<Slot *>(mapTable(m_cap * sizeof(Slot)));
        std::memcpy(m_slots, other.m_slots, m_cap * sizeof(Slot));
    }
}

Feed::RuleTable::~RuleTable()
{
    if (m_slots)
        ::munmap(m_slots, mappedBytes(m_cap * sizeof(Slot)));
}

void Feed::RuleTable::reserve(size_t n)
{
    const size_t cap = std::max<size_t>(16, n + n / 3 + 1);
    if (cap > m_cap)
        rehash(cap);
}

size_t Feed::RuleTable::place(const RuleKey &k, quint64 hash) const
{
    for (size_t i = start(hash);; i = i + 1 == m_cap ? 0 : i + 1) {
        const Slot &s = m_slots[i];
        if (s.fare == 0 || s.key == k)
            return i;
    }
}

void Feed::RuleTable::rehash(size_t cap)
{
    RuleTable old;
    swap(old);
    m_slots = static_cast<Slot *>(mapTable(cap * sizeof(Slot)));
    m_cap = cap;
    m_count = old.m_count;
    for (size_t i = 0; i < old.m_cap; ++i) {
        if (old.m_slots[i].fare != 0)
            m_slots[place(old.m_slots[i].key, hash(old.m_slots[i].key))] = old.m_slots[i];
    }
}

quint32 &Feed::RuleTable::at(const RuleKey &key, quint64 hash)
{
    if ((m_count + 1) * 4 > m_cap * 3)
        rehash(std::max<size_t>(16, m_cap * 2));
    Slot &s = m_slots[place(key, hash)];
    if (s.fare == 0) {
        s.key = key;
        ++m_count;
    }
    return s.fare;
}

quint32 Feed::RuleTable::find(const RuleKey &key) const
{
    return m_cap == 0 ? 0 : m_slots[place(key, hash(key))].fare;
}

bool Feed::fare(int route, int a, int b, Fare *out) const
{
    const quint32 routes[2] = {m_routeKey[size_t(route)], 0};
    const quint32 origins[2] = {m_stopZone[size_t(a)], 0};
    const quint32 destinations[2] = {m_stopZone[size_t(b)], 0};
    RuleKey best;
    quint32 bestFare = 0;
    for (int r = 0; r < 2; ++r) {
        for (int o = 0; o < 2; ++o) {
            for (int d = 0; d < 2; ++d) {
                const RuleKey key{routes[r], origins[o], destinations[d]};
                const quint32 fare = m_rules.find(key);
                if (fare == 0)
                    continue;
                if (bestFare == 0 || key.specificity() > best.specificity() ||
                    (key.specificity() == best.specificity() &&
                     m_fares[fare - 1].cash < m_fares[bestFare - 1].cash)) {
                    best = key;
                    bestFare = fare;
                }
            }
        }
    }
    if (bestFare == 0)
        return false;
    *out = m_fares[bestFare - 1];
    return true;
}

StopNames Feed::names(int stop) const
{
    const Stop &s = stops[size_t(stop)];
    const StopNames *sources[3] = {nullptr, nullptr, nullptr};
    if (const auto it = m_namesById.find(s.id); it != m_namesById.end())
        sources[0] = &it->second;
    if (!s.parent.empty()) {
        if (const auto it = m_namesById.find(s.parent); it != m_namesById.end())
            sources[1] = &it->second;
    }
    if (const auto it = m_namesByText.find(s.name.toStdString()); it != m_namesByText.end())
        sources[2] = &it->second;
    StopNames n;
    for (const StopNames *src : sources) {
        if (!src)
            continue;
        if (n.reading.isEmpty())
            n.reading = src->reading;
        if (n.en.isEmpty())
            n.en = src->en;
        if (n.zh.isEmpty())
            n.zh = src->zh;
        if (n.ko.isEmpty())
            n.ko = src->ko;
    }
    return n;
}

} // namespace gtfs
