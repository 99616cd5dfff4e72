#pragma once

#include <QString>

// The analytics service's application keys, one for the phone build and one for the tablet. They
// are settings ("AnalyticsKeyPhone", "AnalyticsKeyTablet"), never compiled in and never logged.
// Class-level; any thread.

namespace zolto {

class VXFlurryIds {
public:
    VXFlurryIds() = delete;

    // The tablet key on the tablet idiom, else the phone key; empty when not configured.
    static QString getFlurryId();
};

}
