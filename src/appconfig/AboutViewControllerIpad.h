#pragma once

#include <QString>
#include <QWidget>

class QTextEdit;

// An older about view that nothing in the app creates: the about text on black; a touch that ends
// anywhere on it closes it. Main thread.

namespace zolto {

class AboutViewControllerIpad : public QWidget {
    Q_OBJECT
public:
    class Delegate {
    public:
        virtual ~Delegate() = default;
        virtual void closeAbout() { }
    };
    static inline const QString kMakerWebSiteSetting = QStringLiteral("MakerWebSiteUrl");

    explicit AboutViewControllerIpad(const QString& aboutText, QWidget* parent = nullptr);
    void setDelegate(Delegate* delegate) { m_delegate = delegate; }
    void closeAbout();
    // Opens the maker's web site (a setting); false without one.
    bool openAboutUrl();
    bool shouldAutorotateToInterfaceOrientation(int) const { return true; }
    QTextEdit* aboutText() const { return m_aboutText; }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    Delegate* m_delegate = nullptr; // not owned
    QTextEdit* m_aboutText = nullptr;
};

}
