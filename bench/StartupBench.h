#pragma once
// Main of a benchmark that needs the three windows brought up as at start-up: headless
// unless told otherwise, the windows started, then the benchmarks that register() names run.

#include <QApplication>

#include <benchmark/benchmark.h>

#include <functional>

#include "app/Startup.h"

inline int RunStartupBenchmarks(int argc, char **argv,
                                const std::function<void(Startup *)> &registerBenchmarks)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("SDL_AUDIODRIVER"))
        qputenv("SDL_AUDIODRIVER", "dummy");
    QApplication app(argc, argv);
    Startup startup;
    startup.Run();
    registerBenchmarks(&startup);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
