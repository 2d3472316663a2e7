#include "Feed.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <map>
#include <string_view>

namespace gtfs {

namespace {

const QString kStops = QStringLiteral("stops.txt");
const QString kRoutes = QStringLiteral("routes.txt");
const QString kTrips = QStringLiteral("trips.txt");
const QString kStopTimes = QStringLiteral("stop_times.txt");
const QString kFareAttributes = QStringLiteral("fare_attributes.txt");
const QString kFareRules = QStringLiteral("fare_rules.txt");
const QString kTranslations = QStringLiteral("translations.txt");

QString qs(const std::string &s)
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

// A time of day as the feed writes it, H:MM:SS or HH:MM:SS, hours past 24 allowed for
// trips running past midnight; empty: -1.
bool parseTime(std::string_view s, qint32 *out)
{
    s = trimmed(s);
    if (s.empty()) {
        *out = -1;
        return true;
    }
    const size_t colon = s.find(':');
    if (colon < 1 || colon > 2 || s.size() != colon + 6 || s[colon + 3] != ':')
        return false;
    auto digits = [&](size_t from, size_t n, int *v) {
        *v = 0;
        for (size_t k = from; k < from + n; ++k) {
            if (s[k] < '0' || s[k] > '9')
                return false;
            *v = *v * 10 + (s[k] - '0');
        }
        return true;
    };
    int h = 0, m = 0, sec = 0;
    if (!digits(0, colon, &h) || !digits(colon + 1, 2, &m) || !digits(colon + 4, 2, &sec) ||
        m > 59 || sec > 59)
        return false;
    *out = qint32(h * 3600 + m * 60 + sec);
    return true;
}

// shape_dist_traveled: a number of at least 0 in the feed's own unit; empty: NaN.
bool parseDistance(std::string_view s, float *out)
{
    s = trimmed(s);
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

Error fieldError(const Table &t, size_t row, int column, const QString &message)
{
    return Error{t.file, t.line(row), t.columnName(column), message};
}

// Ids of zones and routes as small numbers, so a rule's key is one integer; 0 is "empty".
class Interner
{
public:
    quint32 get(const std::string &s)
    {
        if (s.empty())
            return 0;
        const auto [it, added] = m_ids.try_emplace(s, quint32(m_ids.size() + 1));
        return it->second;
    }
    quint32 find(const std::string &s) const
    {
        if (s.empty())
            return 0;
        const auto it = m_ids.find(s);
        return it == m_ids.end() ? kNone : it->second;
    }
    static constexpr quint32 kNone = ~quint32(0);

private:
    std::unordered_map<std::string, quint32> m_ids;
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
    const FeedFiles &files;
    const Progress &progress;
    Feed feed;
    std::unordered_map<std::string, int> stopIndex;
    std::unordered_map<std::string, int> routeIndex;
    std::vector<int> tripRoute;
    std::vector<QString> tripDirection;
    Interner zones;
    Interner routeIds;
    std::vector<quint32> stopZone;
    std::unordered_map<Feed::RuleKey, Feed::Rule, Feed::RuleKeyHash> rules;

    static constexpr int kSteps = 8;
    void step(int done)
    {
        if (progress)
            progress(done, kSteps);
    }

    Result<Table> table(const QString &name, std::span<const Column> columns, bool required)
    {
        const auto it = files.find(name);
        if (it == files.end()) {
            if (required)
                return Error{name, 0, {}, QStringLiteral("必要なファイルがフィードにありません。")};
            return Table{};
        }
        return ParseCsv(it->second, name, columns);
    }

    std::optional<Error> loadStops()
    {
        static constexpr Column cols[] = {
            {"stop_id", true}, {"stop_name", true}, {"zone_id", false}, {"parent_station", false}};
        auto r = table(kStops, cols, true);
        if (auto *e = std::get_if<Error>(&r))
            return *e;
        const Table &t = std::get<Table>(r);
        feed.stops.reserve(t.rows());
        for (size_t i = 0; i < t.rows(); ++i) {
            if (t.at(i, 0).empty())
                return fieldError(t, i, 0, QStringLiteral("停留所の ID が空です。"));
            if (!stopIndex.try_emplace(t.at(i, 0), int(feed.stops.size())).second)
                return fieldError(
                    t, i, 0,
                    QStringLiteral("停留所の ID「%1」が二度あります。").arg(qs(t.at(i, 0))));
            feed.stops.push_back({t.at(i, 0), qs(t.at(i, 1)), t.at(i, 2), t.at(i, 3)});
        }
        // A pole without a zone of its own is in its station's.
        for (Stop &s : feed.stops) {
            if (s.zone.empty() && !s.parent.empty()) {
                const auto p = stopIndex.find(s.parent);
                if (p != stopIndex.end())
                    s.zone = feed.stops[size_t(p->second)].zone;
            }
        }
        for (const Stop &s : feed.stops)
            stopZone.push_back(zones.get(s.zone));
        return {};
    }

    std::optional<Error> loadRoutes()
    {
        static constexpr Column cols[] = {
            {"route_id", true}, {"route_short_name", false}, {"route_long_name", false}};
        auto r = table(kRoutes, cols, true);
        if (auto *e = std::get_if<Error>(&r))
            return *e;
        const Table &t = std::get<Table>(r);
        for (size_t i = 0; i < t.rows(); ++i) {
            if (!routeIndex.try_emplace(t.at(i, 0), int(feed.routes.size())).second)
                return fieldError(
                    t, i, 0, QStringLiteral("路線の ID「%1」が二度あります。").arg(qs(t.at(i, 0))));
            feed.routes.push_back({t.at(i, 0), qs(t.at(i, 1)), qs(t.at(i, 2))});
            routeIds.get(t.at(i, 0));
        }
        return {};
    }

    std::optional<Error> loadTrips()
    {
        static constexpr Column cols[] = {
            {"route_id", true}, {"trip_id", true}, {"direction_id", false}};
        auto r = table(kTrips, cols, true);
        if (auto *e = std::get_if<Error>(&r))
            return *e;
        const Table &t = std::get<Table>(r);
        for (size_t i = 0; i < t.rows(); ++i) {
            const auto route = routeIndex.find(t.at(i, 0));
            if (route == routeIndex.end())
                return fieldError(
                    t, i, 0,
                    QStringLiteral("路線「%1」が routes.txt にありません。").arg(qs(t.at(i, 0))));
            if (!feed.m_tripIndex.try_emplace(t.at(i, 1), int(feed.tripIds.size())).second)
                return fieldError(
                    t, i, 1, QStringLiteral("便の ID「%1」が二度あります。").arg(qs(t.at(i, 1))));
            feed.tripIds.push_back(t.at(i, 1));
            tripRoute.push_back(route->second);
            tripDirection.push_back(qs(t.at(i, 2)));
        }
        return {};
    }

    std::optional<Error> loadStopTimes()
    {
        static constexpr Column cols[] = {{"trip_id", true},         {"stop_id", true},
                                          {"stop_sequence", true},   {"arrival_time", false},
                                          {"departure_time", false}, {"pickup_type", false},
                                          {"drop_off_type", false},  {"shape_dist_traveled", false},
                                          {"stop_headsign", false}};
        auto r = table(kStopTimes, cols, true);
        if (auto *e = std::get_if<Error>(&r))
            return *e;
        const Table &t = std::get<Table>(r);
        step(4);
        struct Call
        {
            qint64 sequence;
            int stop;
            StopTime time;
        };
        std::unordered_map<std::string, quint32> headsignIndex;
        feed.headsigns.assign(1, QString());
        std::vector<std::vector<Call>> calls(feed.tripIds.size());
        for (size_t i = 0; i < t.rows(); ++i) {
            const auto trip = feed.m_tripIndex.find(t.at(i, 0));
            if (trip == feed.m_tripIndex.end())
                return fieldError(
                    t, i, 0,
                    QStringLiteral("便「%1」が trips.txt にありません。").arg(qs(t.at(i, 0))));
            const auto stop = stopIndex.find(t.at(i, 1));
            if (stop == stopIndex.end())
                return fieldError(
                    t, i, 1,
                    QStringLiteral("停留所「%1」が stops.txt にありません。").arg(qs(t.at(i, 1))));
            qint64 sequence = 0;
            if (!parseWhole(t.at(i, 2), &sequence) || t.at(i, 2).find('.') != std::string::npos)
                return fieldError(
                    t, i, 2,
                    QStringLiteral("「%1」は 0 以上の整数ではありません。").arg(qs(t.at(i, 2))));
            StopTime time;
            for (int c : {3, 4}) {
                qint32 &out = c == 3 ? time.arrival : time.departure;
                if (!parseTime(t.at(i, c), &out))
                    return fieldError(t, i, c,
                                      QStringLiteral("「%1」は H:MM:SS の時刻ではありません。")
                                          .arg(qs(t.at(i, c))));
            }
            for (int c : {5, 6}) {
                quint8 &out = c == 5 ? time.pickupType : time.dropOffType;
                const std::string_view v = trimmed(t.at(i, c));
                if (v.size() > 1 || (v.size() == 1 && (v[0] < '0' || v[0] > '3')))
                    return fieldError(t, i, c,
                                      QStringLiteral("「%1」は 0 から 3 の種別ではありません。")
                                          .arg(qs(t.at(i, c))));
                out = v.empty() ? 0 : quint8(v[0] - '0');
            }
            if (!parseDistance(t.at(i, 7), &time.shapeDist))
                return fieldError(
                    t, i, 7,
                    QStringLiteral("「%1」は 0 以上の距離ではありません。").arg(qs(t.at(i, 7))));
            if (!t.at(i, 8).empty()) {
                const auto [it, added] =
                    headsignIndex.try_emplace(t.at(i, 8), quint32(feed.headsigns.size()));
                if (added)
                    feed.headsigns.push_back(qs(t.at(i, 8)));
                time.headsign = it->second;
            }
            calls[size_t(trip->second)].push_back({sequence, stop->second, time});
        }
        step(5);

        // Patterns: trips of one route with the same stop list share one.
        std::map<std::pair<int, std::vector<int>>, int> byList;
        feed.m_patternOfTrip.assign(feed.tripIds.size(), -1);
        std::vector<Pattern> found;
        feed.m_tripStart.assign(calls.size() + 1, 0);
        feed.m_stopTimes.reserve(t.rows());
        for (size_t trip = 0; trip < calls.size(); ++trip) {
            std::vector<Call> &c = calls[trip];
            feed.m_tripStart[trip + 1] = feed.m_tripStart[trip] + c.size();
            if (c.empty())
                continue;
            std::stable_sort(c.begin(), c.end(),
                             [](const Call &a, const Call &b) { return a.sequence < b.sequence; });
            for (const Call &call : c)
                feed.m_stopTimes.push_back(call.time);
            std::vector<int> list;
            list.reserve(c.size());
            for (const Call &call : c)
                list.push_back(call.stop);
            const int route = tripRoute[trip];
            const auto [it, added] =
                byList.try_emplace({route, std::move(list)}, int(found.size()));
            if (added) {
                Pattern p;
                p.route = route;
                p.directionId = tripDirection[trip];
                p.stops = it->first.second;
                p.boarding.assign(p.stops.size(), false);
                p.alighting.assign(p.stops.size(), false);
                found.push_back(std::move(p));
            }
            Pattern &p = found[size_t(it->second)];
            p.trips.push_back(int(trip));
            for (size_t k = 0; k < c.size(); ++k) {
                if (c[k].time.pickupType != 1)
                    p.boarding[k] = true;
                if (c[k].time.dropOffType != 1)
                    p.alighting[k] = true;
            }
            std::vector<Call>().swap(c);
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

    std::optional<Error> loadFares()
    {
        static constexpr Column attrCols[] = {
            {"fare_id", true}, {"price", true}, {"ic_price", false}};
        auto ra = table(kFareAttributes, attrCols, false);
        if (auto *e = std::get_if<Error>(&ra))
            return *e;
        const Table &a = std::get<Table>(ra);
        std::unordered_map<std::string, Fare> attributes;
        for (size_t i = 0; i < a.rows(); ++i) {
            Fare f;
            if (!parseWhole(a.at(i, 1), &f.cash))
                return fieldError(
                    a, i, 1,
                    QStringLiteral("運賃「%1」は円単位の 0 以上の整数ではありません。")
                        .arg(qs(a.at(i, 1))));
            const std::string_view ic = trimmed(a.at(i, 2));
            if (!ic.empty() && ic != "-1" && !parseWhole(ic, &f.ic))
                return fieldError(
                    a, i, 2,
                    QStringLiteral("IC 運賃「%1」は円単位の 0 以上の整数ではありません。")
                        .arg(qs(a.at(i, 2))));
            attributes.try_emplace(a.at(i, 0), f);
        }

        static constexpr Column ruleCols[] = {{"fare_id", true},
                                              {"route_id", false},
                                              {"origin_id", false},
                                              {"destination_id", false},
                                              {"contains_id", false}};
        auto rr = table(kFareRules, ruleCols, false);
        if (auto *e = std::get_if<Error>(&rr))
            return *e;
        const Table &t = std::get<Table>(rr);
        feed.hasFareRules = t.rows() > 0;
        for (size_t i = 0; i < t.rows(); ++i) {
            const auto attr = attributes.find(t.at(i, 0));
            if (attr == attributes.end() || !t.at(i, 4).empty())
                continue;
            const quint32 route = routeIds.find(t.at(i, 1));
            if (route == Interner::kNone)
                continue; // a route of no trip here can match no pattern
            const Feed::RuleKey key{route, zones.get(t.at(i, 2)), zones.get(t.at(i, 3))};
            const int specificity =
                int(!t.at(i, 1).empty()) + int(!t.at(i, 2).empty()) + int(!t.at(i, 3).empty());
            Feed::Rule &rule = rules[key];
            if (rule.specificity < 0 || attr->second.cash < rule.fare.cash)
                rule = {specificity, attr->second};
        }
        return {};
    }

    std::optional<Error> loadTranslations()
    {
        const auto it = files.find(kTranslations);
        if (it == files.end())
            return {};
        const std::vector<std::string> header = CsvHeader(it->second);
        std::unordered_map<std::string, NamesRanked> byId;
        std::unordered_map<std::string, NamesRanked> byText;
        if (std::find(header.begin(), header.end(), "trans_id") != header.end()) {
            // The older form: the translated text itself is the key.
            static constexpr Column cols[] = {
                {"trans_id", true}, {"lang", true}, {"translation", true}};
            auto r = ParseCsv(it->second, kTranslations, cols);
            if (auto *e = std::get_if<Error>(&r))
                return *e;
            const Table &t = std::get<Table>(r);
            for (size_t i = 0; i < t.rows(); ++i)
                byText[t.at(i, 0)].add(t.at(i, 1), qs(t.at(i, 2)));
        } else {
            static constexpr Column cols[] = {{"table_name", true},  {"field_name", true},
                                              {"language", true},    {"translation", true},
                                              {"record_id", false},  {"record_sub_id", false},
                                              {"field_value", false}};
            auto r = ParseCsv(it->second, kTranslations, cols);
            if (auto *e = std::get_if<Error>(&r))
                return *e;
            const Table &t = std::get<Table>(r);
            for (size_t i = 0; i < t.rows(); ++i) {
                if (t.at(i, 0) != "stops" || t.at(i, 1) != "stop_name")
                    continue;
                if (!t.at(i, 4).empty())
                    byId[t.at(i, 4)].add(t.at(i, 2), qs(t.at(i, 3)));
                else if (!t.at(i, 6).empty())
                    byText[t.at(i, 6)].add(t.at(i, 2), qs(t.at(i, 3)));
            }
        }
        for (auto &[k, v] : byId)
            feed.m_namesById.emplace(k, v.names);
        for (auto &[k, v] : byText)
            feed.m_namesByText.emplace(k, v.names);
        return {};
    }

    void markIcFares()
    {
        bool any = false;
        for (const auto &[key, rule] : feed.m_rules)
            any = any || rule.fare.ic >= 0;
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

    std::optional<Error> run()
    {
        step(1);
        if (auto e = loadStops())
            return e;
        if (auto e = loadRoutes())
            return e;
        step(2);
        if (auto e = loadTrips())
            return e;
        step(3);
        if (auto e = loadStopTimes())
            return e;
        step(6);
        if (auto e = loadFares())
            return e;
        feed.m_rules = std::move(rules);
        feed.m_stopZone = std::move(stopZone);
        for (const Route &r : feed.routes)
            feed.m_routeKey.push_back(routeIds.find(r.id));
        step(7);
        if (auto e = loadTranslations())
            return e;
        markIcFares();
        step(8);
        return {};
    }
};

QStringList FeedFileNames()
{
    return {kStops, kRoutes, kTrips, kStopTimes, kFareAttributes, kFareRules, kTranslations};
}

Result<Feed> LoadFeed(const FeedFiles &files, const Progress &progress)
{
    FeedLoader loader{files, progress, {}, {}, {}, {}, {}, {}, {}, {}, {}};
    if (auto e = loader.run())
        return *e;
    return std::move(loader.feed);
}

Result<Feed> LoadFeed(const QString &path, const Progress &progress)
{
    if (progress)
        progress(0, FeedLoader::kSteps);
    auto files = ReadFeedFiles(path, FeedFileNames());
    if (auto *e = std::get_if<Error>(&files))
        return *e;
    return LoadFeed(std::get<FeedFiles>(files), progress);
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
    const auto it = m_tripIndex.find(tripId.toStdString());
    if (it == m_tripIndex.end() || m_patternOfTrip[size_t(it->second)] < 0)
        return nullptr;
    return &patterns[size_t(m_patternOfTrip[size_t(it->second)])];
}

std::span<const StopTime> Feed::stopTimes(int trip) const
{
    if (trip < 0 || size_t(trip) + 1 >= m_tripStart.size())
        return {};
    return std::span<const StopTime>(m_stopTimes)
        .subspan(m_tripStart[size_t(trip)],
                 m_tripStart[size_t(trip) + 1] - m_tripStart[size_t(trip)]);
}

bool Feed::fare(int route, int a, int b, Fare *out) const
{
    const quint32 routes[2] = {m_routeKey[size_t(route)], 0};
    const quint32 origins[2] = {m_stopZone[size_t(a)], 0};
    const quint32 destinations[2] = {m_stopZone[size_t(b)], 0};
    const Rule *best = nullptr;
    for (int r = 0; r < 2; ++r) {
        for (int o = 0; o < 2; ++o) {
            for (int d = 0; d < 2; ++d) {
                const auto it = m_rules.find(RuleKey{routes[r], origins[o], destinations[d]});
                if (it == m_rules.end())
                    continue;
                const Rule &rule = it->second;
                if (!best || rule.specificity > best->specificity ||
                    (rule.specificity == best->specificity && rule.fare.cash < best->fare.cash))
                    best = &rule;
            }
        }
    }
    if (!best)
        return false;
    *out = best->fare;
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
