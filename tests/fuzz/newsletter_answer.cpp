// The promotion server's answer to "is this device subscribed to the newsletter?".
#include "FuzzSupport.h"

#include "appconfig/NewsletterController.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zolto::fuzz::initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    (void)zolto::NewsletterController::parseNewsletterSubscriptionAnswer(zolto::fuzz::bytes(data, size));
    return 0;
}
