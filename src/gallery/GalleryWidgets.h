#pragma once

#include "platform/ui/Button.h"

#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QString>
#include <QWidget>

// The gallery's small widgets: the three tabs (Top, New, liked), the OK-style button of a row's
// promotion prompt, a small YES/NO link prompt and a label that aligns its text vertically.
// Main thread.

namespace zolto {

namespace gallery {
// A gallery picture by its phone name; on a tablet "Ipad" goes before ".png". Null when missing.
QImage image(const QString& phoneName);
QString localized(const QString& key);
// Server addresses reach the desktop only as http or https; anything else is refused.
bool isWebUrl(const QString& url);
bool openWebUrl(const QString& url);
}

class VXMediaSegmentedControl : public QWidget {
    Q_OBJECT
public:
    // Only the origin is used: the control takes the size of its three pictures.
    explicit VXMediaSegmentedControl(QPoint origin, QWidget* parent = nullptr);

    int selectedSegmentIndex() const { return m_selectedSegmentIndex; }
    // Selects the tab (an index outside 0-2 selects none and keeps the old look) and sends
    // valueChanged, also for the tab already selected.
    void setSelectedIndex(int index) { selectButton(index); }
    void selectButton(int index);
    void btnPressed(platform::Button* button);
    void doHighlight(int index) { selectButton(index); }

    platform::Button* button(int tag) const;

signals:
    void valueChanged();

private:
    void showSelection();

    platform::Button* m_btn[3] = {};
    int m_selectedSegmentIndex = 0;
    int m_shownIndex = 0;
    bool m_isIpad = false;
};

class MediaButton {
public:
    static platform::Button* customMediaButtonAtPosition(QPoint position, QWidget* parent = nullptr);
};

// A small prompt: a title and YES (opens the address, http or https only) / NO (tells the delegate).
class MediaGalleryAlertView : public QWidget {
    Q_OBJECT
public:
    class Delegate {
    public:
        virtual ~Delegate() = default;
        virtual void closeMediaGalleryAlertView() = 0;
    };
    MediaGalleryAlertView(const QString& title, const QString& url, Delegate* delegate, QWidget* parent = nullptr);
    const QString& url() const { return m_url; }
    void openURL();
    platform::Button* yesButton() const { return m_yes; }
    platform::Button* noButton() const { return m_no; }

private:
    Delegate* m_delegate;
    QString m_url;
    platform::Button* m_yes;
    platform::Button* m_no;
};

class VerticallyAlignedLabel : public QLabel {
    Q_OBJECT
public:
    enum Alignment { Top = 0, Middle = 1, Bottom = 2 };
    explicit VerticallyAlignedLabel(QWidget* parent = nullptr);
    int verticalAlignment() const { return m_verticalAlignment; }
    void setVerticalAlignment(int alignment);
    // Where the text goes inside bounds for the given alignment.
    QRect textRectForBounds(const QRect& bounds) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_verticalAlignment = Middle;
};

}
