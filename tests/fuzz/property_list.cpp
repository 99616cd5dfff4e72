// The property-list reader (XML and binary), as every settings file, archive and cache goes
// through it; what it answers must also survive being written and read back.
#include "FuzzSupport.h"

#include "platform/core/KeyedArchive.h"
#include "platform/core/PropertyList.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zolto::fuzz::initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    auto value = platform::PropertyList::fromData(zolto::fuzz::bytes(data, size));
    if (!value)
        return 0;
    for (auto format : { platform::PropertyListFormat::Xml, platform::PropertyListFormat::Binary }) {
        const QByteArray written = platform::PropertyList::toData(*value, format);
        auto again = platform::PropertyList::fromData(written);
        (void)again;
    }
    // The keyed-archive reader on the same bytes, through a file as the app reads it (with its cap).
    auto archive = platform::KeyedArchive::unarchiveFromFile(zolto::fuzz::writeScratch("archive.plist", data, size));
    (void)archive;
    return 0;
}
