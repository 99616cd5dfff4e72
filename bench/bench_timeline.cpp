// How long a stop takes to resolve a full recording: 45 s of play with the character and three
// overlay sprites, every layer changing its frame every 0.1 s, sound appended in 0.1 s buffers and
// two listening intervals cut out. The stop runs on the main thread, so it must stay within a few
// milliseconds.
#include "platform/core/Clock.h"
#include "platform/core/Paths.h"
#include "timeline/AnimRecording.h"

#include <QString>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <vector>

namespace {

class BenchClock final : public platform::Clock {
public:
    double now() const override { return t; }
    double t = 0;
};

void fillRecording(BenchClock& clock, const std::vector<QString>& basePaths, const std::vector<QString>& spritePaths,
    double seconds)
{
    using zolto::AnimRecording;
    AnimRecording& recording = AnimRecording::sharedRecording();
    clock.t = 1000.0;
    recording.startRecording();
    std::vector<int16_t> buffer(2205, 100);
    const int overlayLayers[] = { 500, 1500, 4000 };
    // Recording time runs 45 s; the clock runs longer because of two 3 s listening intervals.
    int frames = int(seconds * 10);
    double wall = 1000.0;
    for (int i = 0; i < frames; ++i) {
        if (i == 100 || i == 300) {
            recording.markListeningStart();
            wall += 3.0;
            clock.t = wall;
            recording.markListeningStop();
        }
        clock.t = wall;
        recording.addImage(basePaths[std::size_t(i) % basePaths.size()], -0.01);
        for (int layer : overlayLayers) {
            // Sprites come and go: shown for 2 s, hidden for 1 s.
            bool hidden = (i / 10 + layer) % 3 == 0;
            recording.addImage(hidden ? QString() : spritePaths[std::size_t(i) % spritePaths.size()], layer,
                QPointF(40, 60), 1.0f, -0.01);
        }
        recording.addAudio(buffer.data(), int(buffer.size()));
        wall += 0.1;
    }
    clock.t = wall;
}

void BM_ResolveRecordingAtStop(benchmark::State& state)
{
    using zolto::AnimRecording;
    QTemporaryDir home;
    qputenv("ZOLTO_HOME", home.path().toUtf8());
    platform::Paths::reset();
    BenchClock clock;
    platform::Clock::setShared(&clock);

    std::vector<QString> basePaths, spritePaths;
    for (int i = 0; i < 40; ++i) {
        basePaths.push_back(QString("AnimationsZoltoIpad/zolto_talk/zolto_talk_%1.jpg").arg(i, 4, 10, QChar('0')));
        spritePaths.push_back(QString("AnimationsZoltoIpad/breaking_stuff/breaking_stuff_%1.png").arg(i, 4, 10, QChar('0')));
    }

    std::size_t resolved = 0;
    for (auto _ : state) {
        state.PauseTiming();
        AnimRecording::releaseSharedRecording();
        fillRecording(clock, basePaths, spritePaths, double(state.range(0)));
        state.ResumeTiming();

        AnimRecording::sharedRecording().stopRecording();

        resolved = AnimRecording::sharedRecording().imagePaths().size();
        benchmark::DoNotOptimize(resolved);
    }
    state.counters["frames"] = double(resolved);
    AnimRecording::releaseSharedRecording();
    platform::Clock::setShared(nullptr);
}

}

BENCHMARK(BM_ResolveRecordingAtStop)->Arg(45)->Arg(20)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
