// A route built from a feed and its files read back with the program's own readers: the fare
// file gives the same records, the announcement file an entry for every line and no line it
// refuses, with at most one reading in an entry and that the stop's, and the names file the
// same names. The input is one stop's name and reading (split at the first zero byte), or,
// with the first byte odd, one table of a small feed of our own.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <variant>

#include "codec/Cp932.h"
#include "codec/Ruby.h"
#include "fare/FareFile.h"
#include "fare/RouteNames.h"
#include "gtfs/Feed.h"
#include "gtfs/RouteBuild.h"
#include "sound/mdlM_Tape.h"

namespace {

QByteArray csvField(const QByteArray &bytes)
{
    QByteArray quoted = bytes;
    quoted.replace("\"", "\"\"");
    return '"' + quoted + '"';
}

gtfs::FeedFiles baseFeed(const QByteArray &name, const QByteArray &reading)
{
    return {
        {QStringLiteral("stops.txt"),
         "stop_id,stop_name,zone_id\nS1,本町,Z1\nS2," + csvField(name) + ",Z2\nS3,新町,Z3\n"},
        {QStringLiteral("routes.txt"), "route_id,route_long_name\nR1,本町線\n"},
        {QStringLiteral("trips.txt"), "route_id,trip_id,direction_id\nR1,T1,0\nR1,T2,1\n"},
        {QStringLiteral("stop_times.txt"),
         "trip_id,stop_id,stop_sequence,arrival_time,departure_time\nT1,S1,1,08:00:00,08:00:00\n"
         "T1,S2,2,08:05:00,08:05:00\nT1,S3,3,08:09:00,08:10:00\nT2,S3,1,,\nT2,S1,2,,\n"},
        {QStringLiteral("fare_attributes.txt"), "fare_id,price,ic_price\nF1,170,168\nF2,210,\n"},
        {QStringLiteral("fare_rules.txt"),
         "fare_id,route_id,origin_id,destination_id\nF1,,,\nF2,R1,Z1,Z3\n"},
        {QStringLiteral("translations.txt"),
         "trans_id,lang,translation\n" + csvField(name) + ",ja-Hrkt," + csvField(reading) + "\n" +
             csvField(name) + ",en," + csvField(reading) + "\n本町,ja-Hrkt,ほんまち\n"},
    };
}

void check(bool ok)
{
    if (!ok)
        __builtin_trap();
}

void readBack(const gtfs::BuiltRoute &route)
{
    const auto fares = DataIo::ParseFareRecords(DataIo::EncodeFareFile(route.records));
    check(std::holds_alternative<std::vector<StopRecord>>(fares) &&
          std::get<std::vector<StopRecord>>(fares) == route.records);

    const auto names = fare::routenames::Parse(fare::routenames::Encode(route.names));
    check(std::holds_alternative<std::vector<fare::routenames::Entry>>(names) &&
          std::get<std::vector<fare::routenames::Entry>>(names) == route.names);

    const auto tape = mdlM_Tape::ParseAnnouncementFile(route.announcements);
    check(tape.badLine == 0 && !tape.utf8);
    check(qsizetype(tape.entries.size()) == route.announcements.count('\n'));
    // Two entries a stop from the second on (次は and まもなく), and the terminus's last word.
    const int stops = int(route.records.size());
    for (size_t k = 0; k < tape.entries.size(); ++k) {
        const int stop = std::min(int(k / 2) + 1, stops - 1);
        int readings = 0;
        for (const codec::ruby::Span &s : codec::ruby::Parse(tape.entries[k].AnnounceText)) {
            if (!s.annotated)
                continue;
            ++readings;
            // A text with a comma is quoted, and a quote inside it written as ”.
            const QString &name = route.records[size_t(stop)].name;
            check(s.base == name || s.base == QString(name).replace(u'"', u'”'));
        }
        check(readings <= 1);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray input(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    gtfs::FeedFiles files;
    if (data[0] & 1) {
        files = baseFeed("中町", "なかまち");
        const QStringList tables = gtfs::FeedFileNames();
        files[tables[(data[0] >> 1) % tables.size()]] = input;
    } else {
        const qsizetype cut = input.indexOf('\0');
        files = cut < 0 ? baseFeed(input, {}) : baseFeed(input.left(cut), input.mid(cut + 1));
    }
    const auto loaded = gtfs::LoadFeed(files);
    if (std::holds_alternative<gtfs::Error>(loaded))
        return 0;
    const gtfs::Feed &feed = std::get<gtfs::Feed>(loaded);
    int built = 0;
    for (const gtfs::Pattern &p : feed.patterns) {
        if (++built > 4)
            break;
        gtfs::BuildOptions o;
        o.missingFare = 0;
        o.tickets = data[0] & 2 ? gtfs::Tickets::Stage : gtfs::Tickets::Stop;
        const auto r = gtfs::BuildRoute(feed, p, o);
        if (const auto *route = std::get_if<gtfs::BuiltRoute>(&r))
            readBack(*route);
        else
            check(!std::get<gtfs::Error>(r).message.isEmpty());
    }
    return 0;
}
