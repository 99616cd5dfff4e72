/*
 * Runs the newsletter prompt as a chain of callbacks: checkIfUserHasSubscribedToNewsletter decides
 * from the grid settings and the stored letter whether to ask, YES on the question alert opens the
 * mail composer, and the composer's result is written to the letter before the presenter hears
 * that the prompt is over. The letter file is the only lasting state; its ask count rises by one
 * per refusal and jumps to kMaximumAskCount after a sent or saved mail. The member fields carry
 * one prompt at a time. A separate server check polls with a doubling delay.
 */
#include "appconfig/NewsletterController.h"

#include "platform/core/Clock.h"
#include "platform/core/Device.h"
#include "platform/core/PropertyList.h"
#include "platform/core/Settings.h"
#include "platform/services/DeviceIdentity.h"
#include "promo/analytics/VXAnalitics.h"
#include "promo/grid/VXAppsGrid.h"
#include "promo/http/VXAsyncHttpRequest.h"
#include "promo/http/VXHttpProxyHelper.h"
#include "platform/core/Strings.h"
#include "platform/services/MailComposer.h"
#include "platform/ui/AlertView.h"
#include "promo/util/VXURLUtils.h"
#include "promo/util/VXUtils.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace zolto {

namespace {

// One controller per process, created lazily by sharedNewsletterPointer and dropped by
// resetSharedNewsletter; the next access then builds a fresh one.
std::shared_ptr<NewsletterController>& installed()
{
    static std::shared_ptr<NewsletterController> controller;
    return controller;
}

// The server check stops once its doubled delay reaches 2^30 seconds: delays 2, 4, ... 2^29 give
// at most 29 checks.
constexpr qint64 kMaximumCheckInterval = qint64(1) << 30;

// The letter stores real dates, while the clock counts seconds from its own reference date; these
// two convert between them through Clock::kReferenceDateOffset, in UTC milliseconds.
QDateTime dateFromReference(double seconds)
{
    return QDateTime::fromMSecsSinceEpoch(qint64((seconds + platform::Clock::kReferenceDateOffset) * 1000.0), Qt::UTC);
}

double referenceFromDate(const QDateTime& date)
{
    return double(date.toMSecsSinceEpoch()) / 1000.0 - platform::Clock::kReferenceDateOffset;
}

}

NewsletterController::~NewsletterController() = default;

NewsletterController& NewsletterController::sharedNewsletter()
{
    return *sharedNewsletterPointer();
}

std::shared_ptr<NewsletterController> NewsletterController::sharedNewsletterPointer()
{
    if (!installed())
        installed() = std::make_shared<NewsletterController>();
    return installed();
}

void NewsletterController::resetSharedNewsletter()
{
    installed().reset();
}

bool NewsletterController::canSendMail()
{
    return platform::MailComposer::shared().canSendMail();
}

QWidget* NewsletterController::presenterView() const
{
    return m_viewCont ? m_viewCont->newsletterPresenterView() : nullptr;
}

QString NewsletterController::letterFilePath()
{
    return VXUtils::documentsPath(kLetterFileName);
}

