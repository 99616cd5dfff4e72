// The grid answer: the shape check that guards the cache, then everything the grid builds from an
// answer (groups, items, product classes, pages in both orientations, settings, and the "news"
// value handed to the news object).
#include "FuzzSupport.h"

#include "promo/grid/VXAppsGrid.h"
#include "promo/grid/VXAppsGridGroup.h"
#include "promo/grid/VXAppsGridItem.h"
#include "promo/grid/VXGridContentListener.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Counts each news value the grid hands to its listeners and serialises it. A value that is not an
// object is wrapped under "v", because a QJsonDocument holds only an object or an array.
struct NewsSink final : zolto::VXGridContentListener {
    int calls = 0;
    void processNewsData(const QJsonValue& news) override
    {
        ++calls;
        (void)QJsonDocument(news.isObject() ? news.toObject() : QJsonObject { { "v", news } }).toJson();
    }
};

}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zolto::fuzz::initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace zolto;
    // These are static so the shared grid and the listener registration are set up once per
    // process. Every input then updates the same grid, and state from earlier inputs carries into
    // later ones.
    static auto grid = std::make_shared<VXAppsGrid>();
    static NewsSink news;
    static bool added = false;
    if (!added) {
        VXAppsGrid::setSharedAppsGrid(grid);
        grid->addContentListener(&news);
        added = true;
    }
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (doc.isObject())
        (void)VXAppsGrid::isUsableAnswer(doc.object());
    // Each input goes through both the fresh path and the cached path. The pages and items below
    // are read after each update.
    for (bool cached : { false, true }) {
        grid->updateAppsGridWithJSONStr(text, cached);
        for (bool landscape : { false, true }) {
            VXAppsGrid::setLandscapeOrientation(landscape);
            const int pages = grid->getGroupCount();
            // The page runs from -1 to the group count inclusive, one step past each end, so the
            // lookup also sees pages out of range in both orientations.
            for (int page = -1; page <= pages; ++page) {
                auto group = grid->appsGridGroupForPage(page);
                (void)group;
            }
        }
        for (const auto& item : grid->getGridItems()) {
            (void)item->getLongAppTitle();
            (void)item->isThisAppItem();
            (void)VXAppsGrid::getRetinaImageUrl(item->iconURL(), true);
            (void)VXAppsGrid::imageCacheFileName(item->iconURL());
        }
        (void)grid->promoText();
        (void)grid->adProvidersList();
    }
    return 0;
}
