/*
 * Builds a news item from a stored news dictionary and derives its picture address and its
 * installed-app check. The timestamp text goes through a clamping integer parse. The picture
 * address prefers the big picture and is rewritten for a double-resolution display. The app check
 * asks a grid item built from the item's app id.
 */
#include "promo/news/VXNewsItem.h"

#include "promo/grid/VXAppsGrid.h"
#include "promo/grid/VXAppsGridItem.h"
#include "promo/util/VXURLUtils.h"

#include <limits>

namespace zolto {

namespace {
// A missing key or a value of any other type gives a null QString, so a number stored under
// "title" is dropped rather than converted.
QString textValue(const QVariantMap& dictionary, const QString& key)
{
    const QVariant value = dictionary.value(key);
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}
}

VXNewsItem::VXNewsItem(const QVariantMap& dictionary)
    : m_newsTimestamp(parseTimestamp(textValue(dictionary, kTimestampKey)))
    , m_newsTitle(textValue(dictionary, kTitleKey))
    , m_newsDescription(textValue(dictionary, kDescriptionKey))
    , m_newsImageUrl(textValue(dictionary, kImageUrlKey))
    , m_newsImageBigUrl(textValue(dictionary, kImageBigUrlKey))
    , m_newsActionUrl(textValue(dictionary, kActionUrlKey))
    , m_newsActionButtonText(textValue(dictionary, kOkButtonTextKey))
    , m_newsCloseButtonText(textValue(dictionary, kCloseButtonTextKey))
    , m_newsAppId(textValue(dictionary, kAppIdKey))
{
}

std::shared_ptr<VXNewsItem> VXNewsItem::newsItemWithDictionary(const QVariantMap& dictionary)
{
    return std::make_shared<VXNewsItem>(dictionary);
}

qint64 VXNewsItem::parseTimestamp(const QString& text)
{
    int i = 0;
    const int n = int(text.size());
    while (i < n && text[i].isSpace())
        ++i;
    bool negative = false;
    if (i < n && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    // Accumulate as a negative number so that the minimum value fits.
    constexpr qint64 kMin = std::numeric_limits<qint64>::min();
    constexpr qint64 kMax = std::numeric_limits<qint64>::max();
    qint64 value = 0;
    bool overflow = false;
    for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i) {
        const int digit = text[i].unicode() - '0';
        // Guards value * 10 - digit against going below the minimum; once set, overflow stays set
        // while the remaining digits are still consumed. Example: "-9223372036854775808" lands
        // exactly on the minimum, and "9223372036854775809" trips this test on its last digit.
        if (value < (kMin + digit) / 10) {
            overflow = true;
            continue;
        }
        value = value * 10 - digit;
    }
    if (overflow)
        return negative ? kMin : kMax;
    if (negative)
        return value;
    // Unsigned "9223372036854775808" also accumulates to the minimum, whose negation would
    // overflow, so it clamps to the maximum.
    return value == kMin ? kMax : -value;
}

QString VXNewsItem::getImageUrlForNews() const
{
    const QString& url = !m_newsImageBigUrl.isEmpty() ? m_newsImageBigUrl : m_newsImageUrl;
    if (url.isEmpty())
        return {};
    return getRetinaImageUrl(url);
}

QString VXNewsItem::getRetinaImageUrl(const QString& url)
{
    if (!VXAppsGrid::isRetinaDisplay())
        return url;
    // Without any slash lastIndexOf gives -1, so the whole address counts as the last component.
    const QString last = url.mid(url.lastIndexOf('/') + 1);
    if (!last.contains(QStringLiteral("194")))
        return url;
    // Replaces on a copy, since replace changes its string; "icon194.png" becomes "icon388.png".
    return VXURLUtils::replaceLastPathComponentInUrl(url, QString(last).replace(QStringLiteral("194"), QStringLiteral("388")));
}

bool VXNewsItem::isAppWithNewsAppIdInstalled() const
{
    // An id shorter than two characters, including a missing one, counts as not installed without
    // asking any grid item.
    if (m_newsAppId.size() < 2)
        return false;
    return VXAppsGridItem(m_newsAppId).isAppInstalled();
}

}
