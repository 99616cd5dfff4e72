#pragma once

#include <memory>

// What both offer-wall clients tell the caller that asked for an offer: once, with the offer or
// nothing, after which the client forgets the caller. Main thread.

namespace zolto {

class AppCircleOffer;

class AppCircleOfferDelegate {
public:
    virtual ~AppCircleOfferDelegate() = default;
    virtual void gotNewAppCircleOffer(const std::shared_ptr<AppCircleOffer>& offer) { (void)offer; }
};

}
