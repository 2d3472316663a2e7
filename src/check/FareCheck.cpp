/*
 * Checks fares in two forms, transit feeds and fare files, and reports what it finds as sorted
 * notices. For a feed, prepare parses the fare tables into indexed rules without needing the feed,
 * bind ties those rules to the feed's routes and stops, and run prices each stop pair of the
 * chosen patterns through Data::lookup. That order is required, because lookup reads arrays that
 * bind fills. For fare files, CheckFareFile walks the bytes and passes the records to
 * CheckFareRecords and, when names are given, to CheckRouteNames. Notices carry stop or record
 * indices so that a window can find the cell.
 */
#include "FareCheck.h"

#include <algorithm>
#include <charconv>
#include <future>
#include <map>
#include <set>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "codec/Cp932.h"
#include "fare/FareFile.h"
#include "fare/RouteNames.h"

namespace check {

namespace {

// The one place where a code gets its severity. notice() looks it up here, so a new code has to be
// added to this table before it is used; Codes() hands the same table to callers.
constexpr CodeInfo kCodes[] = {
    {"missing-fare", Severity::Error},
    {"fare-decreases", Severity::Warning},
    {"direction-differs", Severity::Info},
    {"ic-above-cash", Severity::Warning},
    {"ic-partial", Severity::Warning},
    {"zero-fare", Severity::Warning},
    {"unused-fare", Severity::Warning},
    {"unknown-fare", Severity::Warning},
    {"unknown-zone", Severity::Warning},
    {"unknown-route", Severity::Warning},
    {"stop-without-zone", Severity::Warning},
    {"duplicate-rule", Severity::Warning},
    {"conflicting-rule", Severity::Info},
    {"loop-stop", Severity::Info},
    {"too-many-tickets", Severity::Error},
    {"too-many-stops", Severity::Error},
    {"not-cp932", Severity::Warning},
    {"missing-reading", Severity::Info},
    // Fare files.
    {"duplicate-row", Severity::Info},
    {"out-of-range", Severity::Warning},
    {"bad-ticket", Severity::Warning},
    {"bad-count", Severity::Error},
    {"too-many-records", Severity::Error},
    {"truncated", Severity::Error},
    {"trailing-bytes", Severity::Info},
    {"names-unreadable", Severity::Error},
    {"names-mismatch", Severity::Warning},
};

// StopRecord::values holds a cash fare for each ticket and then an IC fare for each, so the checks
// below walk 2 * 72 = 144 values per record.
constexpr int kMaxTickets = 72;
constexpr int kMaxShown = 9999; // four digits; -1 has a look of its own

QString qs(std::string_view s)
{
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// Takes the severity from the code, so the two cannot disagree. a and b are positions in the
// pattern or record list; left at -1 they say that the notice belongs to no pair, or to one stop
// alone.
Notice notice(const char *code, QString pattern, QString from, QString to, QString subject,
              QString message, int a = -1, int b = -1)
{
    return Notice{SeverityOf(code),
                  QString::fromLatin1(code),
                  std::move(pattern),
                  std::move(from),
                  std::move(to),
                  std::move(subject),
                  std::move(message),
                  a,
                  b};
}

// Numbers by value, so record 10 comes after record 9; anything else as text.
int compareField(const QString &x, const QString &y)
{
    static const auto digits = [](const QString &s) {
        return !s.isEmpty() && s.size() < 10 &&
               std::all_of(s.begin(), s.end(), [](QChar c) { return c.isDigit(); });
    };
    // Digit texts of different lengths are ordered by length, and those of equal length by text:
    // "9" comes before "10", and "19" before "20".
    if (digits(x) && digits(y) && x.size() != y.size())
        return x.size() < y.size() ? -1 : 1;
    return x.compare(y);
}

// The result is a view into the caller's text, so it lasts no longer than that text.
std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// Prices as the feed reader takes them ("200", "200.0"); -1 for none or unreadable.
qint64 price(std::string_view s)
{
    // Everything from the first point on is cut: "200.0" and "200.9" both give 200. The whole
    // remainder must be digits, so "12x" gives -1, and a negative amount gives -1 too.
    s = trimmed(s);
    s = s.substr(0, s.find('.'));
    qint64 v = -1;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    return r.ec == std::errc() && r.ptr == s.data() + s.size() && v >= 0 ? v : -1;
}

QString yen(qint64 v)
{
    return QStringLiteral("%1 円").arg(v);
}

} // namespace

QString Notice::line() const
{
    QStringList fields = {
        QString::fromLatin1(SeverityName(severity)), code, pattern, from, to, subject, message};
    // Tabs and line breaks inside a field become spaces, so a notice stays one line of seven
    // tab-separated fields whatever its message holds.
    for (QString &f : fields)
        f.replace(u'\t', u' ').replace(u'\n', u' ').replace(u'\r', u' ');
    return fields.join(u'\t');
}

std::span<const CodeInfo> Codes()
{
    return kCodes;
}

Severity SeverityOf(const char *code)
{
    for (const CodeInfo &c : kCodes) {
        if (std::string_view(c.code) == code)
            return c.severity;
    }
    // An unlisted code stops a debug build here; with assertions off it counts as Info.
    Q_ASSERT_X(false, "SeverityOf", code);
    return Severity::Info;
}

// The subject decides between the two sources of a code. FeedCheck::run puts a stop's id in it,
// while the fare-file checks leave it empty for the same codes and give a record number in from.
bool AboutStop(const Notice &n)
{
    for (const char *code : {"stop-without-zone", "not-cp932", "missing-reading", "loop-stop"}) {
        if (n.code == QLatin1String(code))
            return !n.subject.isEmpty();
    }
    return false;
}

const char *SeverityName(Severity s)
{
    switch (s) {
    case Severity::Error:
        return "error";
    case Severity::Warning:
        return "warning";
    case Severity::Info:
        return "info";
    }
    return "info";
}

// Orders by pattern, from, to, code, subject and message, the first difference deciding. Notices
// without a pattern, such as those about the fare tables, come first because an empty text
// compares lowest. Pointers are paired so that no strings are copied per comparison.
void Sort(std::vector<Notice> &notices)
{
    std::stable_sort(notices.begin(), notices.end(), [](const Notice &x, const Notice &y) {
        for (auto [p, q] : {std::pair{&x.pattern, &y.pattern},
                            {&x.from, &y.from},
                            {&x.to, &y.to},
                            {&x.code, &y.code},
                            {&x.subject, &y.subject},
                            {&x.message, &y.message}}) {
            if (const int c = compareField(*p, *q); c != 0)
                return c < 0;
        }
        return false;
    });
}

Counts Count(std::span<const Notice> notices)
{
    Counts c;
    for (const Notice &n : notices) {
        switch (n.severity) {
        case Severity::Error:
            ++c.errors;
            break;
        case Severity::Warning:
            ++c.warnings;
            break;
        case Severity::Info:
            ++c.infos;
            break;
        }
    }
    return c;
}

QString CountLine(const Counts &c)
{
    return QStringLiteral("%1 errors, %2 warnings, %3 infos")
        .arg(c.errors)
        .arg(c.warnings)
        .arg(c.infos);
}

QStringList FareTableNames()
{
    return {QStringLiteral("fare_attributes.txt"), QStringLiteral("fare_rules.txt")};
}

// ---------------------------------------------------------------------------------------------
// Feeds

struct FeedCheck::Data
{
    // One fare of fare_attributes.txt. An ic of -1 stands for none given or one that could not be
    // read; used is set by any rule that names the fare.
    struct Attr
    {
        std::string id;
        qint64 cash = 0;
        qint64 ic = -1;
        qsizetype line = 0;
        bool used = false;
    };
    // One row of fare_rules.txt. Rows that pricing skips are stored too, so a rule's index in
    // rules is also its row number in the parsed table, which prepare relies on when it compares
    // rows and builds duplicate notices.
    struct Rule
    {
        int attr = -1; // -1: a fare_id fare_attributes.txt lacks
        // How many of route, origin and destination are given, from 0 to 3.
        int specificity = 0;
        int next = -1; // the next rule of the same key, in file order
        qsizetype line = 0;
    };
    // Holds the numbers given to the texts instead of the texts, so that pricing a pair compares
    // integers.
    struct Key
    {
        quint32 route, origin, destination;
        bool operator==(const Key &) const = default;
    };
    struct KeyHash
    {
        size_t operator()(const Key &k) const
        {
            // Equality compares all three fields, so two keys with one hash cost time but cannot
            // be confused.
            return std::hash<quint64>()(
                (quint64(k.route) << 32 | k.origin) * 0x9E3779B97F4A7C15ull ^ k.destination);
        }
    };

