// Start-up and idle cost of the whole app (launch sequence, scene, animations, audio set-up) against
// minimal_window, a separate program on Qt Widgets alone, both on the offscreen platform. Each run
// is a fresh process. Runs are paired and alternate (app, minimal, app, minimal...), and the ratio is
// taken per pair, so a machine that is busy for a while slows both sides of a pair alike.
//
//   bench_startup [PAIRS]                   launch to first painted frame (default 15 pairs)
//   bench_startup --idle SECONDS [PAIRS]    CPU seconds used over SECONDS once started and settled,
//                                           and the resident memory at the end (default 3 pairs)
//   bench_startup --child=app [--stay]      one app start: prints "first-frame" after its first
//                                           paint, then quits (or keeps running with --stay)
#include "platform/core/Device.h"
#include "platform/core/Log.h"
#include "platform/core/QtRunLoop.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/ScaledWindow.h"
#include "scene/ChirrixAppDelegate.h"

#include "FirstFrameWatcher.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

// The app as main.cpp starts it.
int runApp(int argc, char** argv, bool stay)
{
    QApplication application(argc, argv);
    QApplication::setApplicationName("zolto");
    FirstFrameWatcher watcher(stay);
    application.installEventFilter(&watcher);
    platform::Device::configure(argc, argv);
    platform::Log::setEnabled(false);
    platform::QtRunLoop runLoop;
    platform::RunLoop::setMain(&runLoop);
    int status = 0;
    {
        platform::ScaledWindow window(platform::Device::screenSize());
        auto delegate = std::make_unique<zolto::ChirrixAppDelegate>();
        delegate->didFinishLaunching({}, &window, false);
        status = application.exec();
        delegate.reset();
    }
    platform::RunLoop::setMain(nullptr);
    return status;
}

struct Side {
    QString program;
    QStringList arguments;
};

QTemporaryDir* g_home = nullptr;
QString g_bundle;

void startChild(QProcess& child, const Side& side, bool stay)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("ZOLTO_AUDIO", "file:pace=realtime");
    env.insert("ZOLTO_HOME", g_home->path());
    if (!env.contains("ZOLTO_BUNDLE"))
        env.insert("ZOLTO_BUNDLE", g_bundle);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QStringList arguments = side.arguments;
    if (stay)
        arguments << "--stay";
    child.start(side.program, arguments);
}

// Seconds until the child prints "first-frame"; negative when it never does.
double waitForFirstFrame(QProcess& child, const QElapsedTimer& since)
{
    QByteArray out;
    while (child.waitForReadyRead(30000)) {
        out += child.readAllStandardOutput();
        if (out.contains("first-frame"))
            return double(since.nsecsElapsed()) / 1e9;
    }
    return -1;
}

