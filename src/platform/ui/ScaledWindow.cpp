#include "platform/ui/ScaledWindow.h"

#include <QCloseEvent>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGuiApplication>
#include <QScreen>
#include <algorithm>

namespace platform {

namespace {
constexpr int kDecorationWidth = 16;
constexpr int kDecorationHeight = 48;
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
    m_proxy = m_scene->addWidget(m_root);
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