std::optional<QVariantMap> NewsletterController::readLetter() const
{
    // Nullopt when the file is missing, cannot be parsed, or holds something other than a
    // dictionary at its top, so callers treat all three as no letter.
    if (!QFile::exists(letterFilePath()))
        return std::nullopt;
    auto value = platform::PropertyList::readFile(letterFilePath());
    if (!value || value->typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    return value->toMap();
}

bool NewsletterController::checkIfUserHasSubscribedToNewsletter(Presenter* presenter)
{
    // hasUserSubscribedToNewsletter must run first: it sets m_lastAskCount, which the dialog turns
    // into the analytics suffix (a stored count of 1 gives " 2").
    const bool subscribed = hasUserSubscribedToNewsletter();
    if (!subscribed)
        showNewsletterSubscribeDialog(presenter, m_lastAskCount);
    return subscribed;
}

bool NewsletterController::hasUserSubscribedToNewsletter()
{
    // Returning true means do not ask now; the count is reset first, so an early return leaves 0
    // for the dialog.
    m_lastAskCount = 0;
    VXAppsGrid& grid = VXAppsGrid::sharedAppsGrid();
    // No way to mail, a code the grid already reports, or no subscribe address all end the asking
    // at once.
    if (!canSendMail() || grid.newsletterSubscriptionCode() || !grid.newsletterSubscribeEmail())
        return true;
    auto letter = readLetter();
    if (!letter)
        return false;
    const QVariant code = letter->value(kCodeKey);
    // Any stored string code stops the asking, whatever the count; the code "none" also triggers a
    // forced grid refresh.
    if (code.typeId() == QMetaType::QString) {
        if (code.toString() == QStringLiteral("none"))
            forceGridUpdateWithCode(code.toString());
        return true;
    }
    if (!letter->contains(kAskCountKey))
        return false;
    m_lastAskCount = letter->value(kAskCountKey).toInt();
    // A count of 2 or more (two refusals, or kMaximumAskCount after a mail) stops the asking for
    // good.
    if (m_lastAskCount > 1)
        return true;
    const QDateTime askDate = letter->value(kAskDateKey).toDateTime();
    // A missing or broken date counts as long ago.
    if (!askDate.isValid())
        return false;
    // Inside the two-day kAskInterval after the last ask the user is left alone: an ask at
    // reference time 1000 suppresses prompts until 173800.
    return platform::Clock::shared().now() < referenceFromDate(askDate) + kAskInterval;
}

void NewsletterController::showNewsletterSubscribeDialog(Presenter* presenter, int askCount)
{
    m_didSendNewsletterMail = false;
    // Suffix for the analytics events: askCount 0 gives " 1", 1 gives " 2", and -1 gives " about".
    m_eventAppendAskCount = askCount >= 0 ? QStringLiteral(" %1").arg(askCount + 1) : QStringLiteral(" about");
    m_viewCont = presenter;
    showAlert(QString(""), kQuestion, kQuestionAlertTag, true);
    m_didShowNewsletterAlert = true;
}

void NewsletterController::showAlert(const QString& title, const QString& message, int tag, bool withDelegate)
{
    using platform::Strings;
    const bool question = tag == kQuestionAlertTag;
    // The question alert has NO as its cancel button and YES as its one other button; every other
    // alert has only OK.
    auto* alert = new platform::AlertView(Strings::localized(title), Strings::localized(message), nullptr,
        Strings::localized(question ? QStringLiteral("NO") : QStringLiteral("OK")),
        question ? QStringList { Strings::localized(QStringLiteral("YES")) } : QStringList {});
    alert->setTag(tag);
    if (withDelegate) {
        alert->onDismiss = bindOwned([this, tag](int index) { alertViewDidDismiss(tag, index); });
    }
    alert->show(presenterView());
}

void NewsletterController::alertViewDidDismiss(int tag, int buttonIndex)
{
    if (tag == kQuestionAlertTag) {
        // Index 0 is taken as NO: the refusal is counted in the letter and the presenter resumes
        // at once.
        if (buttonIndex == 0) {
            VXAnalitics::logNewsletterSubscription(QStringLiteral("no") + m_eventAppendAskCount);
            userWasAskedToSubscribeToNewsletter(false, std::nullopt);
            closeNewsletterSubscription();
        } else if (buttonIndex == 1) {
            VXAnalitics::logNewsletterSubscription(QStringLiteral("subscribe") + m_eventAppendAskCount);
            showNewsleterRegisterEmailView();
        }
    } else if (tag == kMailResultAlertTag) {
        callLater(kDismissDelay, [this] { sendMailDismissMailDialog(); });
    }
}

QString NewsletterController::getNewCode() const
{
    // The token is "tkn" plus the SHA-1 of the salt setting joined to the device identifier, so
    // one device yields the same token while the salt setting is unchanged.
    const QString salt = platform::Settings::shared().string(kSaltSetting);
    return QStringLiteral("tkn") + VXURLUtils::sha1StringWithString(salt + platform::DeviceIdentity::uniqueIdentifier());
}

void NewsletterController::showNewsleterRegisterEmailView()
{
    m_didSendNewsletterMail = false;
    VXAppsGrid& grid = VXAppsGrid::sharedAppsGrid();
    if (!grid.newsletterSubscribeEmail())
        return;
    m_pendingCode = getNewCode();
    if (!canSendMail()) {
        // Why the mail cannot go, when the composer knows it (a folder it cannot write).
        const QString why = platform::MailComposer::shared().unavailableReason();
        showAlert(QStringLiteral("Error"), why.isEmpty() ? kCannotSendMail : why, 0, false);
        // Nothing else ends this prompt: the presenter resumes now.
        closeNewsletterSubscription();
        return;
    }
    using platform::Strings;
    platform::MailMessage mail;
    // The grid may override subject and body; the default body ends with the localized token
    // label, and the token is appended either way.
    mail.subject = grid.newsletterSubscribeSubject().value_or(Strings::localized(kDefaultSubject));
    mail.body = grid.newsletterSubscribeBody().value_or(
        Strings::localized(kDefaultBody) + QStringLiteral("\n\n%1 ").arg(Strings::localized(kTokenLabel)));
    mail.body += m_pendingCode;
    mail.bodyIsHtml = false;
    mail.toRecipients = { *grid.newsletterSubscribeEmail() };
    m_mailShown = true;
    platform::MailComposer::shared().present(mail,
        bindOwned([this](platform::MailComposer::Result result, const QString& error) {
            mailComposeControllerDidFinish(int(result), error);
        }),
        presenterView());
}

void NewsletterController::mailComposeControllerDidFinish(int result, const QString& error)
{
    QString title, message;
    using Result = platform::MailComposer::Result;
    switch (Result(result)) {
    case Result::Sent:
        VXAnalitics::logNewsletterSubscriptionEmailSent(m_eventAppendAskCount);
        m_didSendNewsletterMail = true;
        title = QStringLiteral("Info");
        message = kMailSent;
        break;
    case Result::Saved:
        title = QStringLiteral("Info");
        // Where it was saved, so that the person can find it.
        message = platform::MailComposer::savedNotice(platform::Strings::localized(kMailSaved));
        break;
    case Result::Failed:
        title = QStringLiteral("Error");
        // Without an error text the message ends after its colon.
        message = platform::Strings::localized(kMailNotSent) + QStringLiteral(" %1").arg(error);
        break;
    default:
        break;
    }
    // Sent and Saved both count as done, storing the token and raising the count to
    // kMaximumAskCount; cancel and failure count as one more refusal.
    if (Result(result) == Result::Sent || Result(result) == Result::Saved)
        userWasAskedToSubscribeToNewsletter(true, m_pendingCode);
    else
        userWasAskedToSubscribeToNewsletter(false, std::nullopt);
    // A cancelled mail has no message, so the prompt ends after kDismissDelay without an alert.
    if (!message.isEmpty())
        showAlert(title, message, kMailResultAlertTag, true);
    else
        callLater(kDismissDelay, [this] { sendMailDismissMailDialog(); });
}

void NewsletterController::sendMailDismissMailDialog()
{
    // The delegate hears only of a sent mail and is cleared afterwards, so each one is told at
    // most once.
    if (m_didSendNewsletterMail && m_delegate)
        m_delegate->newsletterSubscriptionMailSent();
    m_didSendNewsletterMail = false;
    m_delegate = nullptr;
    if (m_mailShown)
        platform::MailComposer::shared().dismiss();
    m_mailShown = false;
    closeNewsletterSubscription();
}

void NewsletterController::closeNewsletterSubscription()
{
    // The presenter is cleared before it is called, so a presenter that opens a new prompt from
    // didCloseNewsletterSubscription keeps its new one set.
    Presenter* presenter = m_viewCont;
    m_viewCont = nullptr;
    m_eventAppendAskCount.clear();
    if (presenter)
        presenter->didCloseNewsletterSubscription();
}

void NewsletterController::forgetPresenter(Presenter* presenter)
{
    if (m_viewCont == presenter)
        m_viewCont = nullptr;
}

void NewsletterController::userWasAskedToSubscribeToNewsletter(bool done, const std::optional<QString>& code)
{
    QVariantMap letter = readLetter().value_or(QVariantMap());
    const int count = letter.contains(kAskCountKey) ? letter.value(kAskCountKey).toInt() + 1 : 1;
    // Example: a letter with askCount 1 plus a refusal stores 2; any sent or saved mail stores
    // kMaximumAskCount regardless of the old count.
    letter.insert(kAskCountKey, done ? kMaximumAskCount : count);
    letter.insert(kAskDateKey, dateFromReference(platform::Clock::shared().now()));
    if (code)
        letter.insert(kCodeKey, *code);
    platform::PropertyList::writeFile(letterFilePath(), letter);
}

void NewsletterController::forceGridUpdateWithCode(const QString& code)
{
    m_subscriptionCodeToSend = code;
    VXAppsGrid& grid = VXAppsGrid::sharedAppsGrid();
    // The forced refresh happens only while the grid's request counter is 9 or less.
    if (grid.gridRequestsCounter() <= 9) {
        grid.setForceGridRefreshFlag(true);
        grid.updateGridItemsIfNeeded();
    }
}

bool NewsletterController::canUserSubscribeToNewsletter()
{
    VXAppsGrid& grid = VXAppsGrid::sharedAppsGrid();
    return canSendMail() && !grid.newsletterSubscriptionCode() && grid.newsletterSubscribeEmail();
}

// ---- The dormant server check ----

void NewsletterController::startCheckingForNewsletterSubscription()
{
    stopCheckingForNewsletterSubscriptionStatus();
    m_newsletterCheckInterval = 2;
    m_checkLoop = callLater(double(m_newsletterCheckInterval), [this] { newsletterCheckLoop(); });
}

void NewsletterController::newsletterCheckLoop()
{
    // The timer has fired, so its id is dropped; a stopped check (interval 0) does nothing.
    m_checkLoop = 0;
    if (m_newsletterCheckInterval < 1)
        return;
    checkOnServerIfSubscribedToNewsletter(bindOwned([this](VXAsyncHttpRequest& request) { gotNewsletterSubscriptionStatus(request); }));
}

void NewsletterController::checkOnServerIfSubscribedToNewsletter(std::function<void(VXAsyncHttpRequest&)> callback)
{
    const QString path = platform::Device::isTablet() ? kCheckTabletPath : kCheckPhonePath;
    const QString url = VXURLUtils::urlStringWithParameters(VXHttpProxyHelper::primaryBaseUrl() + path,
        { { QStringLiteral("udid"), platform::DeviceIdentity::uniqueIdentifier() } });
    auto request = VXAsyncHttpRequest::create(url, QStringLiteral("GET"), true);
    request->setCallback(std::move(callback));
    request->sendRequest();
}

std::optional<bool> NewsletterController::parseNewsletterSubscriptionResponse(const VXAsyncHttpRequest& request)
{
    // An HTTP failure gives nullopt, which the status handler treats like "not subscribed".
    if (!request.isHTTPSuccess())
        return std::nullopt;
    return parseNewsletterSubscriptionAnswer(request.receivedData());
}

std::optional<bool> NewsletterController::parseNewsletterSubscriptionAnswer(const QByteArray& body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject())
        return std::nullopt;
    const QJsonValue subscribed = document.object().value(QStringLiteral("subscribed"));
    // Only the string "true" counts: a JSON boolean true, a missing key or any other value gives
    // false.
    return subscribed.isString() && subscribed.toString() == QStringLiteral("true");
}

void NewsletterController::gotNewsletterSubscriptionStatus(VXAsyncHttpRequest& request)
{
    if (m_newsletterCheckInterval < 1)
        return;
    if (parseNewsletterSubscriptionResponse(request).value_or(false)) {
        stopCheckingForNewsletterSubscriptionStatus();
        return;
    }
    // Not subscribed or no answer: the delay doubles, 2 to 4 to 8 seconds and on.
    m_newsletterCheckInterval *= 2;
    if (m_newsletterCheckInterval >= kMaximumCheckInterval) {
        stopCheckingForNewsletterSubscriptionStatus();
        return;
    }
    m_checkLoop = callLater(double(m_newsletterCheckInterval), [this] { newsletterCheckLoop(); });
}

void NewsletterController::stopCheckingForNewsletterSubscriptionStatus()
{
    // Interval 0 marks the check as stopped for both the loop and the answer handler, which then
    // ignore late timers and answers; any pending timer is cancelled.
    m_newsletterCheckInterval = 0;
    if (m_checkLoop)
        platform::RunLoop::main().cancel(m_checkLoop);
    m_checkLoop = 0;
}

}
