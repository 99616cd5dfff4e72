#pragma once

#include <QGraphicsView>
#include <QSize>

class QGraphicsProxyWidget;
class QGraphicsScene;

// The app's window: the device screen (a root widget of fixed logical size in points) scaled
// uniformly to fit the window, letterboxed. Input is mapped back to points by the graphics view.
// Main thread.

namespace platform {

class ScaledWindow final : public QGraphicsView {
    Q_OBJECT
public:
    explicit ScaledWindow(QSize logicalSize, QWidget* parent = nullptr);
    ~ScaledWindow() override;

    QWidget* rootView() const { return m_root; }
    // Replaces the root view; the window takes ownership.
    void setRootView(QWidget* root);
    QSize logicalSize() const { return m_logicalSize; }

    // First size: the logical size, shrunk (keeping the aspect) to fit the screen's available area.
    QSize initialWindowSize() const;

signals:
    void closed();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void fit();

    QSize m_logicalSize;
    QGraphicsScene* m_scene;
    QGraphicsProxyWidget* m_proxy = nullptr;
    QWidget* m_root = nullptr;
};

}
