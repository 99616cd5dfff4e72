// A hostile grid answer of 100,000 items: parsing and applying it (groups capped at the grid's item
// bound), and the installed-apps update that follows a successful answer (ids in a set, the file
// bounded). Before the bounds this froze the main thread for 40-55 s.
#include "platform/core/Log.h"
#include "promo/grid/VXAppsGrid.h"
#include "promo/grid/VXAppsGridInstalls.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

QString hostileAnswer(int count)
{
    QString answer = R"({"appGroups":[{"id":"big","appGroupItems":[)";
    for (int i = 0; i < count; ++i) {
        answer += QStringLiteral(R"({"friendId":"vxpal%1","position":%1,"ia":"1","iconUrl":"http://h/i/%1.png"})").arg(i);
        if (i + 1 < count)
            answer += ',';
    }
    return answer + "]}]}";
}

void BM_ApplyHundredThousandItemAnswer(benchmark::State& state)
{
    const QString answer = hostileAnswer(int(state.range(0)));
    zolto::VXAppsGrid grid;
    for (auto _ : state) {
        grid.updateAppsGridWithJSONStr(answer, true);
        benchmark::DoNotOptimize(grid.getGridItems().size());
    }
    state.counters["items kept"] = double(grid.getGridItems().size());
}
BENCHMARK(BM_ApplyHundredThousandItemAnswer)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_InstalledAppsAfterHundredThousandItemAnswer(benchmark::State& state)
{
    zolto::VXAppsGrid grid;
    grid.updateAppsGridWithJSONStr(hostileAnswer(100000), true);
    for (auto _ : state) {
        state.PauseTiming();
        zolto::VXAppsGridInstalls installs;
        state.ResumeTiming();
        installs.updateInstalledAppsFromDeviceAndWithGridApps(grid.getGridItems(), grid);
        benchmark::DoNotOptimize(installs.getInstalledAppsArray().size());
    }
}
BENCHMARK(BM_InstalledAppsAfterHundredThousandItemAnswer)->Unit(benchmark::kMillisecond);

}

int main(int argc, char** argv)
{
    QTemporaryDir home;
    qputenv("ZOLTO_HOME", home.path().toUtf8());
    QCoreApplication app(argc, argv);
    platform::Log::setEnabled(false);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
