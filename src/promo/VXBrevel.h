#pragma once

#include <QString>

// The promotion library's public facade. The app drives the library's parts itself and only asks
// the facade for its version at launch. Class-level; any thread.

namespace zolto {

inline constexpr const char* kVXBrevelLibVersion = "1.6.3";

class VXBrevel {
public:
    VXBrevel() = delete;

    static QString getLibVersion() { return QString::fromLatin1(kVXBrevelLibVersion); }
};

}
