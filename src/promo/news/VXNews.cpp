/*
 * Stores promotional news and shows a pending one as a splash screen once per launch.
 * processNewsData keeps only items newer than the stored timestamp. For an item whose app is not
 * installed, it writes splash files and then fetches the picture. gotNewsSplashImageFromServer
 * stores the picture only if it still belongs to the pending splash, and alerts the delegate
 * inside a startup window. hasPendingNewsToShow must succeed before showPendingNews, which
 * displays the item it loaded. The same instance also handles text-message action URLs and an
 * in-app alert, and keeps the URLs already shown in a file.
 */
#include "promo/news/VXNews.h"

#include "platform/core/BoundedFile.h"
#include "platform/core/Clock.h"
#include "platform/core/Device.h"
#include "platform/core/Strings.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/ModalPresenter.h"
#include "platform/core/PropertyList.h"
#include "platform/core/Settings.h"
#include "platform/services/DeviceIdentity.h"
#include "platform/services/MessageComposer.h"
#include "promo/analytics/VXAnalitics.h"
#include "promo/grid/VXAppsGrid.h"
#include "promo/http/VXAsyncHttpRequest.h"
#include "promo/http/VXHttpProxyHelper.h"
#include "promo/news/VXNewsDelegate.h"
#include "promo/news/VXNewsViewController.h"
#include "promo/util/VXFileLib.h"
#include "promo/util/VXLocalizationLib.h"
#include "promo/util/VXURLUtils.h"
#include "promo/util/VXUtils.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSaveFile>
#include <QWidget>

