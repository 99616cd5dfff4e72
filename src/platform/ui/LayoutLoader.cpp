/*
 * Builds widgets under a root from a JSON layout and returns them by name in a `Layout`.
 * `loadResource` finds the file in the bundle, `loadFile` reads it, and `loadJson` parses the
 * document and walks its outlets. For each outlet, `createOutlet` picks a widget kind from the
 * class, finds its picture and sets frame and visibility. Only unreadable input or a document
 * without outlets fails the load; problems with single outlets, including missing required names,
 * are logged and the layout is still returned.
 */
#include "platform/ui/LayoutLoader.h"

#include "platform/core/Bundle.h"
#include "platform/core/Log.h"
#include "platform/ui/ImageView.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace platform {

namespace {

// Lower-cases first, so "UIButton" and "uibutton" both become "button", and "UIImageView" becomes
// "imageview".
QString normalizedClass(QString cls)
{
    cls = cls.toLower();
    if (cls.startsWith("ui"))
        cls = cls.mid(2);
    return cls;
}

// A string is the name itself, an array gives its first element and an object gives its "normal"
// entry. Anything else, or an empty array, gives no name.
QString normalImageName(const QJsonValue& images)
{
    if (images.isString())
        return images.toString();
    if (images.isArray())
        return images.toArray().isEmpty() ? QString() : images.toArray().first().toString();
    if (images.isObject())
        return images.toObject().value("normal").toString();
    return {};
}

// A flat button whose picture fills its frame, as a custom button's background does. Painted
// directly: a style sheet per button would cost more at start-up than the rest of the layout.
class PictureButton final : public QPushButton {
public:
    PictureButton(const QString& picture, QWidget* parent)
        : QPushButton(parent)
        , m_picture(picture)
    {
        setFlat(true);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        if (!m_picture.isEmpty()) {
            // The picture file is read at the first paint that needs it, not when the layout is
            // built.
            if (m_image.isNull())
                m_image = QImage(m_picture);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            // A held button is drawn at 70% opacity, since it has no separate pressed picture.
            painter.setOpacity(isDown() ? 0.7 : 1.0);
            painter.drawImage(rect(), m_image);
        }
        if (!text().isEmpty()) {
            // The title is drawn at full opacity even while the picture is dimmed.
            painter.setOpacity(1.0);
            painter.drawText(rect(), Qt::AlignCenter, text());
        }
    }

private:
    QString m_picture;
    QImage m_image; // loaded at the first paint
};

}

// Accepts [x, y, w, h] or an object with x, y and width or w, height or h, with "width" and
// "height" preferred when both spellings appear. Every value must be a number and sizes must not
// be negative. Values are rounded, so [10.4, 20.5, 100, 44] gives (10, 21, 100, 44).
std::optional<QRect> LayoutLoader::parseFrame(const QJsonValue& value)
{
    double x, y, w, h;
    if (value.isArray()) {
        QJsonArray a = value.toArray();
        if (a.size() != 4)
            return std::nullopt;
        for (const auto& v : a)
            if (!v.isDouble())
                return std::nullopt;
        x = a[0].toDouble(), y = a[1].toDouble(), w = a[2].toDouble(), h = a[3].toDouble();
    } else if (value.isObject()) {
        QJsonObject o = value.toObject();
        QJsonValue wv = o.contains("width") ? o.value("width") : o.value("w");
        QJsonValue hv = o.contains("height") ? o.value("height") : o.value("h");
        if (!o.value("x").isDouble() || !o.value("y").isDouble() || !wv.isDouble() || !hv.isDouble())
            return std::nullopt;
        x = o.value("x").toDouble(), y = o.value("y").toDouble(), w = wv.toDouble(), h = hv.toDouble();
    } else {
        return std::nullopt;
    }
    if (w < 0 || h < 0)
        return std::nullopt;
    return QRect(qRound(x), qRound(y), qRound(w), qRound(h));
}

QString LayoutLoader::imagePath(const QString& name)
{
    if (name.isEmpty())
        return {};
    // The name is tried as given first, then inside the bundle's images folder; neither gives an
    // empty path.
    if (Bundle::exists(name))
        return Bundle::path(name);
    if (Bundle::exists("images/" + name))
        return Bundle::path("images/" + name);
    return {};
}