    // Differs from 0, which means an empty field. A stop whose zone is kNone still matches rules
    // that leave the zone empty, because lookup tries 0 as the second candidate.
    static constexpr quint32 kNone = ~quint32(0); // a route or zone no rule names

    std::vector<Attr> attrs;
    std::vector<Rule> rules;
    // The rules the import prices by: per key the first, then Rule::next in file order. Keys
    // number the rules' route and zone texts from 1; 0 is "empty".
    std::unordered_map<Key, int, KeyHash> byKey;
    // These own their texts, as the views used while reading point into tables that end with
    // prepare.
    std::unordered_map<std::string, quint32> routeIds, zoneIds;
    std::vector<bool> zonedRouteId; // per route id: a rule of it names a zone
    bool zonedForAll = false;       // a rule for every route names a zone
    // The feed's side, once bound.
    std::vector<quint32> routeKey; // per route
    std::vector<quint32> stopZone; // per stop; 0: none
    std::vector<bool> zonePriced;  // per route: some rule it may use names a zone
    // prepare writes the notices that need the tables alone; bind adds those that need the feed,
    // and replaces them if it is called again.
    std::vector<Notice> tableNotices;
    // Which of the eight forms of a key (route, origin, destination each given or not) any
    // rule has: a form no rule has is not looked up.
    bool forms[2][2][2] = {};

    struct Priced
    {
        int rule = -1; // the winner; -1: none
        bool conflict = false;
    };

    // Finds the rule that prices a ride from stop a to stop b on a route. The arguments are
    // indices into the feed given to bind, which has to have run. If tied is given, it receives
    // every rule as specific as the winner, the winner included.
    Priced lookup(int route, int a, int b, std::vector<int> *tied = nullptr) const
    {
        // For each field the given value is tried first, then 0 for rules that leave it empty. A
        // route's key is not 0, since bind gives kNone for an empty id, so the route loop needs no
        // skip like the zone loops have.
        const quint32 routes[2] = {routeKey[size_t(route)], 0};
        const quint32 origins[2] = {stopZone[size_t(a)], 0};
        const quint32 destinations[2] = {stopZone[size_t(b)], 0};
        Priced p;
        int bestSpecificity = -1;
        // Lowest and highest price per specificity, indexed 0 to 3; -1 marks a level at which no
        // rule matched.
        qint64 low[4] = {-1, -1, -1, -1}, high[4] = {-1, -1, -1, -1};
        // As the import chooses: the most fields given, then the lowest price, the first
        // such rule of a key and the first key in this order. A zone left empty is visited
        // once, so no rule counts twice.
        for (int r = 0; r < 2; ++r) {
            for (int o = 0; o < 2; ++o) {
                if (o == 1 && origins[0] == 0)
                    continue;
                for (int d = 0; d < 2; ++d) {
                    if (d == 1 && destinations[0] == 0)
                        continue;
                    // The forms test spares a hash lookup for shapes of key that no rule has. It
                    // treats kNone as a given field, so kNone needs its own test.
                    if (!forms[routes[r] == 0][origins[o] == 0][destinations[d] == 0] ||
                        routes[r] == kNone || origins[o] == kNone || destinations[d] == kNone)
                        continue;
                    const auto it = byKey.find(Key{routes[r], origins[o], destinations[d]});
                    if (it == byKey.end())
                        continue;
                    for (int i = it->second; i >= 0; i = rules[size_t(i)].next) {
                        const Rule &rule = rules[size_t(i)];
                        const qint64 cash = attrs[size_t(rule.attr)].cash;
                        const int s = rule.specificity;
                        if (low[s] < 0 || cash < low[s])
                            low[s] = cash;
                        high[s] = std::max(high[s], cash);
                        // Specificity goes before price: a route-only rule of 200 loses to a
                        // two-zone rule of 250. If another two-zone rule costs 230, that one wins.
                        // The strict comparison keeps the earlier rule when prices are equal.
                        if (p.rule < 0 || s > bestSpecificity ||
                            (s == bestSpecificity &&
                             cash < attrs[size_t(rules[size_t(p.rule)].attr)].cash)) {
                            p.rule = i;
                            bestSpecificity = s;
                        }
                        if (tied)
                            tied->push_back(i);
                    }
                }
            }
        }
        if (p.rule < 0)
            return p;
        // Compares prices at the winning level alone. In the case of 250 and 230 with both zones
        // given, low and high differ and the pair is in conflict; equal prices are not a conflict
        // even when the fares have different ids.
        p.conflict = low[bestSpecificity] != high[bestSpecificity];
        // While the loops run the winning level is not yet known, so every match was collected;
        // the less specific ones are dropped now.
        if (tied)
            std::erase_if(*tied,
                          [&](int i) { return rules[size_t(i)].specificity != bestSpecificity; });
        return p;
    }

