#pragma once

#include <QWidget>
#include <functional>

// A message over the whole sharing screen: the sharing background, an icon at the top, a centred
// text and a close button. Closing removes the message first and then runs its continuation, once.
// Main thread.

namespace platform {
class Button;
class ImageView;
}

namespace zolto {

class ShareLabel;

class ShareMessage : public QWidget {
public:
    static inline const QString kBackground = QStringLiteral("shareBackground.png");
    static inline const QString kBackgroundIpad = QStringLiteral("shareBackgroundIpad.png");

    explicit ShareMessage(QWidget* parent = nullptr);

    // icon may be empty. The continuation (may be empty) runs after the message is removed.
    void loadViews(const QString& text, const QString& icon, std::function<void()> continuation);
    void loadViews(const QString& text, std::function<void()> continuation) { loadViews(text, QString(), std::move(continuation)); }
    void buttonClicked();
    // Taken off the screen by its close button.
    bool isRemoved() const { return m_removed; }

    ShareLabel* label() const { return m_label; }
    platform::ImageView* iconView() const { return m_icon; }
    platform::Button* closeButton() const { return m_close; }

private:
    std::function<void()> m_continuation;
    bool m_removed = false;
    platform::ImageView* m_background = nullptr;
    platform::ImageView* m_icon = nullptr;
    ShareLabel* m_label = nullptr;
    platform::Button* m_close = nullptr;
};

}