namespace zolto {

namespace {

std::shared_ptr<VXNews>& installedNews()
{
    // The grid's slot is made first so that it outlives this one at exit: the news detaches from
    // the grid in its destructor.
    VXAppsGrid::hasSharedAppsGrid();
    static std::shared_ptr<VXNews> news;
    return news;
}

// The language code becomes part of a file name: only letters are kept.
QString languagePrefix()
{
    QString language = VXLocalizationLib::getUserLanguageSetting();
    // For example, "pt-BR" becomes "ptBR"; a code with no letters ends up empty and falls back to
    // "en".
    language.remove(QRegularExpression(QStringLiteral("[^A-Za-z]")));
    return language.isEmpty() ? QStringLiteral("en") : language;
}

std::optional<QVariantMap> readDictionary(const QString& path)
{
    // A missing file gives nullopt without a read attempt, and so does content that is not a
    // dictionary.
    if (!QFile::exists(path))
        return std::nullopt;
    auto value = platform::PropertyList::readFile(path);
    if (!value || value->typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    return value->toMap();
}

QVariant plistValue(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Bool:
        return value.toBool();
    // Every number becomes a double, integers included.
    case QJsonValue::Double:
        return value.toDouble();
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Array: {
        QVariantList list;
        // Nulls inside arrays are dropped: [1, null, 2] becomes [1, 2].
        for (const QJsonValue& v : value.toArray())
            if (QVariant converted = plistValue(v); converted.isValid())
                list.append(converted);
        return list;
    }
    case QJsonValue::Object:
        return VXNews::dictionaryFromJson(value.toObject());
    default:
        return {}; // null and undefined have no property-list form
    }
}

bool writeBytes(const QString& path, const QByteArray& bytes)
{
    // QSaveFile writes to a temporary file and replaces the target only on commit; a short write
    // cancels it, so the old file stays.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

}

VXNews::VXNews()
{
    // Records the grid's last-updated string at construction; hasPendingNewsToShow refuses while
    // it is "0".
    resetNewsDisplayState();
}

VXNews::~VXNews()
{
    // Clears the grid's news source only if attachToGrid made this instance that source.
    if (m_isGridNewsSource)
        VXAppsGrid::setNewsSource(nullptr);
    // Checked first so that destroying the news never creates a grid.
    if (VXAppsGrid::hasSharedAppsGrid())
        VXAppsGrid::sharedAppsGrid().removeContentListener(this);
    if (m_newsViewController)
        m_newsViewController->deleteLater();
}

// ---- The single instance ----

VXNews& VXNews::sharedNews()
{
    return *sharedNewsPointer();
}

std::shared_ptr<VXNews> VXNews::sharedNewsPointer()
{
    // The first caller creates the instance.
    if (!installedNews())
        installedNews() = std::make_shared<VXNews>();
    return installedNews();
}

bool VXNews::hasSharedNews()
{
    return bool(installedNews());
}

void VXNews::setSharedNews(std::shared_ptr<VXNews> news)
{
    // A replaced instance with no other owner is destroyed here, and its destructor detaches it
    // from the grid.
    installedNews() = std::move(news);
}

void VXNews::resetSharedNews()
{
    installedNews().reset();
}

// ---- Files ----

QString VXNews::dataFilePath()
{
    // With language "de" this is "de." followed by the news file name, in the documents folder.
    return VXUtils::documentsPath(QStringLiteral("%1.%2").arg(languagePrefix(), kVXNewsFileName));
}

QString VXNews::dataSplashFilePath()
{
    return VXUtils::documentsPath(QStringLiteral("%1.%2").arg(languagePrefix(), kVXNewsSplashFileName));
}

QString VXNews::dataSplashImagePath()
{
    return VXUtils::documentsPath(kVXNewsSplashImageFileName);
}

QString VXNews::shownUrlsFilePath()
{
    return VXUtils::documentsPath(kVXNewsShownUrlsFileName);
}

qint64 VXNews::maximumImageBytes()
{
    return platform::Transfer::boundSetting(kVXNewsMaximumImageBytesSetting, kDefaultMaximumImageBytes);
}

platform::ImageDecoder::Bounds VXNews::imageBounds()
{
    // The pixel limit comes from a setting; the size limit is twice the small button rectangle.
    return { platform::Transfer::boundSetting(QStringLiteral("NewsMaximumImagePixels"), kDefaultMaximumImagePixels),
        VXNewsViewController::getBtnImageSmallRect().size() * 2 };
}

std::optional<QVariantMap> VXNews::getNewsSplashDict()
{
    return readDictionary(dataSplashFilePath());
}

qint64 VXNews::getNewsTimestamp() const
{
    auto dictionary = readDictionary(dataFilePath());
    // Gives 0 when no news is stored, so any positive timestamp counts as newer.
    return dictionary ? VXNewsItem(*dictionary).newsTimestamp() : 0;
}

QString VXNews::getNewsLastTimeUpdatedStr()
{
    return VXAppsGrid::getFileLastUpdatedTime(dataFilePath());
}

void VXNews::invalidateLastCheckDate()
{
    VXFileLib::setOldFileDate(dataFilePath());
}

QVariantMap VXNews::dictionaryFromJson(const QJsonObject& object)
{
    QVariantMap map;
    for (auto it = object.begin(); it != object.end(); ++it)
        if (QVariant value = plistValue(it.value()); value.isValid())
            map.insert(it.key(), value);
    return map;
}

void VXNews::loadShownNewsURLs()
{
    QSet<QString> urls;
    // Anything other than a list is ignored, as are non-string entries. The set is assigned even
    // when empty, so the file is read only once.
    if (auto value = platform::PropertyList::readFile(shownUrlsFilePath()); value && value->typeId() == QMetaType::QVariantList)
        for (const QVariant& v : value->toList())
            if (v.typeId() == QMetaType::QString)
                urls.insert(v.toString());
    m_shownNewsUrls = urls;
}

bool VXNews::didShowThisURL(const QString& url)
{
    if (!m_shownNewsUrls)
        loadShownNewsURLs();
    return m_shownNewsUrls->contains(url);
}

void VXNews::saveShownUrl(const QVariant& value)
{
    // Non-strings are ignored, including the invalid variant that rememberNewsShown passes for a
    // null action URL.
    if (value.typeId() != QMetaType::QString)
        return;
    if (!m_shownNewsUrls)
        loadShownNewsURLs();
    const qsizetype before = m_shownNewsUrls->size();
    m_shownNewsUrls->insert(value.toString());
    // Only a URL not seen before causes a write; duplicates leave the file alone.
    if (m_shownNewsUrls->size() > before)
        saveShownNewsURLs();
}

bool VXNews::saveShownNewsURLs()
{
    // Nothing has been loaded, so nothing is written and false is returned.
    if (!m_shownNewsUrls)
        return false;
    QVariantList list;
    for (const QString& url : *m_shownNewsUrls)
        list.append(url);
    // Written whole through a temporary file: a torn file would bring shown alerts back.
    return platform::PropertyList::writeFile(shownUrlsFilePath(), list);
}

void VXNews::removeNewsSplashDict()
{
    // A splash written after the last display is kept; only the one already shown is deleted.
    if (m_splashScreenUpdated)
        return;
    QFile::remove(dataSplashFilePath());
    QFile::remove(dataSplashImagePath());
}

// ---- The launch check and fresh news ----

void VXNews::resetNewsDisplayState()
{
    m_didShowNewsDialog = false;
    m_lastGridFileUpdated = VXAppsGrid::getGridLastTimeUpdatedStr();
}

void VXNews::checkForNewsIfNeeded(VXNewsDelegate* delegate)
{
    m_delegate = delegate;
    m_newsCheckStart = platform::Clock::shared().now();
    checkIfPendingNewsHasMissingImage();
}

void VXNews::checkIfPendingNewsHasMissingImage()
{
    // Runs only when a splash dictionary exists without its picture, and asks for that picture
    // again.
    if (!QFile::exists(dataSplashFilePath()) || QFile::exists(dataSplashImagePath()))
        return;
    auto dictionary = getNewsSplashDict();
    if (!dictionary)
        return;
    getNewsSplashImageFromServer(VXNewsItem(*dictionary), *dictionary);
}

void VXNews::processNewsData(const QJsonValue& news)
{
    if (!news.isObject())
        return;
    processNewsData(dictionaryFromJson(news.toObject()));
}

void VXNews::processNewsData(const QVariantMap& dictionary)
{
    auto item = VXNewsItem::newsItemWithDictionary(dictionary);
    // The delegate hears about every item, even ones older than the stored news.
    if (m_delegate)
        m_delegate->VorbexNewsUpdateWithNewsItem(*item);
    // In debug mode any positive timestamp passes. Otherwise an item with timestamp 1700 is
    // dropped when 1700 is already stored.
    const qint64 stored = m_debugMode ? 0 : getNewsTimestamp();
    if (item->newsTimestamp() <= stored)
        return;
    // An action that is a text message the device cannot send gets no splash.
    const bool smsUnavailable = getSmsMsgFromUrl(item->newsActionUrl()).has_value() && !canUseSmsView();
    if (!item->isAppWithNewsAppIdInstalled() && !smsUnavailable) {
        // Writes the dictionary and removes any old picture; the new picture arrives later.
        if (writeSplashFiles(dictionary, nullptr)) {
            m_splashScreenUpdated = true;
            getNewsSplashImageFromServer(*item, dictionary);
        }
    }
    // The news file is written whether or not a splash was written, so the stored timestamp
    // advances either way.
    platform::PropertyList::writeFile(dataFilePath(), dictionary);
}

// The splash dictionary, and the picture when given (else the old picture goes). A failed write
// leaves no splash behind, so old texts never show with a new picture.
bool VXNews::writeSplashFiles(const QVariantMap& dictionary, const QByteArray* picture)
{
    bool ok;
    if (picture)
        ok = writeBytes(dataSplashImagePath(), *picture);
    else
        ok = !QFile::exists(dataSplashImagePath()) || QFile::remove(dataSplashImagePath());
    // The dictionary is written only after the picture step succeeds.
    ok = ok && platform::PropertyList::writeFile(dataSplashFilePath(), dictionary);
    if (!ok) {
        QFile::remove(dataSplashFilePath());
        QFile::remove(dataSplashImagePath());
    }
    return ok;
}

void VXNews::getNewsSplashImageFromServer(const VXNewsItem& item, const QVariantMap& dictionary)
{
    QString url = item.getImageUrlForNews();
    // An item without a picture URL uses the placeholder address from the settings.
    if (url.isEmpty())
        url = platform::Settings::shared().string(kVXNewsPlaceholderImageSetting);
    auto request = VXAsyncHttpRequest::createWithStringURL(url);
    request->setIsContentTypeJSON(false);
    request->setMaximumBodySize(maximumImageBytes());
    // The dictionary travels with the request so that the answer can tell which item it belongs
    // to.
    request->setRequestIdStr(dictionary);
    request->setCallback(static_cast<const platform::RunLoopOwner*>(this),
        [this](VXAsyncHttpRequest& r) { gotNewsSplashImageFromServer(r); });
    request->sendRequest();
}

void VXNews::gotNewsSplashImageFromServer(VXAsyncHttpRequest& request)
{
    // A failure (or an answer that is no picture, or one of too many pixels) leaves the splash
    // without picture; the next launch asks again. What is kept is the picture at the size shown.
    if (!request.isHTTPSuccess())
        return;
    // Decoding within imageBounds; an empty result covers both undecodable data and too many
    // pixels.
    const QByteArray picture = platform::ImageDecoder::cacheBytes(request.receivedData(),
        platform::ImageDecoder::decode(request.receivedData(), imageBounds()));
    if (picture.isEmpty())
        return;
    const QVariantMap dictionary = request.requestIdStr().toMap();
    // A late picture of an older item must not replace a newer pending splash.
    auto pending = getNewsSplashDict();
    // Matching is by timestamp: a picture fetched for timestamp 5 is dropped if the pending splash
    // now has timestamp 6.
    if (!pending || VXNewsItem(*pending).newsTimestamp() != VXNewsItem(dictionary).newsTimestamp())
        return;
    if (!writeSplashFiles(dictionary, &picture))
        return;
    m_splashScreenUpdated = true;
    gotNewSplashScreenData();
}

void VXNews::gotNewSplashScreenData()
{
    if (m_didShowNewsDialog)
        return;
    const double window = m_waitLongerAtStartup ? kStartupWindowLonger : kStartupWindow;
    // With start t and window w, a picture stored at t + w + 1 stays on disk but the delegate is
    // not told.
    if (platform::Clock::shared().now() - m_newsCheckStart <= window && m_delegate)
        m_delegate->VorbexNewsNewSplashScreenReady();
}

// ---- Showing the splash ----

bool VXNews::hasPendingNewsToShow()
{
    if (m_didShowNewsDialog)
        return false;
    if (m_delegate && (m_delegate->didReceivePushNotification() || m_delegate->isSingleSignOnStart()))
        return false;
    // "0" was captured when the grid had no last-updated time.
    if (m_lastGridFileUpdated == QStringLiteral("0"))
        return false;
    if (!QFile::exists(dataSplashImagePath()))
        return false;
    auto dictionary = getNewsSplashDict();
    if (!dictionary)
        return false;
    auto item = VXNewsItem::newsItemWithDictionary(*dictionary);
    if (m_delegate) {
        // Only an explicit false from the delegate stops the splash; no answer lets it through.
        if (auto canOpen = m_delegate->canOpenVXNewsItem(*item); canOpen && !*canOpen)
            return false;
    }
    if (item->isAppWithNewsAppIdInstalled())
        return false;
    // Cached for showPendingNews, which does nothing without it.
    m_loadedNewsItem = item;
    return true;
}

void VXNews::showPendingNews(QWidget* parent)
{
    if (!m_loadedNewsItem)
        return;
    m_parentView = parent;
    m_didShowNewsDialog = false;
    m_loadedNewsItem->setNewsUIImage(getNewsUIImage());
    displayNewsItem(m_loadedNewsItem);
}

QImage VXNews::getNewsUIImage()
{
    const QString tmp = VXUtils::documentsPath(kVXNewsTmpImageFileName);
    // The old copy is removed first, so a failed copy cannot leave a stale picture to decode.
    QFile::remove(tmp);
    // A pipe or an oversized file in place of the kept picture counts as no picture.
    if (platform::BoundedFile::check(dataSplashImagePath(), maximumImageBytes()) != platform::BoundedFile::Status::Ok
        || !QFile::copy(dataSplashImagePath(), tmp))
        return {};
    const auto decoded = platform::ImageDecoder::decodeFile(tmp, maximumImageBytes(), imageBounds());
    if (decoded.status == platform::ImageDecoder::Status::TooManyPixels)
        QFile::remove(dataSplashImagePath()); // kept by an earlier version: dropped unread
    QImage image = decoded.image;
    if (image.isNull())
        return {};
    const QSize small = VXNewsViewController::getBtnImageSmallRect().size();
    // A picture larger than the small rectangle on a high-density screen is marked 2x, so it draws
    // at half size.
    if (VXAppsGrid::isRetinaDisplay() && (image.width() > small.width() || image.height() > small.height()))
        image.setDevicePixelRatio(2.0);
    return image;
}

void VXNews::displayNewsItem(const std::shared_ptr<VXNewsItem>& item)
{
    if (m_newsViewController)
        m_newsViewController->deleteLater();
    // The controller gets a weak pointer, so it does not keep the news object alive.
    m_newsViewController = new VXNewsViewController(item, weak_from_this());
    m_didShowNewsDialog = true;
    // Cleared so that removeNewsSplashDict, called after showing, deletes the files just shown.
    m_splashScreenUpdated = false;
    // Presentation runs after kPresentationDelay through this object's callLater.
    callLater(kPresentationDelay, [this] { presentNewsViewController(); });
}

// Over the parent: a 540 x 620 sheet on a tablet, the whole view on a phone.
void VXNews::presentNewsViewController()
{
    // Null when the screen was deleted before the delayed call ran.
    VXNewsViewController* screen = m_newsViewController.data();
    if (!screen)
        return;
    QWidget* parent = m_parentView.data();
    if (!parent) {
        // The scene went away meanwhile: nothing to show the splash over.
        screen->deleteLater();
        return;
    }
    platform::ModalPresenter::present(screen, parent);
    screen->setNewsDisplayTime(platform::Clock::shared().now());
}

void VXNews::rememberNewsShown(const VXNewsItem& item)
{
    removeNewsSplashDict();
    // A null action URL becomes an invalid variant, which saveShownUrl ignores.
    saveShownUrl(item.newsActionUrl().isNull() ? QVariant() : QVariant(item.newsActionUrl()));
}

void VXNews::didClickOnNewsActionButton(const VXNewsItem& item)
{
    logNewsEvent(QStringLiteral("download"), item);
}

void VXNews::didClickOnNewsImageButton(const VXNewsItem& item)
{
    logNewsEvent(QStringLiteral("image"), item);
}

void VXNews::didClickOnNewsCloseButton(const VXNewsItem& item)
{
    logNewsEvent(QStringLiteral("close"), item);
}

void VXNews::logNewsEvent(const QString& action, const VXNewsItem& item)
{
    // The value is the action, a space and the app id, for example "close" followed by the item's
    // id.
    VXAnalitics::event(kNewsScreenEvent, { { kSelectedKey, action + QStringLiteral(" ") + item.newsAppId() } });
}

bool VXNews::openNewsUrl(const VXNewsItem& item, VXNewsViewController* screen)
{
    const QString& url = item.newsActionUrl();
    // Returns false only when a text-message composer is used; every other path returns true.
    if (url.isNull())
        return true;
    if (m_delegate) {
        if (auto handled = m_delegate->handleVXNewsItemAction(item); handled && *handled)
            return true;
    }
    if (auto message = getSmsMsgFromUrl(url)) {
        std::function<void(int)> finished;
        if (screen)
            finished = screen->bindOwned([screen](int result) { screen->messageComposeViewControllerDidFinish(result); });
        showSmsWithMSg(*message, std::move(finished), QStringLiteral("news"), url);
        return false;
    }
    // Other URLs go through the host rewrite and the http/https check.
    VXHttpProxyHelper::openUrl(url);
    return true;
}

void VXNews::didCloseDialogForNewsItem(const VXNewsItem& item)
{
    (void)item;
    if (m_delegate)
        m_delegate->VorbexNewsDidClose();
    m_parentView = nullptr;
}

// ---- Text messages ----

std::optional<QString> VXNews::getSmsMsgFromUrl(const QString& url)
{
    // A URL that starts with the SMS scheme carries its message after the scheme, URL-decoded
    // once.
    if (url.startsWith(kSmsScheme))
        return VXURLUtils::decodeURL_UTF8EncodedString(url.mid(kSmsScheme.size()));
    // Only plain http URLs are searched for a redirect; https URLs are not.
    if (!url.startsWith(QStringLiteral("http://")))
        return std::nullopt;
    const qsizetype question = url.indexOf('?');
    if (question < 0)
        return std::nullopt;
    const QStringList pairs = url.mid(question + 1).split('&');
    for (const QString& pair : pairs) {
        if (!pair.startsWith(kRedirectUrlPrefix))
            continue;
        // The redirect value is decoded once; if it is an SMS URL, its message is decoded a second
        // time.
        const QString inner = VXURLUtils::decodeURL_UTF8EncodedString(pair.mid(kRedirectUrlPrefix.size()));
        if (inner.startsWith(kSmsScheme))
            return VXURLUtils::decodeURL_UTF8EncodedString(inner.mid(kSmsScheme.size()));
    }
    return std::nullopt;
}

bool VXNews::mustDoClickCountRequest(const QString& url)
{
    return url.startsWith(QStringLiteral("http://")) && getSmsMsgFromUrl(url).has_value();
}

bool VXNews::canUseSmsView() const
{
    return platform::MessageComposer::canSendText();
}

void VXNews::showSmsWithMSg(const QString& message, std::function<void(int result)> finished,
    const QString& analyticsSource, const QString& originalUrl)
{
    // Without a text composer, neither the analytics event nor the click-count request is sent.
    if (!platform::MessageComposer::canSendText())
        return;
    platform::MessageComposer::present(message, [finished](platform::MessageComposer::Result result) {
        if (finished)
            finished(int(result));
    });
    if (!analyticsSource.isNull())
        VXAnalitics::event(kSmsOpenedEvent, { { kSourceKey, analyticsSource } });
    if (!originalUrl.isNull() && mustDoClickCountRequest(originalUrl)) {
        // Only the hit counts: the redirect to the message address is not followed.
        auto request = VXAsyncHttpRequest::createWithStringURL(originalUrl);
        request->setIsContentTypeJSON(false);
        request->setRedirectDisabled(true);
        request->sendRequest();
    }
}

// ---- The in-app promotion alert ----

bool VXNews::checkIfInAppNewsAlertToShow()
{
    VXAppsGrid& grid = VXAppsGrid::sharedAppsGrid();
    const auto& text = grid.inAppNewsAlertText();
    const auto& url = grid.inAppNewsAlertURL();
    // Missing text or URL, or a URL already shown, means no alert.
    if (!text || !url || didShowThisURL(*url))
        return false;
    // The address is kept as shown: a grid refresh while the alert is up must not change it.
    m_inAppAlertUrl = *url;
    auto* alert = new platform::AlertView(QString(), platform::Strings::localized(*text), nullptr,
        platform::Strings::localized(QStringLiteral("NO")), { platform::Strings::localized(QStringLiteral("YES")) });
    alert->setTag(kInAppNewsAlertTag);
    // alertViewDidDismiss treats index 1 as acceptance.
    alert->onDismiss = bindOwned([this](int index) { alertViewDidDismiss(kInAppNewsAlertTag, index); });
    alert->show(m_parentView.data());
    return true;
}

void VXNews::alertViewDidDismiss(int tag, int buttonIndex)
{
    if (tag != kInAppNewsAlertTag)
        return;
    if (m_inAppAlertUrl) {
        const QString url = *m_inAppAlertUrl;
        // The URL is recorded as shown whatever the answer, so an answered alert does not appear
        // again.
        saveShownUrl(url);
        if (buttonIndex == 1) {
            VXAnalitics::event(kPromoUrlEvent, { { QStringLiteral("accepted"), QStringLiteral("yes") }, { QStringLiteral("url"), url } });
            VXHttpProxyHelper::openUrl(url);
        } else {
            VXAnalitics::event(kPromoUrlEvent, { { QStringLiteral("accepted"), QStringLiteral("no") } });
        }
    }
    // Cleared so that a second dismissal logs nothing.
    m_inAppAlertUrl.reset();
    closeNewsAlert();
}

void VXNews::closeNewsAlert()
{
    if (m_delegate)
        m_delegate->didCloseNewsAlert();
}

void VXNews::attachToGrid(VXAppsGrid& grid)
{
    // The destructor undoes this registration.
    VXAppsGrid::setNewsSource(this);
    m_isGridNewsSource = true;
    grid.addContentListener(this);
}

// ---- Dormant ----

QString VXNews::getDeviceId()
{
    return platform::DeviceIdentity::uniqueIdentifier();
}

QString VXNews::getNewsURLWithUserLanguage(const QString& format, const QString& appName)
{
    // Each "%@" is replaced with the raw language setting, without the letter filter used for file
    // names; the query is appended afterwards.
    QString url = QString(format).replace(QStringLiteral("%@"), VXLocalizationLib::getUserLanguageSetting());
    url += QStringLiteral("?appname=%1&%2=%3").arg(VXURLUtils::URL_UTF8EncodedString(appName), QStringLiteral("last_update"),
        getNewsLastTimeUpdatedStr());
    if (!VXAppsGrid::hasSharedAppsGrid())
        return url;
    // Standard parameters are added only when a grid already exists; none is created here.
    return VXAppsGrid::sharedAppsGrid().createNewsUrlByAddingStdParams(url);
}

}
