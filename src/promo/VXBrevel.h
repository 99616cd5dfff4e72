#pragma once

#include <QImage>
#include <QString>

// The promotion library's public facade for a host app that lets the library run itself: one call
// starts news, grid, installed-apps registry, usage clock and analytics; the facade then shows the
// grid and news splashes when the host asks and reports through its delegate. This app drives the
// library's parts itself and only asks for the version at launch. Until started, every forwarder
// does nothing and answers null or false. Main thread (getLibVersion: any thread).

namespace platform {
class Button;
}

namespace zolto {

class VXBrevelDelegate;

inline constexpr const char* kVXBrevelLibVersion = "1.6.3";

class VXBrevel {
public:
    VXBrevel() = delete;

    static QString getLibVersion() { return QString::fromLatin1(kVXBrevelLibVersion); }

    static void initWithDelegate(VXBrevelDelegate* delegate, bool debugMode = false);
    static bool isStarted();
    static void setDelegate(VXBrevelDelegate* delegate);
    // A new button owned by the caller, or null.
    static platform::Button* getGridButton();
    static QImage getGridButtonImage();
    static QImage getGridButtonImageRetina();
    static bool showPendingNewsIfAvailable();
    static bool showAppsGridViewIfAvailable();

    static void resetForTesting();
};

}
