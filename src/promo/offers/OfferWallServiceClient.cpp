/*
 * Stores the process-wide service client pointer, unowned and null at start, which shared()
 * returns and setShared() replaces.
 */
#include "promo/offers/OfferWallServiceClient.h"

namespace zolto {

namespace {

OfferWallServiceClient* g_shared = nullptr;

}

OfferWallServiceClient* OfferWallServiceClient::shared()
{
    return g_shared;
}

void OfferWallServiceClient::setShared(OfferWallServiceClient* client)
{
    g_shared = client;
}

}
