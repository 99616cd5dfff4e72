#pragma once

// The grid object's two offer-wall switches, one for the offer-wall service client and one for the
// offer-wall REST service. The grid answer's "offersProvider" is read but turns neither on, so both
// are off in this system; tests turn them on. Main thread.

namespace zolto {

class OfferWallSwitches {
public:
    OfferWallSwitches() = delete;

    static bool isTapJoyEnabled();
    static bool isAppCircleEnabled();
    static void setEnabledForTesting(bool tapJoy, bool appCircle);
};

}
