#pragma once

#include "platform/core/RunLoop.h"

#include <QAbstractButton>
#include <QImage>
#include <QWidget>
#include <memory>

// One tile of the apps grid: the app's icon (rounded, from the icon cache or downloaded on first
// sight; an empty frame until it comes or when it never does), its title, a check mark when the app
// is installed, and a gift or send badge when the item offers one. Tapping the icon opens the
// installed app, or its store page (nothing for this app's own tile), then closes the grid; tapping
// the badge opens the gift page of a paid app, else asks for a tell-a-friend mail. Main thread.

namespace platform {
class Button;
class ImageView;
}

namespace zolto {

class VXAppsGridItem;
class VXAsyncHttpRequest;
class VXShadowLabel;

// The tile's icon: the picture fills the button with rounded corners; without one, the empty frame.
class VXAppsGridIconButton : public QAbstractButton {
public:
    static constexpr double kCornerRadius = 10.0;

    explicit VXAppsGridIconButton(QWidget* parent = nullptr);
    void setImage(const QImage& image);
    const QImage& image() const { return m_image; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_image;
    QImage m_frame;
};

class VXAppsGridItemView : public QWidget, public platform::RunLoopOwner {
public:
    class Delegate {
    public:
        virtual ~Delegate() = default;
        virtual void closeGridView() {}
        // Answers false when the mail cannot be asked for here.
        virtual bool sendTellAFriendEmail(const std::shared_ptr<VXAppsGridItem>& item)
        {
            (void)item;
            return false;
        }
    };

    explicit VXAppsGridItemView(const QRect& frame, QWidget* parent = nullptr);
    ~VXAppsGridItemView() override;

    // The icon's side in points on this device (the tell-a-friend mail shows it at that size too).
    static int iconSize();

    void setDelegate(Delegate* delegate) { m_delegate = delegate; }
    // A null item empties and hides the tile.
    void setGridItem(const std::shared_ptr<VXAppsGridItem>& item);
    // Ignores a null image; otherwise the item keeps it and the tile shows it.
    void setIconImage(const QImage& image);
    void iconLoadCallback(VXAsyncHttpRequest& request);

    void iconSelected();
    void giftIconSelected();
    bool openTellAFriendEMail();
    void closeGridView();

    const std::shared_ptr<VXAppsGridItem>& gridItem() const { return m_gridItem; }
    VXAppsGridIconButton* iconButton() const { return m_iconButton; }
    platform::Button* giftButton() const { return m_giftButton; }
    VXShadowLabel* iconLabel() const { return m_iconLabel; }
    platform::ImageView* imgCheck() const { return m_imgCheck; }

private:
    std::shared_ptr<VXAppsGridItem> m_gridItem;
    // Children of the tile; the gift button exists once an item asked for it.
    VXAppsGridIconButton* m_iconButton = nullptr;
    platform::Button* m_giftButton = nullptr;
    VXShadowLabel* m_iconLabel = nullptr;
    platform::ImageView* m_imgCheck = nullptr;
    Delegate* m_delegate = nullptr;
    bool m_isTablet = false;
};

}
