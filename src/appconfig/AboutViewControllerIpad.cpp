/*
 * Builds a black view holding the about text in a read-only text view laid out to fill it;
 * releasing a touch anywhere on the view closes it through the delegate.
 */
#include "appconfig/AboutViewControllerIpad.h"

#include "platform/core/Settings.h"
#include "promo/http/VXHttpProxyHelper.h"

#include <QMouseEvent>
#include <QTextEdit>
#include <QVBoxLayout>

namespace zolto {

AboutViewControllerIpad::AboutViewControllerIpad(const QString& aboutText, QWidget* parent)
    : QWidget(parent)
{
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::black);
    setPalette(palette);
    m_aboutText = new QTextEdit(this);
    m_aboutText->setReadOnly(true);
    m_aboutText->setPlainText(aboutText);
    m_aboutText->setFrameShape(QFrame::NoFrame);
    m_aboutText->setStyleSheet(QStringLiteral("QTextEdit { background: transparent; color: white; }"));
    // Touches on the text reach this view, so they close it too.
    m_aboutText->viewport()->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_aboutText);
}

// Without a delegate, a touch does nothing visible.
void AboutViewControllerIpad::closeAbout()
{
    if (m_delegate)
        m_delegate->closeAbout();
}

bool AboutViewControllerIpad::openAboutUrl()
{
    const QString url = platform::Settings::shared().string(kMakerWebSiteSetting);
    // False both when there is no web-site setting and when the URL could not be opened.
    return !url.isEmpty() && VXHttpProxyHelper::openUrl(url);
}

void AboutViewControllerIpad::mouseReleaseEvent(QMouseEvent* event)
{
    // Accepted, so the release does not travel on to the parent widget.
    event->accept();
    closeAbout();
}

}
