/*
 * Builds one grid group from a server group object. Each item is read with lenient field parsing,
 * the total is capped, and this app's own item is pinned. After that, product-class rules decide
 * which items are hidden, and a stable sort by position finishes the group. withGroup produces an
 * item-less copy carrying the id, title and colour, which page code then fills through
 * addAppsGridItem.
 */
#include "promo/grid/VXAppsGridGroup.h"

#include "promo/grid/VXAppsGridAppClass.h"
#include "promo/grid/VXAppsGridItem.h"
#include "promo/util/VXJSONArrayExt.h"

#include <QJsonArray>
#include <algorithm>
#include <map>

namespace zolto {

namespace {

QString text(const QJsonObject& o, const char* key)
{
    return VXJSONArrayExt::getStringFromJSONDict(o, key).value_or(QString());
}

// Numbers, and numeric texts as the server sometimes sends them; anything else reads as 0.
double number(const QJsonObject& o, const char* key)
{
    QJsonValue v = o.value(key);
    if (v.isDouble())
        return v.toDouble();
    if (v.isString())
        return v.toString().trimmed().toDouble();
    return 0;
}

int integer(const QJsonObject& o, const char* key)
{
    double d = number(o, key);
    // NaN fails both comparisons, so NaN and anything outside the int range (for example "1e10")
    // read as 0 instead of overflowing the cast.
    if (!(d > -2147483648.0 && d < 2147483647.0))
        return 0;
    return int(d);
}

}

VXAppsGridGroup::VXAppsGridGroup(const QJsonObject& group, const QString& thisAppUrl, int maximumItems)
    : m_color(text(group, "color"))
    , m_groupId(text(group, "id"))
    , m_title(text(group, "title"))
{
    // Keyed by appClassId, so every item sharing an id feeds a single install record.
    std::map<QString, VXAppsGridAppClass> classes;
    const QJsonArray items = VXJSONArrayExt::getArrayFromJSONDict(group, "appGroupItems").value_or(QJsonArray {});
    for (const QJsonValue& value : items) {
        // The cap counts only kept items, so skipped non-objects and id-less entries do not use it
        // up.
        if (int(m_appsGridItems.size()) >= maximumItems)
            break;
        if (!value.isObject())
            continue;
        QJsonObject o = value.toObject();
        auto friendId = VXJSONArrayExt::getStringFromJSONDict(o, "friendId");
        // An entry without a string "friendId" cannot be identified and is dropped.
        if (!friendId)
            continue;
        auto item = std::make_shared<VXAppsGridItem>(*friendId);
        item->setPrice(float(number(o, "price")));
        item->setPositionInGrid(integer(o, "position"));
        item->setTitle(text(o, "title"));
        item->setDescription(text(o, "description"));
        item->setAppStoreURL(text(o, "storeUrl"));
        item->setIconURL(text(o, "iconUrl"));
        item->setAppGridButtonUrl(text(o, "gridButtonUrl"));
        item->setWasAppInstalledOnDevice(text(o, "ia") == "1");
        item->setIsAppHidden(text(o, "hidden") == "1");
        item->setAppClassId(text(o, "appClassId"));
        // The server position is overwritten here, so this app sorts at kThisAppPosition whatever
        // the answer says.
        if (*friendId == thisAppUrl) {
            item->setPositionInGrid(VXAppsGridItem::kThisAppPosition);
            item->setGiftIconEnabled(true);
        }
        addAppsGridItem(item);
        // A null appClassId means the item belongs to no class, and its visibility is left as the
        // server sent it.
        if (!item->appClassId().isNull())
            classes[item->appClassId()].setInstallStateForAppItem(*item);
    }
    // Runs as a second pass because a class's verdict depends on the install state of all its
    // members, which is known only once every item has been read.
    if (!classes.empty()) {
        for (const auto& item : m_appsGridItems) {
            auto it = classes.find(item->appClassId());
            // Items the server already hid stay hidden; class rules can only hide more items,
            // never reveal one.
            if (item->isAppHidden() || item->appClassId().isNull() || it == classes.end())
                continue;
            item->setIsAppHidden(!it->second.shouldShowAppInGrid(*item));
            // Members of this app's class move up to kThisAppClassPosition unless they already
            // sort before it, which keeps this app's own pinned position.
            if (it->second.thisAppClass() && item->positionInGrid() >= VXAppsGridItem::kThisAppClassPosition)
                item->setPositionInGrid(VXAppsGridItem::kThisAppClassPosition);
        }
    }
    // Stable, so equal positions keep the server's order on every screen.
    std::stable_sort(m_appsGridItems.begin(), m_appsGridItems.end(),
        [](const auto& a, const auto& b) { return a->comparePositions(*b) < 0; });
}

std::shared_ptr<VXAppsGridGroup> VXAppsGridGroup::withGroup(const VXAppsGridGroup& group)
{
    // Uses new because the default constructor is private, where make_shared could not reach it.
    std::shared_ptr<VXAppsGridGroup> page(new VXAppsGridGroup());
    page->m_color = group.m_color;
    page->m_groupId = group.m_groupId;
    page->m_title = group.m_title;
    return page;
}

void VXAppsGridGroup::addAppsGridItem(std::shared_ptr<VXAppsGridItem> item)
{
    m_appsGridItems.push_back(std::move(item));
}

}
