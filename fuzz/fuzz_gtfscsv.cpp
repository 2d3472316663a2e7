// The feed reader's CSV and everything built on it: the first byte chooses which table of a
// small feed of our own the rest of the input replaces; the feed is then read and every
// pattern built. Whatever comes in, either an error naming a file, or route files that the
// fare file and the announcement file can hold.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <variant>

#include "codec/Cp932.h"
#include "gtfs/Feed.h"
#include "gtfs/RouteBuild.h"

namespace {

gtfs::FeedFiles baseFeed()
{
    return {
        {QStringLiteral("stops.txt"),
         "stop_id,stop_name,zone_id,parent_station\nS1,本町,Z1,\nS2,中町,,P2\nP2,中町,Z2,\n"
         "S3,新町,Z3,\n"},
        {QStringLiteral("routes.txt"), "route_id,route_long_name\nR1,本町線\n"},
        {QStringLiteral("trips.txt"), "route_id,trip_id,direction_id\nR1,T1,0\nR1,T2,1\n"},
        {QStringLiteral("stop_times.txt"),
         "trip_id,stop_id,stop_sequence\nT1,S1,1\nT1,S2,2\nT1,S3,3\nT2,S3,1\nT2,S1,2\n"},
        {QStringLiteral("fare_attributes.txt"), "fare_id,price,ic_price\nF1,170,168\nF2,210,\n"},
        {QStringLiteral("fare_rules.txt"),
         "fare_id,route_id,origin_id,destination_id\nF1,,,\nF2,R1,Z1,Z3\n"},
        {QStringLiteral("translations.txt"),
         "trans_id,lang,translation\n本町,ja-Hrkt,ほんまち\n新町,en,Shimmachi\n"},
    };
}

void check(bool ok)
{
    if (!ok)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    gtfs::FeedFiles files = baseFeed();
    const QStringList names = gtfs::FeedFileNames();
    const QString file = names[(data[0] & 0x7f) % names.size()];
    files[file] = QByteArray(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));

    // The reader gives the same rows, or the same refusal, however the text is cut into
    // pieces as it arrives.
    {
        static constexpr gtfs::Column cols[] = {
            {"trip_id", false}, {"stop_id", false}, {"stop_name", false}, {"price", false}};
        const auto readAll = [&](qint64 piece) {
            const QByteArray bytes = files[file];
            qint64 at = 0;
            gtfs::CsvReader r(file, [&](char *buf, qint64 n, QString *) -> qint64 {
                const qint64 k = std::min({n, piece, bytes.size() - at});
                std::memcpy(buf, bytes.constData() + at, size_t(k));
                at += k;
                return k;
            });
            std::string out;
            if (r.readHeader() && r.select(cols)) {
                while (r.next()) {
                    out += std::to_string(r.line());
                    for (int c = 0; c < 4; ++c)
                        out.append(1, '\x1f').append(r.at(c));
                    out += '\x1e';
                }
            }
            if (r.error())
                out += "error " + std::to_string(r.error()->line);
            return out;
        };
        check(readAll(1 << 20) == readAll(qint64(data[0] % 61) + 1));
    }

    const auto loaded = gtfs::LoadFeed(files);
    if (const auto *e = std::get_if<gtfs::Error>(&loaded)) {
        check(!e->message.isEmpty() && names.contains(e->file) && e->line >= 0);
        return 0;
    }
    const gtfs::Feed &feed = std::get<gtfs::Feed>(loaded);
    int built = 0;
    for (const gtfs::Pattern &p : feed.patterns) {
        if (++built > 4)
            break;
        gtfs::BuildOptions o;
        o.missingFare = 0;
        o.tickets = data[0] & 0x80 ? gtfs::Tickets::Stage : gtfs::Tickets::Stop;
        const auto r = gtfs::BuildRoute(feed, p, o);
        if (std::holds_alternative<gtfs::Error>(r))
            continue;
        const gtfs::BuiltRoute &route = std::get<gtfs::BuiltRoute>(r);
        check(route.records.size() == p.stops.size() && route.names.size() == p.stops.size());
        int last = 0;
        for (const StopRecord &rec : route.records) {
            check(codec::canEncodeCp932(rec.name));
            check(rec.ticketNumber >= last && rec.ticketNumber >= 1 &&
                  rec.ticketNumber <= gtfs::kMaxTickets);
            last = rec.ticketNumber;
        }
        // One stepping entry (its step flag 1) for each stop after the first; the other entries
        // (まもなく, the terminus) step nothing.
        qsizetype steps = 0;
        for (const QByteArray &line : route.announcements.split('\n')) {
            const QList<QByteArray> f = line.trimmed().split(',');
            steps += f.size() >= 3 && f[f.size() - 2] == "1";
        }
        check(steps == qsizetype(p.stops.size()) - 1);
    }
    return 0;
}
