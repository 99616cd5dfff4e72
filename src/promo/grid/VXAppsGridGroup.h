#pragma once

#include <QJsonObject>
#include <QString>
#include <climits>
#include <memory>
#include <vector>

// A group of the grid answer (or one screen page cut from it): its items sorted by position, with
// this app's item pinned first and the product-class visibility rules applied. Main thread.

namespace zolto {

class VXAppsGridItem;

class VXAppsGridGroup {
public:
    using Items = std::vector<std::shared_ptr<VXAppsGridItem>>;

    // Builds the group from an "appGroups" element; thisAppUrl is this app's id. At most
    // maximumItems items are taken (the rest of a hostile answer is never built).
    VXAppsGridGroup(const QJsonObject& group, const QString& thisAppUrl, int maximumItems = INT_MAX);
    // A page of the given group: same id, title and colour, no items.
    static std::shared_ptr<VXAppsGridGroup> withGroup(const VXAppsGridGroup& group);

    void addAppsGridItem(std::shared_ptr<VXAppsGridItem> item);

    const Items& appsGridItems() const { return m_appsGridItems; }
    const QString& color() const { return m_color; }
    const QString& groupId() const { return m_groupId; }
    const QString& title() const { return m_title; }

private:
    VXAppsGridGroup() = default;

    Items m_appsGridItems;
    QString m_color;
    QString m_groupId;
    QString m_title;
};

}
