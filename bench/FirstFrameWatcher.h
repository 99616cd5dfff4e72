#pragma once

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <cstdio>

// For start-up benchmarks: prints "first-frame" on standard output right after the first paint of any
// widget has been delivered, then quits the application unless told to stay. Header-only, so the
// minimal yardstick program needs nothing but Qt Widgets.
class FirstFrameWatcher final : public QObject {
public:
    explicit FirstFrameWatcher(bool stay)
        : m_stay(stay)
    {
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_seen && watched->isWidgetType()) {
            m_seen = true;
            std::fputs("first-frame\n", stdout);
            std::fflush(stdout);
            if (!m_stay)
                QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        }
        return false;
    }

private:
    bool m_stay;
    bool m_seen = false;
};
