#pragma once

#include "platform/core/RunLoop.h"

#include <QImage>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>
#include <memory>

class QLabel;
class QTextEdit;

namespace platform {
class Button;
}

// The news splash: a background picture, a "new" badge, the item's title and description, its
// picture as a tappable image, an action button and a close button, laid out for a tablet sheet
// (540 x 620), a phone in portrait or a phone in landscape (the orientation when it was created).
// Every button first tells the news manager that the item was shown, then logs; the action and the
// picture perform the item's action through the manager and close when it says so, the close
// button always closes. Server texts are shown as plain text. Touches on the screen go no further.
// Main thread.

namespace zolto {

class VXNews;
class VXNewsItem;

// Late answers meant for the screen are bound to it (bindOwned) and dropped once it is gone.
class VXNewsViewController : public QWidget, public platform::RunLoopOwner {
    Q_OBJECT
public:
    static inline const QString kMoreInfo = QStringLiteral("More info");
    static inline const QString kSmsSendEvent = QStringLiteral("smsSend");
    static constexpr double kCornerRadius = 25.0;
    static constexpr double kMinimumDisplayTime = 0.5;

    VXNewsViewController(std::shared_ptr<VXNewsItem> item, std::weak_ptr<VXNews> manager, QWidget* parent = nullptr);
    ~VXNewsViewController() override;

    static QRect getBtnImageSmallRect();
    QRect getBtnImageRect() const;
    // 1, 2 portrait; 3, 4 landscape.
    static bool isOrientationPortrait(int orientation);
    bool shouldAutorotateToInterfaceOrientation(int orientation) const;

    void updateNewsItemDisplay();
    void clickActionButton();
    void clickIconButton();
    void clickCloseButton();
    void closeView();
    // The message composer's result (1: sent).
    void messageComposeViewControllerDidFinish(int result);
    bool hasMinimumDisplayTimePassed() const;

    bool isIpad() const { return m_isIpad; }
    int sourceOrientation() const { return m_sourceOrientation; }
    bool statusBarHidden() const { return m_statusBarHidden; }
    double newsDisplayTime() const { return m_newsDisplayTime; }
    void setNewsDisplayTime(double time) { m_newsDisplayTime = time; }
    const std::shared_ptr<VXNewsItem>& newsItem() const { return m_newsItem; }
    bool isClosed() const { return m_closed; }

    QLabel* lblTitle() const { return m_lblTitle; }
    QTextEdit* txtDescription() const { return m_txtDescription; }
    platform::Button* btnUrl() const { return m_btnUrl; }
    platform::Button* btnClose() const { return m_btnClose; }
    platform::Button* btnDownload() const { return m_btnDownload; }
    // The item's picture as the image button shows it: filling the button, corners rounded.
    static QImage roundedPicture(const QImage& picture, QSize size, double radius);
    QWidget* badge() const { return m_badge; }
    QWidget* background() const { return m_background; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void viewDidLoad();
    bool isPortrait() const { return isOrientationPortrait(m_sourceOrientation); }
    void fitTitle();

    bool m_isIpad = false;
    std::shared_ptr<VXNewsItem> m_newsItem;
    std::weak_ptr<VXNews> m_manager;
    QLabel* m_lblTitle = nullptr;
    QTextEdit* m_txtDescription = nullptr;
    platform::Button* m_btnUrl = nullptr;
    platform::Button* m_btnClose = nullptr;
    platform::Button* m_btnDownload = nullptr;
    QWidget* m_badge = nullptr;
    QWidget* m_background = nullptr;
    double m_newsDisplayTime = 0;
    bool m_statusBarHidden = true;
    int m_sourceOrientation = 1;
    bool m_closed = false;
};

}
