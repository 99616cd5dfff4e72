#include "platform/ui/ScaledWindow.h"

#include <QCloseEvent>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <QScreen>
#include <algorithm>

namespace platform {

namespace {
constexpr int kDecorationWidth = 16;
constexpr int kDecorationHeight = 48;

// Draws the screen through an image rendered at the window's scale. A proxy draws its widget
// straight through the view's scaled painter, and there a widget's graphics effect (a label's
// shadow) or cached drawing lands outside the painted area and vanishes once the window is not at
// its native size. Rendering at the scale as the image's pixel ratio is what a high-resolution
// screen does, which every widget supports; the image then maps 1:1 onto the window's pixels.
class ScaledScreenProxy final : public QGraphicsProxyWidget {
public:
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*) override
    {
        QWidget* screen = widget();
        if (!screen)
            return;
        const QRect exposed = (option->exposedRect & rect()).toAlignedRect();
        if (exposed.isEmpty())
            return;
        // Below 1 the screen is drawn at its own size and scaled down smoothly, which keeps thin
        // lines and small text readable.
        const qreal scale = std::max<qreal>(1.0, painter->deviceTransform().m11());
        // Only the exposed part is rendered, into an image of its size: an animation frame mostly
        // exposes a small area, and a whole-screen image kept between paints would cost megabytes.
        const QSize pixels = (QSizeF(exposed.size()) * scale).toSize().expandedTo(QSize(1, 1));
        QImage buffer(pixels, QImage::Format_ARGB32_Premultiplied);
        buffer.setDevicePixelRatio(scale);
        buffer.fill(Qt::transparent);
        screen->render(&buffer, QPoint(0, 0), QRegion(exposed), QWidget::DrawWindowBackground | QWidget::DrawChildren);
        painter->drawImage(QRectF(exposed), buffer, QRectF(QPointF(0, 0), QSizeF(exposed.size()) * scale));
    }

protected:
    // In a plain window the widget under a press gets the release whether or not it accepted the
    // press. The graphics scene hands the release only to an item that accepted the press, so the
    // screen accepts every press on it: the proxy then routes the release to the widget pressed.
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override
    {
        QGraphicsProxyWidget::mousePressEvent(event);
        event->accept();
    }
};
}

ScaledWindow::ScaledWindow(QSize logicalSize, QWidget* parent)
    : QGraphicsView(parent)
    , m_logicalSize(logicalSize)
    , m_scene(new QGraphicsScene(this))
{
    setScene(m_scene);
    m_scene->setSceneRect(0, 0, logicalSize.width(), logicalSize.height());
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setBackgroundBrush(Qt::black);
    setRenderHints(QPainter::SmoothPixmapTransform | QPainter::Antialiasing);
    setAlignment(Qt::AlignCenter);
    setMinimumSize(logicalSize.width() / 4, logicalSize.height() / 4);

    auto* root = new QWidget;
    root->setStyleSheet("background-color: black;");
    setRootView(root);
    resize(initialWindowSize());
}

ScaledWindow::~ScaledWindow() = default;

void ScaledWindow::setRootView(QWidget* root)
{
    if (m_proxy) {
        m_scene->removeItem(m_proxy);
        delete m_proxy; // deletes the old root widget with it
    }
    m_root = root;
    m_root->setFixedSize(m_logicalSize);
    m_proxy = new ScaledScreenProxy;
    m_proxy->setWidget(m_root);
    m_scene->addItem(m_proxy);
    m_proxy->setPos(0, 0);
    fit();
}

QSize ScaledWindow::initialWindowSize() const
{
    QSize size = m_logicalSize;
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        // Leave room for the title bar and borders, which are not known before the window is shown.
        QSize available = screen->availableGeometry().size() - QSize(kDecorationWidth, kDecorationHeight);
        if (available.isValid() && (size.height() > available.height() || size.width() > available.width()))
            size = size.scaled(available, Qt::KeepAspectRatio);
    }
    return size;
}

void ScaledWindow::fit()
{
    // fitInView keeps a margin of a few pixels; the screen should fill the window exactly.
    QSize area = viewport()->size();
    double s = std::min(double(area.width()) / m_logicalSize.width(), double(area.height()) / m_logicalSize.height());
    if (s <= 0)
        return;
    setTransform(QTransform::fromScale(s, s));
    centerOn(m_scene->sceneRect().center());
}

void ScaledWindow::resizeEvent(QResizeEvent* event)
{
    QGraphicsView::resizeEvent(event);
    fit();
}

void ScaledWindow::closeEvent(QCloseEvent* event)
{
    emit closed();
    event->accept();
}

}