QWidget* LayoutLoader::createOutlet(const QJsonObject& entry, const QString& name, QWidget* root)
{
    // A missing class means a plain view, and "images" wins over "image" when both are present.
    const QString cls = normalizedClass(entry.value("class").toString("view"));
    const QString imageName = normalImageName(entry.value("images").isUndefined() ? entry.value("image") : entry.value("images"));
    const QString picture = imagePath(imageName);
    // A named picture that is not found is only logged; the outlet is still made, without a
    // picture.
    if (!imageName.isEmpty() && picture.isEmpty())
        Log::print("layout: outlet %s: no picture \"%s\" in the bundle\n", qPrintable(name), qPrintable(imageName));

    QWidget* widget = nullptr;
    if (cls == "button") {
        auto* button = new PictureButton(picture, root);
        button->setText(entry.value("title").toString());
        widget = button;
    } else if (cls == "label") {
        auto* label = new QLabel(entry.value("text").toString(), root);
        widget = label;
    } else if (cls == "imageview") {
        auto* view = new ImageView(root);
        // A missing content mode means scale to fill.
        int mode = entry.value("contentMode").toInt(int(ImageView::ContentMode::ScaleToFill));
        view->setContentMode(ImageView::ContentMode(mode));
        if (!picture.isEmpty())
            view->setImage(QImage(picture));
        widget = view;
    } else {
        // Unknown classes become plain views, so the outlet still exists by name.
        if (cls != "view")
            Log::print("layout: outlet %s: unknown class \"%s\", made a plain view\n", qPrintable(name), qPrintable(cls));
        widget = new QWidget(root);
    }
    widget->setObjectName(name);
    // Without a usable frame, the widget keeps its default geometry.
    if (auto frame = parseFrame(entry.value("frame")))
        widget->setGeometry(*frame);
    else
        Log::print("layout: outlet %s has no usable frame\n", qPrintable(name));
    widget->setVisible(!entry.value("hidden").toBool(false));
    return widget;
}

std::optional<Layout> LayoutLoader::loadJson(const QByteArray& json, QWidget* root, const QStringList& required, QString* error)
{
    QJsonParseError parseError {};
    QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
    // A syntax error reports the parser's message; valid JSON that is not an object gets its own
    // message.
    if (doc.isNull() || !doc.isObject()) {
        if (error)
            *error = doc.isNull() ? parseError.errorString() : QStringLiteral("a layout is a JSON object");
        return std::nullopt;
    }
    QJsonObject top = doc.object();
    QJsonValue outlets = top.value("outlets");
    if (!outlets.isArray() && !outlets.isObject()) {
        if (error)
            *error = QStringLiteral("a layout needs \"outlets\"");
        return std::nullopt;
    }

    Layout layout;
    layout.root = root;
    // The size is read only from a two-element array; a non-number element reads as 0.
    QJsonArray size = top.value("size").toArray();
    if (size.size() == 2)
        layout.size = QSize(size[0].toInt(), size[1].toInt());

    // Array entries are named by their "name" field; object entries are named by their key, or by
    // "name" when the key is empty. Entries without a name are logged and skipped.
    auto add = [&](const QJsonObject& entry, QString name) {
        if (name.isEmpty())
            name = entry.value("name").toString();
        if (name.isEmpty()) {
            Log::print("layout: an outlet without a name was skipped\n");
            return;
        }
        if (name == kRootOutletName) {
            // The entry describes the root itself, not a child of it.
            layout.outlets.insert(name, root);
            return;
        }
        // A name seen again keeps the first widget; the later entry creates nothing.
        if (layout.outlets.contains(name)) {
            Log::print("layout: outlet %s appears twice; the first one is kept\n", qPrintable(name));
            return;
        }
        layout.outlets.insert(name, createOutlet(entry, name, root));
    };
    // Entries that are not objects are skipped silently. Widgets are created in iteration order,
    // so later ones are stacked above earlier siblings.
    if (outlets.isArray()) {
        for (const QJsonValue& v : outlets.toArray())
            if (v.isObject())
                add(v.toObject(), {});
    } else {
        QJsonObject map = outlets.toObject();
        for (auto it = map.begin(); it != map.end(); ++it)
            if (it.value().isObject())
                add(it.value().toObject(), it.key());
    }

    // Missing required names are collected and logged, not treated as failure, so the caller
    // decides what to do with `missingRequired`.
    for (const QString& name : required) {
        if (!layout.outlets.contains(name)) {
            layout.missingRequired << name;
            Log::print("layout: required outlet %s is missing\n", qPrintable(name));
        }
    }
    return layout;
}

std::optional<Layout> LayoutLoader::loadFile(const QString& path, QWidget* root, const QStringList& required, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("cannot read %1").arg(path);
        return std::nullopt;
    }
    return loadJson(file.readAll(), root, required, error);
}

std::optional<Layout> LayoutLoader::loadResource(const QString& name, QWidget* root, const QStringList& required, QString* error)
{
    // The layout is looked up as a JSON file in the layouts folder of the bundle.
    QString path = Bundle::pathForResource(name, "json", kLayoutsFolder);
    if (path.isEmpty()) {
        if (error)
            *error = QStringLiteral("no layout %1 in the bundle").arg(name);
        Log::print("layout: no layout %s in the bundle\n", qPrintable(name));
        return std::nullopt;
    }
    return loadFile(path, root, required, error);
}

}
