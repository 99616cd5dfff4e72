// The yardstick for start-up: the smallest Qt Widgets program that shows a window of the app's size
// (768x1024, the tablet) and paints it. Links Qt Widgets only.
//
//   minimal_window           prints "first-frame" after its first paint and quits
//   minimal_window --stay    prints "first-frame" and keeps running (for idle measurements)
#include "FirstFrameWatcher.h"

#include <QApplication>
#include <QWidget>
#include <cstring>

int main(int argc, char** argv)
{
    bool stay = false;
    for (int i = 1; i < argc; ++i)
        stay = stay || std::strcmp(argv[i], "--stay") == 0;
    QApplication application(argc, argv);
    FirstFrameWatcher watcher(stay);
    application.installEventFilter(&watcher);
    QWidget window;
    window.resize(768, 1024);
    window.show();
    return application.exec();
}
