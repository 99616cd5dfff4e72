// The saved sharing session ("sharingSettings.plist"), read at every launch: a keyed archive whose
// paths must stay inside the recording folder.
#include "FuzzSupport.h"

#include "platform/core/PropertyList.h"
#include "sharing/SharingSessionData.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zolto::fuzz::initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace zolto;
    const QString path = fuzz::writeScratch("sharingSettings.plist", data, size);
    if (auto session = SharingSessionData::loadFromFile(path)) {
        (void)session->encode();
        session->clearSingleSignOnData();
    }
    // The decoder on any dictionary the bytes hold, archived or not.
    if (auto value = platform::PropertyList::fromData(fuzz::bytes(data, size)); value && value->typeId() == QMetaType::QVariantMap) {
        auto decoded = SharingSessionData::decode(value->toMap());
        (void)decoded;
    }
    return 0;
}
