// The news object of the grid answer and the news manager's files: the JSON object as the manager
// keeps it (a property list written and read back), the item built from it with the addresses
// derived from it, and the readers of "news.plist", "newsSplash.plist" and "newsurl.plist" given
// the raw bytes.
#include "FuzzSupport.h"

#include "platform/core/Device.h"
#include "platform/core/PropertyList.h"
#include "promo/news/VXNews.h"
#include "promo/news/VXNewsItem.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

void exercise(const zolto::VXNewsItem& item)
{
    using namespace zolto;
    for (auto profile : { platform::DeviceProfile::Phone, platform::DeviceProfile::PhoneRetina }) {
        platform::Device::setProfile(profile);
        (void)item.getImageUrlForNews();
        (void)VXNewsItem::getRetinaImageUrl(item.newsImageUrl());
    }
    (void)VXNews::getSmsMsgFromUrl(item.newsActionUrl());
    (void)VXNews::mustDoClickCountRequest(item.newsActionUrl());
    (void)item.isAppWithNewsAppIdInstalled();
}

}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zolto::fuzz::initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace zolto;
    static auto news = std::make_shared<VXNews>();
    const QByteArray bytes = fuzz::bytes(data, size);

    QVariantMap dictionary;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes);
    if (doc.isObject())
        dictionary = VXNews::dictionaryFromJson(doc.object());
    else if (auto value = platform::PropertyList::fromData(bytes); value && value->typeId() == QMetaType::QVariantMap)
        dictionary = value->toMap();
    exercise(VXNewsItem(dictionary));
    (void)VXNewsItem::parseTimestamp(QString::fromUtf8(bytes));

    // Kept as the manager keeps fresh news, then read back.
    platform::PropertyList::writeFile(VXNews::dataFilePath(), dictionary);
    (void)news->getNewsTimestamp();
    platform::PropertyList::writeFile(VXNews::dataSplashFilePath(), dictionary);
    if (auto kept = VXNews::getNewsSplashDict())
        exercise(VXNewsItem(*kept));

    // The raw bytes in place of each file.
    for (const QString& path : { VXNews::dataFilePath(), VXNews::dataSplashFilePath(), VXNews::shownUrlsFilePath() })
        fuzz::writeScratchAt(path, data, size);
    (void)news->getNewsTimestamp();
    if (auto kept = VXNews::getNewsSplashDict())
        exercise(VXNewsItem(*kept));
    news->loadShownNewsURLs();
    (void)news->didShowThisURL(QString::fromUtf8(bytes));
    return 0;
}
