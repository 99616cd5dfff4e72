#pragma once

#include "appconfig/NewsletterController.h"
#include "platform/core/RunLoop.h"

#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <QTextBrowser>

class QTextDocument;

namespace platform {
class Button;
}

// The about screen: the app's own about page (the bundle's "about.html") over a dimmed background,
// a close button and a row of buttons for the maker's Facebook page, its Twitter page and the
// newsletter, each only when the server-driven settings provide it. Links in the page open outside
// the app (web and mail addresses only); the page itself stays. A tablet shows it as a 540 x 620
// sheet, a phone over the whole scene. Main thread.

namespace zolto {



class VorbexAboutViewController : public QWidget, public NewsletterController::Presenter {
    Q_OBJECT
public:
    class Delegate {
    public:
        virtual ~Delegate() = default;
        virtual void closeVorbexAbout() { }
    };

    static inline const QString kAboutScreenEvent = QStringLiteral("AboutScreen");
    static inline const QString kClickedKey = QStringLiteral("clicked");
    static inline const QString kSmsSendEvent = QStringLiteral("smsSend");

    explicit VorbexAboutViewController(QWidget* parent = nullptr);
    ~VorbexAboutViewController() override;

    Delegate* delegate() const { return m_delegate; }
    void setDelegate(Delegate* delegate) { m_delegate = delegate; }
    bool landscape() const { return m_landscape; }

    void closeView();
    void touchFacebook();
    void touchTwitter();
    void touchNewsletter();
    void touchMovie();
    void touchSms();
    void messageComposeViewControllerDidFinish(int result);
    void logTouchEvent(const QString& name);
    // Loads outside HTML into the page (nothing in the app does).
    void setHTML(const QString& html, const QUrl& baseUrl);
    // A followed link: opened outside the app; the page does not load it.
    bool webViewShouldStartLoad(const QUrl& url, bool followedLink);
    bool shouldAutorotateToInterfaceOrientation(int orientation) const;

    // NewsletterController::Presenter
    QWidget* newsletterPresenterView() override { return this; }
    void didCloseNewsletterSubscription() override { }

    QTextBrowser* webView() const { return m_webView.data(); }
    platform::Button* facebookButton() const { return m_btnFacebook; }
    platform::Button* twitterButton() const { return m_btnTwitter; }
    platform::Button* newsletterButton() const { return m_btnNewsletter; }
    platform::Button* closeButton() const { return m_btnClose; }
    // The page's path in the bundle ("about<app id>.html", else "about.html").
    static QString aboutPagePath();
    // A page link written "setting:NAME" takes the web address of the app's setting NAME; the
    // paragraph that holds it is left out when the setting gives none.
    static inline const QString kSettingLinkScheme = QStringLiteral("setting");
    static void resolveSettingLinks(QTextDocument& page);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void viewDidLoad();
    platform::Button* addRowButton(const QString& image, int x, int y, int size, void (VorbexAboutViewController::*action)());

    Delegate* m_delegate = nullptr; // not owned
    QPointer<QTextBrowser> m_webView;
    // The message composer's answer: dropped once the screen is gone.
    platform::RunLoopOwner m_lateCalls;
    bool m_landscape = false;
    bool m_isIpad = false;
    platform::Button* m_btnFacebook = nullptr;
    platform::Button* m_btnTwitter = nullptr;
    platform::Button* m_btnNewsletter = nullptr;
    platform::Button* m_btnClose = nullptr;
};

}
