#pragma once

#include "promo/analytics/VXAnalitics.h"

// The app's analytics: the library facade plus the scene's touch report. Main thread.

namespace zolto {

inline constexpr const char* kVXEventUITouches = "UITouches";

class VXChixAnalitics : public VXAnalitics {
public:
    // "UITouches" with "touches" = the touched part ("stomach", "head").
    static void logUITouch(const QString& touches);
};

}
