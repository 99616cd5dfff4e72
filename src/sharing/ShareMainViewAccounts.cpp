// The sharing screen's mail of an uploaded video's link, the prompt to rate the app after a
// successful share (at most three times, never twice within 16 hours), and the log-out of both
// sites that forgets every stored credential.
#include "sharing/ShareMainView.h"

#include "platform/core/Clock.h"
#include "platform/core/Paths.h"
#include "platform/core/PropertyList.h"
#include "platform/core/Settings.h"
#include "platform/core/Strings.h"
#include "platform/ui/AlertView.h"
#include "promo/analytics/VXAnalitics.h"
#include "promo/grid/VXAppsGrid.h"
#include "promo/http/VXHttpProxyHelper.h"
#include "sharing/FacebookSession.h"
#include "sharing/ShareImages.h"
#include "sharing/SharingSessionData.h"
#include "sharing/UserCredentials.h"

#include <QDateTime>
#include <QUrl>

namespace zolto {

using platform::Settings;
using platform::Strings;

namespace {

QString ratePropertiesPath()
{
    return platform::Paths::documentsPath(ShareMainView::kRatePropertiesFile);
}

double secondsSinceReferenceDate(const QDateTime& date)
{
    return double(date.toMSecsSinceEpoch()) / 1000.0 - platform::Clock::kReferenceDateOffset;
}

QDateTime dateFromReference(double seconds)
{
    return QDateTime::fromMSecsSinceEpoch(qint64((seconds + platform::Clock::kReferenceDateOffset) * 1000.0), Qt::UTC);
}

}

// ---------------------------------------------------------------------------------------------
// Mail with a link

QString ShareMainView::linkMailBody(const QString& link, const std::optional<QString>& promoHTML)
{
    // The link comes from a server: only a web address goes in, escaped for the attribute and the
    // text, so it cannot change the rest of the mail.
    const QUrl url(link);
    const QString safe = url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"))
        ? link.toHtmlEscaped()
        : QString();
    return QStringLiteral("<p><a href=\"") + safe + QStringLiteral("\">") + safe + QStringLiteral("</a></p>") + promoHTML.value_or(QString());
}

void ShareMainView::showSendMail()
{
    platform::MailComposer& composer = platform::MailComposer::shared();
    if (!composer.canSendMail()) {
        const QString why = composer.unavailableReason();
        auto* alert = new platform::AlertView(Strings::localized(kError), why.isEmpty() ? Strings::localized(kCannotSendMail) : why, nullptr,
            Strings::localized(kOK));
        alert->show(platform::AlertView::defaultHost() ? nullptr : window());
        return;
    }
    const bool youtube = m_shareType == ShareType::YouTube || m_shareType == ShareType::YouTubeVideoToFacebook;
    platform::MailMessage message;
    message.subject = youtube ? m_ytTitle : kMailSubjectBase;
    message.body = linkMailBody(youtube ? m_youtubeVideoUrl : m_facebookVideoUrl, VXAppsGrid::sharedAppsGrid().promoHTML());
    message.bodyIsHtml = true;
    QPointer<ShareMainView> self(this);
    composer.present(message, [self](platform::MailComposer::Result result, const QString& error) {
        if (self)
            self->mailComposeFinished(result, error);
    });
}

// ---------------------------------------------------------------------------------------------
// Rate prompt

bool ShareMainView::hasUserRatedApplication()
{
    const std::optional<QVariant> file = platform::PropertyList::readFile(ratePropertiesPath());
    if (!file)
        return false;
    const QVariantMap properties = file->toMap();
    if (!properties.contains(kDidUserRateAppKey))
        return false;
    if (properties.value(kDidUserRateAppKey).toLongLong() > 2)
        return true;
    const QDateTime asked = properties.value(kDidUserRateAppDateKey).toDateTime();
    return asked.isValid() && platform::Clock::shared().now() < secondsSinceReferenceDate(asked) + kRatePromptInterval;
}

QString ShareMainView::reviewUrl(bool ipad)
{
    const QString pattern = Settings::shared().string(kStoreReviewUrlSetting).trimmed();
    if (pattern.isEmpty())
        return {};
    QString url = pattern;
    if (pattern.contains(QLatin1String("%1"))) {
        const QString id = Settings::shared().string(ipad ? kStoreIdTabletSetting : kStoreIdPhoneSetting).trimmed();
        if (id.isEmpty())
            return {};
        url.replace(QLatin1String("%1"), QString::fromLatin1(QUrl::toPercentEncoding(id)));
    }
    return QUrl(url).isValid() ? url : QString();
}

bool ShareMainView::shouldAskForRating() const
{
    // Without a review page "Rate It!" could lead nowhere: then nobody is asked.
    return !reviewUrl(m_isIpad).isEmpty() && !hasUserRatedApplication();
}

void ShareMainView::userWasAskedToRateApplication(bool willRate)
{
    QVariantMap properties;
    if (std::optional<QVariant> file = platform::PropertyList::readFile(ratePropertiesPath()))
        properties = file->toMap();
    qint64 count = properties.contains(kDidUserRateAppKey) ? properties.value(kDidUserRateAppKey).toLongLong() + 1 : 1;
    if (willRate)
        count = 3;
    properties.insert(kDidUserRateAppKey, count);
    properties.insert(kDidUserRateAppDateKey, dateFromReference(platform::Clock::shared().now()));
    platform::PropertyList::writeFile(ratePropertiesPath(), properties);
}

void ShareMainView::showUserApplicationRateDialog()
{
    showAlert(Strings::localized(kRateTitle), Strings::localized(kRateMessage), Strings::localized(kRateNo),
        { Strings::localized(kRateYes) }, kTagRatePrompt);
}

void ShareMainView::showRatePromptOrReturn()
{
    if (shouldAskForRating())
        showUserApplicationRateDialog();
    else
        backToMenuForMenuTypes();
}

void ShareMainView::userAnsweredRatePrompt(bool willRate)
{
    VXAnalitics::event(kRateEvent, { { QStringLiteral("userWillRate"), willRate ? "yes" : "no" } });
    userWasAskedToRateApplication(willRate);
    if (willRate)
        if (const QString url = reviewUrl(m_isIpad); !url.isEmpty())
            VXHttpProxyHelper::openUrl(url);
    backToMenuForMenuTypes();
}

// ---------------------------------------------------------------------------------------------
// Log-out

void ShareMainView::logoutFromAllSites()
{
    UserCredentials::forget();
    // The service object outlives the screens; it must not keep the account or its token either.
    resetYouTubeService();
    FacebookSession::forget();
    // A fresh client logged out also drops the session cookies it keeps.
    platform::FacebookClient client(QString(), nullptr);
    client.logout(nullptr);
}

}
