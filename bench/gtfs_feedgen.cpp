// Writes a generated GTFS-JP feed of invented stops, routes and fares into a folder, for
// scripts/bench.sh to time the importer on (never committed).
//   gtfs_feedgen DIR --scale K     the benchmark's feed K times over: K × 100,000 fare rules,
//                                  K × 200,000 stop times on K × 20 routes
//   gtfs_feedgen DIR --big S N     S stops and N stop times (trips of 40 calls)
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <sys/stat.h>

namespace {

struct Out
{
    FILE *f;
    Out(const std::string &dir, const char *name)
        : f(std::fopen((dir + "/" + name).c_str(), "wb"))
    {
        if (!f) {
            std::perror(name);
            std::exit(1);
        }
        std::setvbuf(f, nullptr, _IOFBF, 1 << 20);
    }
    ~Out()
    {
        if (std::fclose(f) != 0) {
            std::perror("write");
            std::exit(1);
        }
    }
};

void fares(const std::string &dir, long zones, long rules)
{
    Out a(dir, "fare_attributes.txt");
    std::fputs("fare_id,price,currency_type,payment_method,transfers,ic_price\r\n", a.f);
    for (int f = 0; f < 100; ++f)
        std::fprintf(a.f, "F%d,%d,JPY,0,0,%d\r\n", f, 170 + 10 * f, 168 + 10 * f);
    Out r(dir, "fare_rules.txt");
    std::fputs("fare_id,route_id,origin_id,destination_id,contains_id\r\n", r.f);
    long n = 0;
    for (long x = 0; x < zones && n < rules; ++x)
        for (long y = 0; y < zones && n < rules; ++y, ++n)
            std::fprintf(r.f, "F%ld,,Z%ld,Z%ld,\r\n", std::labs(x - y) % 100, x, y);
}

// The benchmark's feed: each route over 50 stops of its own, every trip over all of them,
// half of them the other way round.
void scaled(const std::string &dir, long k)
{
    const long routes = 20 * k, trips = 4000 * k, perTrip = 50, rules = 100000 * k;
    const long zones = long(std::ceil(std::sqrt(double(rules))));
    {
        Out s(dir, "stops.txt");
        std::fputs("stop_id,stop_name,stop_lat,stop_lon,zone_id\r\n", s.f);
        for (long i = 0; i < routes * perTrip; ++i)
            std::fprintf(s.f, "S%ld,\"中央図書館入口%ld\",35.0,139.0,Z%ld\r\n", i, i, i % zones);
    }
    {
        Out r(dir, "routes.txt");
        std::fputs("route_id,agency_id,route_long_name,route_type\r\n", r.f);
        for (long i = 0; i < routes; ++i)
            std::fprintf(r.f, "R%ld,A1,路線%ld,3\r\n", i, i);
    }
    {
        Out tr(dir, "trips.txt");
        Out st(dir, "stop_times.txt");
        std::fputs("route_id,service_id,trip_id,direction_id\r\n", tr.f);
        std::fputs("trip_id,arrival_time,departure_time,stop_id,stop_sequence\r\n", st.f);
        for (long t = 0; t < trips; ++t) {
            const long route = t % routes, back = t / routes % 2;
            std::fprintf(tr.f, "R%ld,平日,T%ld,%ld\r\n", route, t, back);
            for (long c = 0; c < perTrip; ++c) {
                const long at = back ? perTrip - 1 - c : c;
                std::fprintf(st.f, "T%ld,08:00:00,08:00:00,S%ld,%ld\r\n", t, route * perTrip + at,
                             c + 1);
            }
        }
    }
    fares(dir, zones, rules);
}

// A large but plausible feed: a thousand routes, each over stops of its own, trips of 40
// calls over one of its stretches.
void big(const std::string &dir, long stops, long stopTimes)
{
    const long routes = std::max(1L, stops / 1000), perRoute = stops / routes, perTrip = 40;
    const long trips = stopTimes / perTrip;
    const long stretches = std::max(1L, perRoute / perTrip);
    {
        Out s(dir, "stops.txt");
        std::fputs("stop_id,stop_name,stop_lat,stop_lon,zone_id\n", s.f);
        for (long i = 0; i < stops; ++i)
            std::fprintf(s.f, "S%07ld,停留所%ld,35.%06ld,139.%06ld,Z%ld\n", i, i, i % 1000000,
                         (i * 7) % 1000000, i % 317);
    }
    {
        Out r(dir, "routes.txt");
        std::fputs("route_id,agency_id,route_short_name,route_long_name,route_type\n", r.f);
        for (long i = 0; i < routes; ++i)
            std::fprintf(r.f, "R%ld,A1,%ld,路線%ld,3\n", i, i, i);
    }
    {
        Out tr(dir, "trips.txt");
        Out st(dir, "stop_times.txt");
        std::fputs("route_id,service_id,trip_id,direction_id\n", tr.f);
        std::fputs("trip_id,arrival_time,departure_time,stop_id,stop_sequence\n", st.f);
        for (long t = 0; t < trips; ++t) {
            const long route = t % routes, stretch = t / routes % stretches;
            std::fprintf(tr.f, "R%ld,平日,T%07ld,%ld\n", route, t, stretch % 2);
            for (long c = 0; c < perTrip; ++c) {
                const long minute = 6 * 60 + t % 960 + c * 2;
                std::fprintf(st.f, "T%07ld,%02ld:%02ld:00,%02ld:%02ld:00,S%07ld,%ld\n", t,
                             minute / 60, minute % 60, minute / 60, minute % 60,
                             route * perRoute + (stretch * perTrip + c) % perRoute, c + 1);
            }
        }
    }
    fares(dir, 317, 100000);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 4 && std::strcmp(argv[2], "--scale") == 0) {
        ::mkdir(argv[1], 0755);
        scaled(argv[1], std::atol(argv[3]));
        return 0;
    }
    if (argc >= 5 && std::strcmp(argv[2], "--big") == 0) {
        ::mkdir(argv[1], 0755);
        big(argv[1], std::atol(argv[3]), std::atol(argv[4]));
        return 0;
    }
    std::fputs("usage: gtfs_feedgen DIR (--scale K | --big STOPS STOP_TIMES)\n", stderr);
    return 2;
}