    // Needs a Priced with a rule: with rule at -1 the index would be far out of range. Callers
    // test that first.
    const Attr &attrOf(const Priced &p) const { return attrs[size_t(rules[size_t(p.rule)].attr)]; }
    qint64 cash(const Priced &p) const { return attrOf(p).cash; }
    qint64 ic(const Priced &p) const { return attrOf(p).ic; }
};

// Data is complete in this file alone, which is why the move members and the destructor needed by
// unique_ptr are defined here.
FeedCheck::FeedCheck()
    : d(std::make_unique<Data>())
{}
FeedCheck::FeedCheck(FeedCheck &&) noexcept = default;
FeedCheck &FeedCheck::operator=(FeedCheck &&) noexcept = default;
FeedCheck::~FeedCheck() = default;

// Builds all that can be known without the feed, so it can run while the feed is still loading. It
// parses both tables, numbers the fares, routes and zones, chains rules by key, and then looks for
// table faults. A table that does not parse ends it with that error.
gtfs::Result<FeedCheck> FeedCheck::prepare(const gtfs::FeedFiles &files)
{
    FeedCheck fc;
    Data &d = *fc.d;
    const auto table = [&](const QString &name,
                           std::span<const gtfs::Column> cols) -> gtfs::Result<gtfs::Table> {
        const auto it = files.find(name);
        // A missing table counts as an empty one, not as an error. The check then goes on without
        // rules, and run reports the missing fares pair by pair.
        if (it == files.end())
            return gtfs::Table{};
        return gtfs::ParseCsv(it->second, name, cols);
    };
    // The order here is the column number used with at(): 0 is the fare's id, 1 the price, 2 the
    // IC price.
    static constexpr gtfs::Column attrCols[] = {
        {"fare_id", true}, {"price", true}, {"ic_price", false}};
    auto ra = table(QStringLiteral("fare_attributes.txt"), attrCols);
    if (auto *e = std::get_if<gtfs::Error>(&ra))
        return *e;
    static constexpr gtfs::Column ruleCols[] = {{"fare_id", true},
                                                {"route_id", false},
                                                {"origin_id", false},
                                                {"destination_id", false},
                                                {"contains_id", false}};
    auto rr = table(QStringLiteral("fare_rules.txt"), ruleCols);
    if (auto *e = std::get_if<gtfs::Error>(&rr))
        return *e;
    const gtfs::Table &ta = std::get<gtfs::Table>(ra);
    const gtfs::Table &tr = std::get<gtfs::Table>(rr);

    // Texts looked up by view: the tables' cells outlive every lookup here.
    std::unordered_map<std::string_view, int> attrIndex;
    attrIndex.reserve(ta.rows());
    for (size_t i = 0; i < ta.rows(); ++i) {
        // The first of two rows with one fare_id counts, as in the import.
        if (!attrIndex.try_emplace(ta.at(i, 0), int(d.attrs.size())).second)
            continue;
        const std::string_view icText = trimmed(ta.at(i, 2));
        // An unreadable price becomes 0, which run shows as a zero fare where the rule applies. An
        // unreadable IC price becomes -1, the same as none.
        d.attrs.push_back({std::string(ta.at(i, 0)), std::max<qint64>(0, price(ta.at(i, 1))),
                           icText.empty() ? -1 : price(icText), ta.line(i)});
    }

    std::unordered_map<std::string_view, quint32> zones, routes;
    // Numbers a text at its first appearance, from 1 upward, and returns the same number after
    // that. An empty text is 0 and takes no number.
    const auto idOf = [](std::unordered_map<std::string_view, quint32> &ids,
                         std::string_view text) -> quint32 {
        if (text.empty())
            return 0;
        return ids.try_emplace(text, quint32(ids.size() + 1)).first->second;
    };

    // A set, so a fare missing from the attributes is reported once however many rules name it.
    std::set<std::string_view> unknownFares;
    // Rows equal in every field: found among rows of one hash, sorted.
    std::vector<std::pair<quint64, int>> hashes;
    d.byKey.reserve(tr.rows());
    d.rules.reserve(tr.rows());
    // Indexed by the key's first rule. It lets a rule be appended to its chain without walking it,
    // which matters when thousands of rows share one key.
    std::vector<int> lastOfHead(tr.rows(), -1); // for a key's first rule: its last one
    std::vector<bool> zonedRouteId(1, false);
    for (size_t i = 0; i < tr.rows(); ++i) {
        const std::string_view fareId = tr.at(i, 0), routeId = tr.at(i, 1);
        const std::string_view origin = tr.at(i, 2), destination = tr.at(i, 3);
        const std::string_view contains = tr.at(i, 4);
        const int index = int(d.rules.size());
        Data::Rule rule;
        rule.line = tr.line(i);
        const auto attr = attrIndex.find(fareId);
        rule.attr = attr == attrIndex.end() ? -1 : attr->second;
        // Set before the test for skipped rules, so a fare named just by a contains_id rule is not
        // reported as unused.
        if (rule.attr >= 0)
            d.attrs[size_t(rule.attr)].used = true;
        else
            unknownFares.insert(fareId);
        const quint32 route = idOf(routes, routeId);
        const quint32 zo = idOf(zones, origin), zd = idOf(zones, destination);
        // The number is not needed by the rule, but it enters the zone in zoneIds, so that bind
        // can report a contains_id zone that no stop has.
        idOf(zones, contains);
        rule.specificity = int(route != 0) + int(zo != 0) + int(zd != 0);
        // What the import skips: unknown fares, rules by the zones passed through (and, once
        // bound, rules of routes the feed lacks: no route reaches their keys). Equal rows
        // the import uses share a key and a fare, so they are found along the key's chain;
        // among the rest by hash below.
        if (rule.attr < 0 || !contains.empty()) {
            // The hash only gathers candidates; sameFields compares the actual texts before two
            // rows are called equal.
            quint64 h = 0;
            for (std::string_view f : {fareId, routeId, origin, destination, contains})
                h = (h ^ std::hash<std::string_view>()(f)) * 0x100000001B3ull;
            hashes.emplace_back(h, index);
        } else {
            const Data::Key key{route, zo, zd};
            d.forms[key.route == 0][key.origin == 0][key.destination == 0] = true;
            // The map keeps the first rule of a key and later ones are linked behind it. If rules
            // 4, 9 and 12 share a key, byKey holds 4, next leads from 4 to 9 and from 9 to 12, and
            // lastOfHead[4] moves from 4 to 9 to 12.
            const auto [head, fresh] = d.byKey.try_emplace(key, index);
            if (fresh) {
                lastOfHead[size_t(index)] = index;
            } else {
                int &last = lastOfHead[size_t(head->second)];
                d.rules[size_t(last)].next = index;
                last = index;
            }
            if (zo != 0 || zd != 0) {
                if (route == 0)
                    d.zonedForAll = true;
                // The vector grows with the highest route number seen so far; the max keeps a
                // lower number from shrinking it.
                zonedRouteId.resize(std::max(zonedRouteId.size(), size_t(route) + 1), false);
                zonedRouteId[route] = true;
            }
        }
        d.rules.push_back(rule);
    }
    d.zonedRouteId = std::move(zonedRouteId);
    // The views are copied into strings here, before the parsed tables go out of scope.
    for (const auto &[text, id] : zones)
        d.zoneIds.emplace(std::string(text), id);
    for (const auto &[text, id] : routes)
        d.routeIds.emplace(std::string(text), id);

    const auto sameFields = [&tr](size_t x, size_t y) {
        for (int c = 0; c < 5; ++c) {
            if (tr.at(x, c) != tr.at(y, c))
                return false;
        }
        return true;
    };
    // Ordered by the first row, so duplicate groups come out in file order although byKey is
    // walked in no particular order.
    std::map<int, std::vector<int>> sameRows; // the first row of each, the later ones
    std::vector<std::pair<int, int>> chain;   // attr, rule
    for (const auto &[key, head] : d.byKey) {
        if (d.rules[size_t(head)].next < 0)
            continue;
        chain.clear();
        for (int r = head; r >= 0; r = d.rules[size_t(r)].next)
            chain.emplace_back(d.rules[size_t(r)].attr, r);
        // Sorting by fare and then by rule puts equal rows side by side, oldest first. The pairs
        // (2, 4), (0, 7), (2, 9) become (0, 7), (2, 4), (2, 9), and rule 9 is filed as a repeat of
        // rule 4.
        std::sort(chain.begin(), chain.end());
        for (size_t k = 1, first = 0; k < chain.size(); ++k) {
            if (chain[k].first != chain[first].first)
                first = k;
            else
                sameRows[chain[first].second].push_back(chain[k].second);
        }
    }
    std::sort(hashes.begin(), hashes.end());
    for (size_t i = 0; i < hashes.size();) {
        size_t j = i + 1;
        while (j < hashes.size() && hashes[j].first == hashes[i].first)
            ++j;
        // Within one hash, by row: each row joins the first earlier row equal to it, which
        // has none before it and so is its group's first.
        for (size_t k = i + 1; k < j; ++k) {
            for (size_t m = i; m < k; ++m) {
                if (sameFields(size_t(hashes[m].second), size_t(hashes[k].second))) {
                    sameRows[hashes[m].second].push_back(hashes[k].second);
                    break;
                }
            }
        }
        i = j;
    }

    std::vector<Notice> &out = d.tableNotices;
    for (const Data::Attr &a : d.attrs) {
        // A fare without an IC price holds -1 and cash is at least 0, so it cannot trigger this.
        if (a.ic > a.cash)
            out.push_back(
                notice("ic-above-cash", {}, {}, {}, qs(a.id),
                       QStringLiteral("運賃「%1」の IC 運賃 %2 が現金の %3 より高いです。")
                           .arg(qs(a.id), yen(a.ic), yen(a.cash))));
        if (!a.used)
            out.push_back(notice("unused-fare", {}, {}, {}, qs(a.id),
                                 QStringLiteral("運賃「%1」（%2）を使う規則が fare_rules.txt "
                                                "にありません。")
                                     .arg(qs(a.id), yen(a.cash))));
    }
    for (std::string_view f : unknownFares)
        out.push_back(notice("unknown-fare", {}, {}, {}, qs(f),
                             QStringLiteral("fare_rules.txt の運賃「%1」が fare_attributes.txt "
                                            "にないので、その規則は使いません。")
                                 .arg(qs(f))));
    // Each group gives one notice that lists all its line numbers, the first row's included.
    for (const auto &[first, later] : sameRows) {
        QStringList lines{QString::number(d.rules[size_t(first)].line)};
        for (int r : later)
            lines << QString::number(d.rules[size_t(r)].line);
        out.push_back(notice("duplicate-rule", {}, {}, {}, qs(std::string(tr.at(size_t(first), 0))),
                             QStringLiteral("fare_rules.txt の %1 行目はどれも同じ規則です。")
                                 .arg(lines.join(QStringLiteral("、")))));
    }
    return fc;
}

// Fills the arrays that run parallel to feed.routes and feed.stops, and reports routes and zones
// the rules name but the feed lacks. It can be called again for another feed: the arrays are
// rebuilt and the earlier feed's notices removed first.
void FeedCheck::bind(const gtfs::Feed &feed)
{
    Data &d = *this->d;
    // Three answers: 0 for an empty text, kNone for a text that no rule uses, otherwise the number
    // prepare gave it.
    const auto find = [](const std::unordered_map<std::string, quint32> &ids,
                         const std::string &text) -> quint32 {
        if (text.empty())
            return 0;
        const auto it = ids.find(text);
        return it == ids.end() ? Data::kNone : it->second;
    };
    // A route with an empty id is reached by the rules for every route alone.
    d.routeKey.clear();
    d.zonePriced.clear();
    std::set<quint32> routesFound;
    for (const gtfs::Route &r : feed.routes) {
        const quint32 key = r.id.empty() ? Data::kNone : find(d.routeIds, r.id);
        d.routeKey.push_back(key);
        routesFound.insert(key);
        d.zonePriced.push_back(
            d.zonedForAll ||
            (key != Data::kNone && key < d.zonedRouteId.size() && d.zonedRouteId[key]));
    }
    d.stopZone.clear();
    std::set<quint32> zonesFound;
    for (const gtfs::Stop &s : feed.stops) {
        d.stopZone.push_back(find(d.zoneIds, s.zone));
        zonesFound.insert(d.stopZone.back());
    }
    std::vector<Notice> &out = d.tableNotices;
    // These two codes depend on the feed. The other notices come from the tables alone and stay
    // valid across calls.
    std::erase_if(out, [](const Notice &n) {
        return n.code == QLatin1String("unknown-route") || n.code == QLatin1String("unknown-zone");
    });
    for (const auto &[text, id] : d.routeIds) {
        if (!routesFound.count(id))
            out.push_back(notice("unknown-route", {}, {}, {}, qs(text),
                                 QStringLiteral("fare_rules.txt の路線「%1」が routes.txt "
                                                "にありません。")
                                     .arg(qs(text))));
    }
    for (const auto &[text, id] : d.zoneIds) {
        if (!zonesFound.count(id))
            out.push_back(
                notice("unknown-zone", {}, {}, {}, qs(text),
                       QStringLiteral("fare_rules.txt のゾーン「%1」の停留所がありません。")
                           .arg(qs(text))));
    }
}

// Does prepare and bind in one go for a feed already loaded. An error from prepare is returned as
// it is, with nothing bound.
gtfs::Result<FeedCheck> FeedCheck::make(const gtfs::Feed &feed, const gtfs::FeedFiles &files)
{
    auto prepared = prepare(files);
    if (auto *fc = std::get_if<FeedCheck>(&prepared))
        fc->bind(feed);
    return prepared;
}

gtfs::Result<FeedForCheck> LoadFeedForCheck(const QString &path, const gtfs::LoadLimits &limits)
{
    // The fare tables are prepared on a thread of their own while the feed is read.
    auto tables = gtfs::ReadFeedFiles(path, FareTableNames(), limits.maxTextBytes);
    // Declared after tables, and so destroyed before it. The task reads the files through a
    // pointer into tables, and a future from std::async waits for its task when destroyed, so the
    // files outlive the task even if loading the feed throws.
    std::future<gtfs::Result<FeedCheck>> prepared;
    if (const auto *files = std::get_if<gtfs::FeedFiles>(&tables))
        prepared = std::async(std::launch::async, [files] { return FeedCheck::prepare(*files); });
    auto feed = gtfs::LoadFeed(path, {}, limits);
    // The result is collected before either error is looked at, so the task has ended on every
    // return below. If the tables could not be read, no task was started and their error takes its
    // place.
    auto check =
        prepared.valid() ? prepared.get() : gtfs::Result<FeedCheck>(std::get<gtfs::Error>(tables));
    // When both sides failed, the feed's error is the one returned.
    if (auto *e = std::get_if<gtfs::Error>(&feed))
        return *e;
    if (auto *e = std::get_if<gtfs::Error>(&check))
        return *e;
    FeedForCheck out{std::move(std::get<gtfs::Feed>(feed)), std::move(std::get<FeedCheck>(check))};
    // bind stores indices and numbers, not pointers into the feed, so moving the result afterwards
    // does no harm.
    out.check.bind(out.feed);
    return out;
}

std::vector<Notice> FeedCheck::run(const gtfs::Feed &feed,
                                   std::span<const gtfs::Pattern *const> patterns,
                                   bool tables) const
{
    // feed has to be the one given to bind, as routes and stops are looked up by position. The
    // patterns have to point into feed.patterns: the search for opposite directions tells a
    // pattern from itself by address.
    std::vector<Notice> out;
    if (tables)
        out = d->tableNotices;
    const auto id = [&](int stop) { return qs(feed.stops[size_t(stop)].id); };
    const auto name = [&](int stop) {
        return QStringLiteral("「%1」").arg(feed.stops[size_t(stop)].name);
    };
    const auto fareText = [&](const Data::Priced &p) {
        const Data::Attr &a = d->attrOf(p);
        return a.ic >= 0 && a.ic != a.cash
                   ? QStringLiteral("%1（IC %2、%3）").arg(yen(a.cash), yen(a.ic), qs(a.id))
                   : QStringLiteral("%1（%2）").arg(yen(a.cash), qs(a.id));
    };

    // Where each pattern of a route lets passengers on and off, for the other direction.
    struct Reach
    {
        // For each stop, the first place in the pattern where passengers may board and the last
        // where they may alight. If the first lies before the second, some ride between the two
        // stops is possible.
        std::unordered_map<int, int> firstBoarding, lastAlighting;
    };
    std::unordered_map<const gtfs::Pattern *, Reach> reach;
    // Worked out when first asked for and kept, since the same pattern is consulted for many
    // pairs. References into an unordered_map survive later insertions, so the returned one stays
    // good.
    const auto reachOf = [&](const gtfs::Pattern &q) -> const Reach & {
        auto [it, added] = reach.try_emplace(&q);
        if (added) {
            for (size_t i = 0; i < q.stops.size(); ++i) {
                // A position past the end of the flags counts as allowed. try_emplace keeps the
                // first boarding place, while the plain assignment further down lets the last
                // alighting place win.
                if (i >= q.boarding.size() || q.boarding[i])
                    it->second.firstBoarding.try_emplace(q.stops[i], int(i));
                if (i >= q.alighting.size() || q.alighting[i])
                    it->second.lastAlighting[q.stops[i]] = int(i);
            }
        }
        return it->second;
    };
    std::vector<std::vector<const gtfs::Pattern *>> byRoute(feed.routes.size());
    for (const gtfs::Pattern &q : feed.patterns)
        byRoute[size_t(q.route)].push_back(&q);

    struct IcSeen
    {
        int with = -1, without = -1; // a fare of each kind
    };
    std::map<int, IcSeen> icByRoute;
    // Sets, so a stop served by several patterns gets its own notices once.
    std::set<int> stopsSeen;
    std::set<int> zonedStops;

    for (const gtfs::Pattern *pp : patterns) {
        const gtfs::Pattern &p = *pp;
        const int n = int(p.stops.size());
        const QString pid = p.id;
        for (int s : p.stops) {
            stopsSeen.insert(s);
            // Remembers stops on routes that some zone rule can price; for the rest a missing zone
            // has no effect and is not reported.
            if (d->zonePriced[size_t(p.route)])
                zonedStops.insert(s);
        }
        const auto boards = [&](int i) {
            return size_t(i) >= p.boarding.size() || p.boarding[size_t(i)];
        };
        const auto alights = [&](int i) {
            return size_t(i) >= p.alighting.size() || p.alighting[size_t(i)];
        };
        if (n > DataIo::kTableRows)
            out.push_back(notice("too-many-stops", pid, {}, {}, {},
                                 QStringLiteral("停留所が %1 あり、運賃データの %2 を超えます。")
                                     .arg(n)
                                     .arg(DataIo::kTableRows)));

        // Patterns of the same route that may run the other way. Those with the same non-empty
        // direction are left out; a pattern with no direction given stays in, and the order of its
        // stops decides later.
        std::vector<const gtfs::Pattern *> others;
        for (const gtfs::Pattern *q : byRoute[size_t(p.route)]) {
            if (q != &p && !(!q->directionId.isEmpty() && q->directionId == p.directionId))
                others.push_back(q);
        }

        // Every pair's fare, a before b: the staging below looks at all of them.
        std::vector<Data::Priced> priced(size_t(n) * size_t(n));
        IcSeen &ic = icByRoute[p.route];
        for (int a = 0; a < n; ++a) {
            int before = -1; // the last stop of the row with a fare
            for (int b = a + 1; b < n; ++b) {
                Data::Priced &f = priced[size_t(a) * size_t(n) + size_t(b)];
                // The fare is stored before the boarding test, because the loop-stop and ticket
                // checks further down also read pairs that no passenger can ride.
                f = d->lookup(p.route, p.stops[size_t(a)], p.stops[size_t(b)]);
                if (!boards(a) || !alights(b))
                    continue;
                const int sa = p.stops[size_t(a)], sb = p.stops[size_t(b)];
                if (f.rule < 0) {
                    out.push_back(notice(
                        "missing-fare", pid, id(sa), id(sb), {},
                        QStringLiteral("%1から%2までの運賃がありません。").arg(name(sa), name(sb)),
                        a, b));
                    // before is left as it was, so the next fare is compared with the last one
                    // found, across the gap.
                    continue;
                }
                // The fare_id's text is made only for a notice.
                const auto fareId = [&] { return qs(d->attrOf(f).id); };
                (d->ic(f) >= 0 ? ic.with : ic.without) = d->rules[size_t(f.rule)].attr;
                if (d->cash(f) == 0)
                    out.push_back(notice(
                        "zero-fare", pid, id(sa), id(sb), fareId(),
                        QStringLiteral("%1から%2までの運賃が 0 円です。").arg(name(sa), name(sb)),
                        a, b));
                // Each fare is measured against the one just before it, not the highest so far:
                // for 200, 250, 230, 240 the 230 is reported and the 240 is not.
                if (before >= 0) {
                    const Data::Priced &prev = priced[size_t(a) * size_t(n) + size_t(before)];
                    if (d->cash(f) < d->cash(prev))
                        out.push_back(notice(
                            "fare-decreases", pid, id(sa), id(sb), fareId(),
                            QStringLiteral("%1から%2までは %3で、手前の%4までの %5より安いです。")
                                .arg(name(sa), name(sb), yen(d->cash(f)),
                                     name(p.stops[size_t(before)]), yen(d->cash(prev))),
                            a, b));
                }
                before = b;
                // The tied rules are gathered by a second lookup, made for conflicting pairs
                // alone, so that ordinary pairs do not pay for a list.
                if (f.conflict) {
                    std::vector<int> tied;
                    d->lookup(p.route, sa, sb, &tied);
                    QStringList rivals;
                    for (int r : tied) {
                        const Data::Attr &at = d->attrs[size_t(d->rules[size_t(r)].attr)];
                        const QString item = QStringLiteral("%1 %2").arg(qs(at.id), yen(at.cash));
                        // Rules with the same fare and price read alike, so each such text is
                        // listed once.
                        if (!rivals.contains(item))
                            rivals << item;
                    }
                    out.push_back(notice(
                        "conflicting-rule", pid, id(sa), id(sb), fareId(),
                        QStringLiteral("%1から%2までに同じ詳しさの規則が%3"
                                       "とあり、いちばん安い %4 の %5を使います。")
                            .arg(name(sa), name(sb),
                                 QStringLiteral("（%1）").arg(rivals.join(QStringLiteral("、"))),
                                 fareId(), yen(d->cash(f))),
                        a, b));
                }
                for (const gtfs::Pattern *q : others) {
                    const Reach &r = reachOf(*q);
                    const auto on = r.firstBoarding.find(sb);
                    const auto off = r.lastAlighting.find(sa);
                    // The other pattern counts if a passenger can board at sb and get off at sa
                    // later in it.
                    if (on == r.firstBoarding.end() || off == r.lastAlighting.end() ||
                        on->second >= off->second)
                        continue;
                    const Data::Priced back = d->lookup(p.route, sb, sa);
                    // A missing return fare is not reported here; it shows up as missing-fare when
                    // that pattern is itself checked.
                    if (back.rule >= 0 && (d->cash(back) != d->cash(f) || d->ic(back) != d->ic(f)))
                        out.push_back(
                            notice("direction-differs", pid, id(sa), id(sb), fareId(),
                                   QStringLiteral("%1から%2までは %3、逆向き（%4）は %5"
                                                  "です。")
                                       .arg(name(sa), name(sb), fareText(f), q->id, fareText(back)),
                                   a, b));
                    // One suitable pattern is enough: the fare depends on the route and the two
                    // stops' zones, so another pattern of the route would give the same price.
                    break;
                }
            }
        }

        // A stop called at twice is two stops to the import: each call has a record.
        std::map<int, std::vector<int>> calls;
        for (int i = 0; i < n; ++i)
            calls[p.stops[size_t(i)]].push_back(i);
        for (const auto &[stop, at] : calls) {
            if (at.size() < 2)
                continue;
            QStringList places;
            for (int i : at)
                places << QStringLiteral("%1 番目").arg(i + 1);
            // The fare quoted is from the first call to the last. They are different positions
            // with first below last, so the pair was priced above.
            const int first = at.front(), last = at.back();
            const Data::Priced &f = priced[size_t(first) * size_t(n) + size_t(last)];
            const QString fare = f.rule < 0 ? QStringLiteral("その間の運賃はありません")
                                            : QStringLiteral("%1 番目から %2 番目までは %3")
                                                  .arg(first + 1)
                                                  .arg(last + 1)
                                                  .arg(fareText(f));
            out.push_back(
                notice("loop-stop", pid, {}, {}, id(stop),
                       QStringLiteral("%1に %2 回停まります（%3）。取り込みでは別の停留所と"
                                      "して整理券を出し、%4です。")
                           .arg(name(stop))
                           .arg(at.size())
                           .arg(places.join(QStringLiteral("、")), fare)));
        }

        // Ticket numbers joined by fare stage, as the import joins them.
        if (n > kMaxTickets) {
            // A missing fare is given as 0 without IC, so two stops that both lack a fare to some
            // stop still compare as equal there.
            const auto value = [&](int a, int b) {
                const Data::Priced &f = priced[size_t(a) * size_t(n) + size_t(b)];
                return f.rule < 0 ? std::pair<qint64, qint64>{0, -1}
                                  : std::pair{d->cash(f), d->ic(f)};
            };
            int tickets = 0, issuer = 0;
            // A stop joins the current ticket if its fares to all later stops equal the issuer's.
            // With 200 and 300 from stops 0 and 1 to stops 2 and 3, and 200 from 2 to 3, stop 1
            // joins 0, stop 2 opens a second ticket, and stop 3, with nothing after it, joins: two
            // tickets.
            for (int s = 0; s < n; ++s) {
                bool join = s > 0;
                for (int t = s + 1; t < n && join; ++t)
                    join = value(issuer, t) == value(s, t);
                if (!join) {
                    issuer = s;
                    ++tickets;
                }
            }
            if (tickets > kMaxTickets)
                out.push_back(
                    notice("too-many-tickets", pid, {}, {}, {},
                           QStringLiteral("運賃区間ごとにまとめても整理券番号が %1 あり、%2 "
                                          "を超えます。")
                               .arg(tickets)
                               .arg(kMaxTickets)));
        }
    }

    // Reports a route when some of its rideable pairs have an IC fare and others do not, with one
    // fare of each kind as an example. Routes with no priced pair still hold -1 in both and are
    // skipped.
    for (const auto &[route, seen] : icByRoute) {
        if (seen.with < 0 || seen.without < 0)
            continue;
        const gtfs::Route &r = feed.routes[size_t(route)];
        out.push_back(
            notice("ic-partial", {}, {}, {}, qs(r.id),
                   QStringLiteral("路線「%1」の運賃には IC 運賃のあるもの（%2 など）とない"
                                  "もの（%3 など）があります。")
                       .arg(r.displayName(), qs(d->attrs[size_t(seen.with)].id),
                            qs(d->attrs[size_t(seen.without)].id))));
    }
    for (int s : stopsSeen) {
        const gtfs::Stop &stop = feed.stops[size_t(s)];
        if (zonedStops.count(s) && stop.zone.empty())
            out.push_back(
                notice("stop-without-zone", {}, {}, {}, id(s),
                       QStringLiteral("%1にはゾーンがありません（親の駅にも）。").arg(name(s))));
        if (!codec::canEncodeCp932(stop.name))
            out.push_back(
                notice("not-cp932", {}, {}, {}, id(s),
                       QStringLiteral("%1には Shift_JIS にない文字があり、運賃データでは 〓 "
                                      "になります。")
                           .arg(name(s))));
        if (feed.names(s).reading.isEmpty())
            out.push_back(notice("missing-reading", {}, {}, {}, id(s),
                                 QStringLiteral("%1に読み（ja-Hrkt）がありません。").arg(name(s))));
    }
    // This also settles the order of the table notices, some of which bind gathers from unordered
    // maps.
    Sort(out);
    return out;
}

// ---------------------------------------------------------------------------------------------
// Fare files

std::vector<Notice> CheckFareRecords(std::span<const StopRecord> records)
{
    // Works on the records alone, so it serves an open route as well as a file. Here a pair's from
    // and to are record numbers counted from 1, while a and b count from 0.
    std::vector<Notice> out;
    const int n = int(records.size());
    const auto rec = [](int i) { return QString::number(i + 1); };
    const auto stop = [&](int i) {
        return QStringLiteral("「%1」（%2 件目）").arg(records[size_t(i)].name).arg(i + 1);
    };
    const auto valueName = [](int v) { return QStringLiteral("v%1").arg(v); };

    // The stop that issues each ticket: the first record with it.
    std::vector<int> issuer(kMaxTickets + 1, -1);
    for (int i = 0; i < n; ++i) {
        const int t = records[size_t(i)].ticketNumber;
        if (t < 1 || t > kMaxTickets) {
            out.push_back(
                notice("bad-ticket", {}, rec(i), {}, {},
                       QStringLiteral("%1の整理券番号 %2 は 1〜%3 にないので、運賃を引けません。")
                           .arg(stop(i))
                           .arg(t)
                           .arg(kMaxTickets),
                       i));
            // The ticket number indexes issuer and the value columns, so a record with a number
            // outside the range must not go on to the line below.
            continue;
        }
        // The first record with a ticket keeps it; later records with the same number share its
        // fares.
        if (issuer[size_t(t)] < 0)
            issuer[size_t(t)] = i;
    }
    for (int i = 0; i < n; ++i) {
        // v counts from 1 to match the names in the notices: v1 to v72 are cash fares, v73 to v144
        // IC fares.
        for (int v = 1; v <= 2 * kMaxTickets; ++v) {
            const int x = records[size_t(i)].values[size_t(v - 1)];
            if (x < -1 || x > kMaxShown)
                out.push_back(notice("out-of-range", {}, rec(i), {}, valueName(v),
                                     QStringLiteral("%1のデータ %2 の値 %3 は運賃表示の -1〜%4 に"
                                                    "収まりません。")
                                         .arg(stop(i), valueName(v))
                                         .arg(x)
                                         .arg(kMaxShown),
                                     i));
        }
    }

    // The cash fare at record b for ticket t, with t from 1 to 72. The row and pair checks start
    // from the ticket's issuer and look at later records alone.
    const auto fare = [&](int t, int b) { return int(records[size_t(b)].values[size_t(t - 1)]); };
    // Neither 0 nor -1 counts as a fare.
    const auto isFare = [](int x) { return x > 0; };
    for (int t = 1; t <= kMaxTickets; ++t) {
        const int a = issuer[size_t(t)];
        if (a < 0)
            continue;
        // Finds the stretch of the ticket's column that holds fares, so that zeros before it and
        // after it can be told from holes within it.
        int lastFare = -1, firstFare = -1;
        for (int b = a + 1; b < n; ++b) {
            if (isFare(fare(t, b))) {
                lastFare = b;
                if (firstFare < 0)
                    firstFare = b;
            }
        }
        for (int b = a + 1; b < n; ++b) {
            const int x = fare(t, b);
            // Only a 0 strictly inside the stretch is reported: for 0, 200, 0, 250, 0 that is the
            // middle one. A -1 is not taken for a hole.
            if (x == 0 && firstFare >= 0 && firstFare < b && b < lastFare)
                out.push_back(notice("missing-fare", {}, rec(a), rec(b), valueName(t),
                                     QStringLiteral("%1から%2までが 0 で、前後には運賃があります。")
                                         .arg(stop(a), stop(b)),
                                     a, b));
            // Compares with the record directly before, and only when both are fares, so a drop
            // across a hole is not reported here, unlike in FeedCheck::run.
            if (b > a + 1 && isFare(x) && isFare(fare(t, b - 1)) && x < fare(t, b - 1))
                out.push_back(
                    notice("fare-decreases", {}, rec(a), rec(b), valueName(t),
                           QStringLiteral("%1から%2までは %3で、手前の%4までの %5より安いです。")
                               .arg(stop(a), stop(b), yen(x), stop(b - 1), yen(fare(t, b - 1))),
                           a, b));
        }
    }

    // Two stops in a row with other tickets but the same fares onward: one fare stage.
    for (int a = 0; a + 2 < n; ++a) {
        // The bound a + 2 < n leaves at least one later stop to compare; without one, any two
        // neighbours would count as equal. Both records have to be the issuers of their tickets,
        // since a later holder of a ticket would repeat another pair's result.
        const int t = records[size_t(a)].ticketNumber, u = records[size_t(a + 1)].ticketNumber;
        if (t == u || t < 1 || t > kMaxTickets || u < 1 || u > kMaxTickets ||
            issuer[size_t(t)] != a || issuer[size_t(u)] != a + 1)
            continue;
        bool same = true;
        // Cash and IC fares must both agree at each later stop; one difference ends the loop.
        for (int c = a + 2; c < n && same; ++c)
            same = fare(t, c) == fare(u, c) &&
                   records[size_t(c)].values[size_t(kMaxTickets + t - 1)] ==
                       records[size_t(c)].values[size_t(kMaxTickets + u - 1)];
        if (same)
            out.push_back(notice("duplicate-row", {}, rec(a), rec(a + 1), valueName(u),
                                 QStringLiteral("%1と%2は、その先の運賃がみな同じです（運賃区間に"
                                                "まとめられます）。")
                                     .arg(stop(a), stop(a + 1)),
                                 a, a + 1));
    }
    Sort(out);
    return out;
}

std::vector<Notice> CheckRouteNames(std::span<const StopRecord> records, const QByteArray &names)
{
    // Entries and records are matched by position, not by name. A file that does not parse gives
    // one notice and no comparison.
    std::vector<Notice> out;
    const auto parsed = fare::routenames::Parse(names);
    if (const auto *e = std::get_if<fare::routenames::Error>(&parsed)) {
        out.push_back(notice(
            "names-unreadable", {}, {}, {}, {},
            e->line > 0 ? QStringLiteral("名前ファイルの %1 行目: %2").arg(e->line).arg(e->message)
                        : QStringLiteral("名前ファイル: %1").arg(e->message)));
    } else {
        const auto &entries = std::get<std::vector<fare::routenames::Entry>>(parsed);
        if (entries.size() != records.size())
            out.push_back(notice("names-mismatch", {}, {}, {}, {},
                                 QStringLiteral("名前ファイルは %1 件、運賃データは %2 件です。")
                                     .arg(entries.size())
                                     .arg(records.size())));
        // Stops at the shorter list. The difference in length has been reported above, and one
        // extra entry near the top will also show as a name mismatch on the records that follow.
        for (size_t i = 0; i < std::min(entries.size(), records.size()); ++i) {
            const QString rec = QString::number(i + 1);
            if (entries[i].name != records[i].name)
                out.push_back(notice("names-mismatch", {}, rec, {}, {},
                                     QStringLiteral("%1 件目の停名は運賃データでは「%2」、名前"
                                                    "ファイルでは「%3」です。")
                                         .arg(rec, records[i].name, entries[i].name),
                                     int(i)));
            if (entries[i].reading.isEmpty())
                out.push_back(notice("missing-reading", {}, rec, {}, {},
                                     QStringLiteral("「%2」（%1 件目）に読みがありません。")
                                         .arg(rec, records[i].name),
                                     int(i)));
        }
    }
    Sort(out);
    return out;
}

std::vector<Notice> CheckFareFile(const QByteArray &bytes, const std::optional<QByteArray> &names)
{
    // Faults in the file's structure do not end the check: whatever records were read go through
    // the same fare checks as an open route. With none read, records stays empty and those checks
    // find nothing.
    std::vector<Notice> out;
    std::vector<StopRecord> records;
    DataIo::Result<DataIo::FareFileWalk> walked = DataIo::WalkFareRecords(bytes);
    if (!std::holds_alternative<DataIo::FareFileWalk>(walked)) {
        out.push_back(notice(
            "truncated", {}, {}, {}, {},
            QStringLiteral("%1 バイトしかなく、件数の 2 バイトがありません。").arg(bytes.size())));
    } else if (auto &w = std::get<DataIo::FareFileWalk>(walked); w.count < 0) {
        out.push_back(
            notice("bad-count", {}, {}, {}, {}, QStringLiteral("件数が %1 です。").arg(w.count)));
    } else {
        const qint16 count = w.count;
        // The count is reported but the checks go on with the records the walk returned.
        if (count > DataIo::kTableRows)
            out.push_back(notice("too-many-records", {}, {}, {}, {},
                                 QStringLiteral("件数 %1 は運賃表の %2 行を超えるので、読み込めま"
                                                "せん。")
                                     .arg(count)
                                     .arg(DataIo::kTableRows)));
        for (size_t i = 0; i < w.records.size(); ++i) {
            const int e = int(i);
            const StopRecord &r = w.records[i];
            // Encoding the name again must give back the bytes in the file. A byte sequence that
            // was replaced when the name was read comes out different, and so is noticed.
            if (codec::toCp932(r.name) != w.layout.records[i].name)
                out.push_back(notice("not-cp932", {}, QString::number(e + 1), {}, {},
                                     QStringLiteral("%1 件目の停名のバイト列は Shift_JIS として"
                                                    "読めないところがあります（「%2」）。")
                                         .arg(e + 1)
                                         .arg(r.name),
                                     e));
        }
        // Moved after the loop that reads w.records. The layout is a separate member and is still
        // used below.
        records = std::move(w.records);
        // The number of whole records is also the 0-based index of the one that was cut off: after
        // 5 complete records, the notice names the 6th.
        const int e = int(records.size());
        if (w.truncated)
            out.push_back(notice("truncated", {}, QString::number(e + 1), {}, {},
                                 QStringLiteral("%1 件目（%2 バイト目から）の途中でファイルが"
                                                "終わります。件数は %3 です。")
                                     .arg(e + 1)
                                     .arg(w.layout.end)
                                     .arg(count),
                                 e));
        else if (w.layout.end < bytes.size())
            out.push_back(notice("trailing-bytes", {}, {}, {}, {},
                                 QStringLiteral("最後のデータの後の %1 バイトは読み込まれません。")
                                     .arg(bytes.size() - w.layout.end)));
    }
    std::vector<Notice> pairs = CheckFareRecords(records);
    out.insert(out.end(), pairs.begin(), pairs.end());

    // No value means that no names check was asked for; an empty array is still passed on and
    // checked as a file.
    if (names) {
        std::vector<Notice> more = CheckRouteNames(records, *names);
        out.insert(out.end(), more.begin(), more.end());
    }
    // The structure, fare and name notices were appended in turn, so one more sort puts those
    // about the same record together.
    Sort(out);
    return out;
}

} // namespace check
