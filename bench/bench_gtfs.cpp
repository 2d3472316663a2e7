// Reading a large GTFS-JP feed (100,000 fare rules, 200,000 stop times) and building one
// route pattern from it, beside the time it takes merely to read the files' bytes.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "check/FareCheck.h"
#include "gtfs/Feed.h"
#include "gtfs/RouteBuild.h"

namespace {

constexpr int kZones = 317; // 317 × 317 origin-destination rules: 100,489, cut to 100,000
constexpr int kRules = 100000;
constexpr int kTrips = 4000; // 50 stops each: 200,000 stop times
constexpr int kStopsPerTrip = 50;
constexpr int kRoutes = 20;

// Creates or overwrites one feed file in dir; the QFile destructor flushes and closes it, so the
// file is complete once this returns.
void put(const QDir &dir, const char *name, const QByteArray &bytes)
{
    QFile f(dir.filePath(QString::fromLatin1(name)));
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
}

// Each route runs over stops of its own, each stop in a zone; every trip of a route calls at
// its route's 50 stops, half of them the other way round.
QString makeFeed(const QTemporaryDir &tmp)
{
    const QDir dir(tmp.path());
    QByteArray stops = "stop_id,stop_name,stop_lat,stop_lon,zone_id\r\n";
    // Makes 1,000 stops, 50 in a row per route. Zones wrap at 317, so stops 0, 317, 634 and 951
    // share Z0, and route 6 (stops 300 to 349) runs across the wrap from Z316 to Z0.
    for (int s = 0; s < kRoutes * kStopsPerTrip; ++s)
        stops += "S" + QByteArray::number(s) + ",\"中央図書館入口" + QByteArray::number(s) +
                 "\",35.0,139.0,Z" + QByteArray::number(s % kZones) + "\r\n";
    QByteArray routes = "route_id,agency_id,route_long_name,route_type\r\n";
    for (int r = 0; r < kRoutes; ++r)
        routes += "R" + QByteArray::number(r) + ",A1,路線" + QByteArray::number(r) + ",3\r\n";
    QByteArray trips = "route_id,service_id,trip_id,direction_id\r\n";
    QByteArray times = "trip_id,arrival_time,departure_time,stop_id,stop_sequence\r\n";
    for (int t = 0; t < kTrips; ++t) {
        // Trips are dealt to the routes in turn, and the direction flips after every 20 trips:
        // trips 0 to 19 run one way, 20 to 39 the other, which gives a route 100 trips each way.
        const int route = t % kRoutes;
        const QByteArray id = "T" + QByteArray::number(t);
        trips += "R" + QByteArray::number(route) + ",平日," + id + "," +
                 QByteArray::number(t / kRoutes % 2) + "\r\n";
        for (int k = 0; k < kStopsPerTrip; ++k) {
            // A return trip walks the route's stops backwards while stop_sequence still counts up
            // from 1: trip 20 calls at S49 first and S0 last.
            const int at = t / kRoutes % 2 ? kStopsPerTrip - 1 - k : k;
            times += id + ",08:00:00,08:00:00,S" + QByteArray::number(route * kStopsPerTrip + at) +
                     "," + QByteArray::number(k + 1) + "\r\n";
        }
    }
    QByteArray attributes = "fare_id,price,currency_type,payment_method,transfers,ic_price\r\n";
    // Prices run from 170 (IC 168) for F0 to 1160 (IC 1158) for F99.
    for (int f = 0; f < 100; ++f)
        attributes += "F" + QByteArray::number(f) + "," + QByteArray::number(170 + 10 * f) +
                      ",JPY,0,0," + QByteArray::number(168 + 10 * f) + "\r\n";
    QByteArray rules = "fare_id,route_id,origin_id,destination_id,contains_id\r\n";
    int n = 0;
    // Both loops test n, so the cut falls inside a row: origins Z0 to Z314 get all 317
    // destinations (99,855 rules), Z315 only Z0 to Z144, and Z316 none as an origin.
    for (int a = 0; a < kZones && n < kRules; ++a)
        for (int b = 0; b < kZones && n < kRules; ++b, ++n)
            rules += "F" + QByteArray::number(std::abs(a - b) % 100) + ",,Z" +
                     QByteArray::number(a) + ",Z" + QByteArray::number(b) + ",\r\n";
    put(dir, "stops.txt", stops);
    put(dir, "routes.txt", routes);
    put(dir, "trips.txt", trips);
    put(dir, "stop_times.txt", times);
    put(dir, "fare_attributes.txt", attributes);
    put(dir, "fare_rules.txt", rules);
    return tmp.path();
}

// Writes the feed on the first call and hands the same directory to later callers. The benchmarks
// call it ahead of their loops, which keeps the writing out of the timing. tmp is declared before
// path and lives until the program exits, when the directory is removed.
const QString &feedPath()
{
    static QTemporaryDir tmp;
    static const QString path = makeFeed(tmp);
    return path;
}

void BM_ReadFeedBytes(benchmark::State &state)
{
    const QString path = feedPath();
    for (auto _ : state) {
        auto files = gtfs::ReadFeedFiles(path, gtfs::FeedFileNames());
        benchmark::DoNotOptimize(files);
    }
}
BENCHMARK(BM_ReadFeedBytes)->Unit(benchmark::kMillisecond);

void BM_LoadFeedAndBuildPattern(benchmark::State &state)
{
    const QString path = feedPath();
    for (auto _ : state) {
        auto feed = gtfs::LoadFeed(path);
        // f points into feed and is null when loading gave something other than a Feed; it must
        // not outlive this iteration.
        const auto *f = std::get_if<gtfs::Feed>(&feed);
        // The empty test has to come before patterns.front() below, which is undefined on an empty
        // container.
        if (!f || f->patterns.empty()) {
            // SkipWithError only marks the run as failed; the break is what leaves the loop before
            // f is used.
            state.SkipWithError("feed refused");
            break;
        }
        auto route = gtfs::BuildRoute(*f, f->patterns.front(), {});
        if (!std::holds_alternative<gtfs::BuiltRoute>(route)) {
            state.SkipWithError("pattern refused");
            break;
        }
        benchmark::DoNotOptimize(route);
    }
}
BENCHMARK(BM_LoadFeedAndBuildPattern)->Unit(benchmark::kMillisecond);

// What `hy3tool gtfs list` does, and what `hy3tool gtfs check` does on the same feed: the
// feed with its fare tables prepared beside it, then every pattern's pairs checked.
void BM_ListFeed(benchmark::State &state)
{
    const QString path = feedPath();
    for (auto _ : state) {
        auto feed = gtfs::LoadFeed(path);
        const auto *f = std::get_if<gtfs::Feed>(&feed);
        if (!f || f->patterns.empty()) {
            state.SkipWithError("feed refused");
            break;
        }
        benchmark::DoNotOptimize(feed);
    }
}
BENCHMARK(BM_ListFeed)->Unit(benchmark::kMillisecond);

void BM_CheckFeed(benchmark::State &state)
{
    const QString path = feedPath();
    for (auto _ : state) {
        auto loaded = check::LoadFeedForCheck(path);
        const auto *l = std::get_if<check::FeedForCheck>(&loaded);
        if (!l) {
            state.SkipWithError("feed refused");
            break;
        }
        // The pointers refer to patterns inside loaded, so the list is good only while loaded is
        // alive and unchanged. Building it is part of the timed work.
        std::vector<const gtfs::Pattern *> all;
        for (const gtfs::Pattern &p : l->feed.patterns)
            all.push_back(&p);
        auto notices = l->check.run(l->feed, all);
        // Overwritten on each pass, so the figure reported is the count from the last check, not a
        // sum.
        state.counters["notices"] = double(notices.size());
        benchmark::DoNotOptimize(notices);
    }
}
BENCHMARK(BM_CheckFeed)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
