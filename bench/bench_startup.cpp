// Start-up time: from starting the process to the first frame painted, for the whole app (launch sequence,
// scene, animations, audio set-up) against a bare Qt window program, both on the offscreen
// platform. Each run is a fresh process; the benchmark reports both and their ratio.
//
//   bench_startup                 runs the comparison (Google Benchmark options apply)
//   bench_startup --child=app     one app start, exits after its first frame
//   bench_startup --child=bare    one bare window start, exits after its first frame
#include "platform/core/Device.h"
#include "platform/core/QtRunLoop.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/ScaledWindow.h"
#include "scene/ChirrixAppDelegate.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#ifdef BENCHMARK_BENCHMARK_H_
#define ZOLTO_HAVE_BENCHMARK 1
#endif
#if __has_include(<benchmark/benchmark.h>)
#include <benchmark/benchmark.h>
#define ZOLTO_HAVE_BENCHMARK 1
#endif

namespace {

QElapsedTimer g_clock;
void trace(const char* what)
{
    if (qEnvironmentVariableIsSet("ZOLTO_BENCH_TRACE"))
        std::fprintf(stderr, "%s at %.1f ms\n", what, g_clock.nsecsElapsed() / 1e6);
}

// Quits the application right after the first paint of any widget has been delivered.
class FirstFrameWatcher final : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_seen && watched->isWidgetType()) {
            m_seen = true;
            // The parent stops its clock on this line; shutting down is not part of start-up.
            if (qEnvironmentVariableIsSet("ZOLTO_BENCH_TRACE"))
                std::fprintf(stderr, "first paint at %.1f ms\n", g_clock.nsecsElapsed() / 1e6);
            std::fputs("first-frame\n", stdout);
            std::fflush(stdout);
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        }
        return false;
    }

private:
    bool m_seen = false;
};

int runChild(int argc, char** argv, bool app)
{
    g_clock.start();
    QApplication application(argc, argv);
    trace("application");
    FirstFrameWatcher watcher;
    application.installEventFilter(&watcher);
    // Nothing may hang a benchmark run.
    QTimer::singleShot(20000, &application, [] { std::_Exit(3); });
    if (!app) {
        QWidget window;
        window.resize(platform::Device::screenSize());
        window.show();
        return application.exec();
    }
    platform::Device::configure(argc, argv);
    platform::QtRunLoop runLoop;
    platform::RunLoop::setMain(&runLoop);
    int status = 0;
    {
        platform::ScaledWindow window(platform::Device::screenSize());
        trace("window");
        auto delegate = std::make_unique<zolto::ChirrixAppDelegate>();
        delegate->didFinishLaunching({}, &window, false);
        trace("launched");
        status = application.exec();
        delegate.reset();
    }
    platform::RunLoop::setMain(nullptr);
    return status;
}

QString g_self;
QTemporaryDir* g_home = nullptr;

// Seconds from starting one child process to its first painted frame; negative when it failed.
double spawn(const char* mode)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("ZOLTO_AUDIO", "file:pace=realtime");
    env.insert("ZOLTO_HOME", g_home->path());
    if (!env.contains("ZOLTO_BUNDLE"))
        env.insert("ZOLTO_BUNDLE", QDir(QFileInfo(g_self).absolutePath()).absoluteFilePath("../bundle"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer timer;
    timer.start();
    child.start(g_self, { QStringLiteral("--child=%1").arg(mode) });
    double seconds = -1;
    QByteArray out;
    while (child.waitForReadyRead(30000)) {
        out += child.readAllStandardOutput();
        if (out.contains("first-frame")) {
            seconds = double(timer.nsecsElapsed()) / 1e9;
            break;
        }
    }
    if (!child.waitForFinished(30000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return -1;
    return seconds;
}

std::vector<double> g_app, g_bare;

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

#ifdef ZOLTO_HAVE_BENCHMARK
void startup(benchmark::State& state, const char* mode, std::vector<double>* samples)
{
    for (auto _ : state) {
        double seconds = spawn(mode);
        if (seconds < 0) {
            state.SkipWithError("the child process failed");
            return;
        }
        samples->push_back(seconds);
        state.SetIterationTime(seconds);
    }
}
#endif

}

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--child=app") == 0)
            return runChild(argc, argv, true);
        if (std::strcmp(argv[i], "--child=bare") == 0)
            return runChild(argc, argv, false);
    }
    QCoreApplication application(argc, argv);
    g_self = QCoreApplication::applicationFilePath();
    QTemporaryDir home;
    g_home = &home;
    // One start first, so the bundle's files are in the page cache for both sides.
    spawn("app");
    spawn("bare");

#ifdef ZOLTO_HAVE_BENCHMARK
    benchmark::RegisterBenchmark("startup/bare_window", startup, "bare", &g_bare)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("startup/app", startup, "app", &g_app)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
#else
    for (int i = 0; i < 10; ++i) {
        g_bare.push_back(spawn("bare"));
        g_app.push_back(spawn("app"));
    }
#endif
    double app = median(g_app), bare = median(g_bare);
    if (app > 0 && bare > 0)
        std::printf("startup to first frame (median of %zu): app %.1f ms, bare window %.1f ms, ratio %.2fx\n", g_app.size(),
            app * 1000, bare * 1000, app / bare);
    return 0;
}
