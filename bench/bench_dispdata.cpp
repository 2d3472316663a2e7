// Showing one stop on the real console and panel: 72 fare cells, the ticket preview cleared
// and a stop name of six characters; and a whole step forward.
#include <QApplication>

#include <benchmark/benchmark.h>

#include "StartupBench.h"
#include "app/Startup.h"
#include "app/frmCtl.h"
#include "fare/DataIo.h"
#include "fare/DispData.h"
#include "fare/Stepping.h"

namespace {

constexpr int kStops = 12;
const char16_t *const kNames[] = {u"市役所前", u"中央病院入口", u"県庁前",
                                  u"駅前広場", u"東町三丁目",   u"市民会館"};

void FillRoute(fare::RouteState &route)
{
    route.ClearFareTable();
    for (int r = 1; r <= kStops; ++r) {
        StopRecord &s = route.FareTable[r];
        s.name = QString::fromUtf16(kNames[r % 6]);
        s.ticketNumber = qint16(r);
        for (int c = 0; c < 150; ++c)
            s.values[size_t(c)] = qint16(c < r ? -1 : 160 + 10 * (c - r));
    }
    route.StopCount = kStops;
    route.SectionNo = 1;
    route.CurrentStop = 0;
}

// The longest route of shared tickets: 301 stops, five to a ticket, each row's fares under the
// tickets taken before it, so that every display reads the whole table to find where the
// section's fares start.
void FillSharedTicketRoute(fare::RouteState &route)
{
    route.ClearFareTable();
    for (int r = 1; r <= DataIo::kTableRows; ++r) {
        StopRecord &s = route.FareTable[r];
        s.name = QString::fromUtf16(kNames[r % 6]);
        s.ticketNumber = qint16(1 + (r - 1) / 5);
        for (int t = 1; t <= s.ticketNumber; ++t)
            if (1 + (t - 1) * 5 < r)
                s.values[size_t(t - 1)] = qint16(160 + 10 * (r - (1 + (t - 1) * 5)));
    }
    route.StopCount = DataIo::kTableRows;
    route.SectionNo = 100;
    route.CurrentStop = 99;
}

void BM_DispData(benchmark::State &state, Startup *startup)
{
    fare::RouteState &route = startup->route();
    FillRoute(route);
    qint16 n = 1;
    for (auto _ : state) {
        startup->session().showRow(n);
        n = qint16(n % kStops + 1);
    }
}

void BM_DispDataSharedTickets(benchmark::State &state, Startup *startup)
{
    fare::RouteState &route = startup->route();
    FillSharedTicketRoute(route);
    qint16 n = 100;
    for (auto _ : state) {
        startup->session().showRow(n);
        n = n == DataIo::kTableRows ? qint16(100) : qint16(n + 1);
    }
}

void BM_StepForwardAndBack(benchmark::State &state, Startup *startup)
{
    fare::RouteState &route = startup->route();
    FillRoute(route);
    int k = 1;
    for (auto _ : state) {
        startup->session().step(k == 1 ? 1 : -1);
        if (route.CurrentStop == 0 || route.CurrentStop + 1 == kStops)
            k = 1 - k;
    }
}

} // namespace

int main(int argc, char **argv)
{
    return RunStartupBenchmarks(argc, argv, [](Startup *startup) {
        benchmark::RegisterBenchmark("BM_DispData", BM_DispData, startup)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("BM_DispDataSharedTickets", BM_DispDataSharedTickets, startup)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("BM_StepForwardAndBack", BM_StepForwardAndBack, startup)
            ->Unit(benchmark::kMillisecond);
    });
}
