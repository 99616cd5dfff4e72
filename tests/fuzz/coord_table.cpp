// The sprite coordinate tables ("coords.csv"): add-on tables may come from downloaded data.
#include "FuzzSupport.h"

#include "animation/SubAnimFrameCoords.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zolto::fuzz::initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace zolto;
    auto table = SubAnimFrameCoords::parseTable(fuzz::bytes(data, size));
    if (table) {
        for (const RectCoord& rect : *table) {
            const QRectF r = rect.getRect();
            (void)r.isValid();
            (void)rect.zIndex();
        }
    }
    // The whole reader, through the file a table lives in (with its cap), and frames on both sides
    // of its end.
    const QString path = fuzz::writeScratch("Addons/k/coords.csv", data, size);
    SubAnimFrameCoords coords(path.section('/', 0, -3), false);
    const int count = coords.coordsCountForKey("k");
    for (int frame : { -1, 0, count - 1, count, 1 << 30 })
        (void)coords.getCoordsForSubAnimKey("k", frame);
    return 0;
}