double launch(const Side& side)
{
    QProcess child;
    QElapsedTimer timer;
    timer.start();
    startChild(child, side, false);
    const double seconds = waitForFirstFrame(child, timer);
    if (!child.waitForFinished(30000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return -1;
    return seconds;
}

// utime + stime of a process, in seconds.
double cpuSeconds(qint64 pid)
{
    QFile stat(QString("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    // Fields after the command name, which is in parentheses and may hold spaces.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    return double(fields[11].toLongLong() + fields[12].toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

double residentMB(qint64 pid)
{
    QFile status(QString("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return -1;
}

struct Stats {
    double min = 0, median = 0, max = 0;
};

Stats stats(std::vector<double> v)
{
    if (v.empty())
        return {};
    std::sort(v.begin(), v.end());
    return { v.front(), v[v.size() / 2], v.back() };
}

void print(const char* what, const std::vector<double>& v, double scale, const char* unit)
{
    const Stats s = stats(v);
    std::printf("  %-28s min %8.3f  median %8.3f  max %8.3f %s\n", what, s.min * scale, s.median * scale, s.max * scale, unit);
}

int startup(const Side& app, const Side& minimal, int pairs)
{
    // One start of each first, so the bundle's files and the libraries are in the page cache.
    launch(app);
    launch(minimal);
    std::vector<double> a, m, ratio;
    for (int i = 0; i < pairs; ++i) {
        const double ta = launch(app);
        const double tm = launch(minimal);
        if (ta <= 0 || tm <= 0) {
            std::fprintf(stderr, "bench_startup: a child process failed\n");
            return 1;
        }
        a.push_back(ta), m.push_back(tm), ratio.push_back(ta / tm);
    }
    std::printf("startup, launch to first painted frame, %d pairs:\n", pairs);
    print("app", a, 1000, "ms");
    print("minimal Qt Widgets program", m, 1000, "ms");
    print("ratio app / minimal", ratio, 1, "x");
    std::printf("startup ratio median %.2fx (target <= 3x)\n", stats(ratio).median);
    return 0;
}

int idle(const Side& app, const Side& minimal, double seconds, int pairs)
{
    std::vector<double> ca, cm, ra, rm, ratio;
    for (int i = 0; i < pairs; ++i) {
        // Both sides idle side by side over the same stretch of time.
        QProcess childA, childM;
        QElapsedTimer timer;
        timer.start();
        startChild(childA, app, true);
        startChild(childM, minimal, true);
        if (waitForFirstFrame(childA, timer) < 0 || waitForFirstFrame(childM, timer) < 0) {
            std::fprintf(stderr, "bench_startup: a child process failed\n");
            return 1;
        }
        QThread::msleep(3000); // start-up work that runs late (first idle step, grid load) settles
        const double a0 = cpuSeconds(childA.processId()), m0 = cpuSeconds(childM.processId());
        QThread::msleep((unsigned long)(seconds * 1000));
        const double a1 = cpuSeconds(childA.processId()), m1 = cpuSeconds(childM.processId());
        ra.push_back(residentMB(childA.processId()));
        rm.push_back(residentMB(childM.processId()));
        for (QProcess* c : { &childA, &childM }) {
            c->terminate();
            if (!c->waitForFinished(10000))
                c->kill(), c->waitForFinished(10000);
        }
        ca.push_back(a1 - a0), cm.push_back(m1 - m0);
        ratio.push_back((a1 - a0) / std::max(m1 - m0, 0.01));
    }
    std::printf("idle over %.0f s, %d pairs (CPU seconds; percent of one core = CPU s / %.0f s x 100):\n", seconds, pairs, seconds);
    print("app CPU", ca, 1, "s");
    print("minimal CPU", cm, 1, "s");
    print("app CPU share", ca, 100.0 / seconds, "% of a core");
    print("app resident memory", ra, 1, "MB");
    print("minimal resident memory", rm, 1, "MB");
    std::printf("idle CPU median %.2f%% of a core (target <= 1%%), resident memory median %.1f MB (target <= 50 MB)\n",
        stats(ca).median * 100.0 / seconds, stats(ra).median);
    return 0;
}

}

int main(int argc, char** argv)
{
    bool stay = false;
    for (int i = 1; i < argc; ++i)
        stay = stay || std::strcmp(argv[i], "--stay") == 0;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--child=app") == 0)
            return runApp(argc, argv, stay);

    QCoreApplication application(argc, argv);
    const QString self = QCoreApplication::applicationFilePath();
    QTemporaryDir home;
    g_home = &home;
    g_bundle = QDir(QFileInfo(self).absolutePath()).absoluteFilePath("../bundle");
    const Side app { self, { "--child=app" } };
    const Side minimal { QFileInfo(self).absolutePath() + "/minimal_window", {} };
    if (!QFileInfo(minimal.program).isExecutable()) {
        std::fprintf(stderr, "bench_startup: %s is missing (build the minimal_window target)\n", qPrintable(minimal.program));
        return 2;
    }
    const QStringList args = application.arguments();
    if (args.size() > 1 && args[1] == "--idle") {
        const double seconds = args.size() > 2 ? args[2].toDouble() : 30;
        const int pairs = args.size() > 3 ? args[3].toInt() : 3;
        return idle(app, minimal, seconds > 0 ? seconds : 30, pairs > 0 ? pairs : 3);
    }
    const int pairs = args.size() > 1 ? args[1].toInt() : 15;
    return startup(app, minimal, pairs > 0 ? pairs : 15);
}
