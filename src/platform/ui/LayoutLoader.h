#pragma once

#include <QHash>
#include <QJsonObject>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <optional>

// Builds a screen from a JSON layout of the bundle ("layouts/<name>.json") into a root widget and
// answers a name -> widget map of its outlets. A layout is
//   { "size": [w, h], "outlets": [ { "name": "btnGrid", "class": "button", "frame": [x, y, w, h],
//     "hidden": false, "images": { "normal": "Grid.png" }, "title": "", "contentMode": 1 }, ... ] }
// ("outlets" may also be an object keyed by name; "images" may be a single name or a list whose
// first entry is the normal picture; an outlet named "view" is the root itself). Classes: "view", "button", "label", "imageView" (the UIKit
// spellings "UIView", "UIButton", ... are accepted too). Outlets a layout leaves out are allowed;
// a missing required one is logged and reported. Main thread only.

namespace platform {

struct Layout {
    QWidget* root = nullptr;
    QHash<QString, QWidget*> outlets;
    QStringList missingRequired;
    QSize size;

    QWidget* outlet(const QString& name) const { return outlets.value(name); }
    template<typename T> T* outletAs(const QString& name) const { return qobject_cast<T*>(outlet(name)); }
};

class LayoutLoader {
public:
    static inline const QString kLayoutsFolder = QStringLiteral("layouts");
    // The outlet that names the root view; it maps to the root instead of making a child.
    static inline const QString kRootOutletName = QStringLiteral("view");

    // Bundle "layouts/<name>.json". nullopt (with the reason in error) when the file is missing or
    // is not a layout; the root is left untouched then.
    static std::optional<Layout> loadResource(const QString& name, QWidget* root, const QStringList& required = {},
        QString* error = nullptr);
    static std::optional<Layout> loadFile(const QString& path, QWidget* root, const QStringList& required = {},
        QString* error = nullptr);
    static std::optional<Layout> loadJson(const QByteArray& json, QWidget* root, const QStringList& required = {},
        QString* error = nullptr);

    // [x, y, w, h] or {"x","y","width"|"w","height"|"h"}; nullopt when malformed.
    static std::optional<QRect> parseFrame(const QJsonValue& value);
    // The picture of a layout image name: a bundle-relative path, or a name found under "images/".
    static QString imagePath(const QString& name);

private:
    static QWidget* createOutlet(const QJsonObject& entry, const QString& name, QWidget* root);
};

}
