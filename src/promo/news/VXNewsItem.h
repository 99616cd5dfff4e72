#pragma once

#include <QImage>
#include <QString>
#include <QVariantMap>
#include <memory>

// One news item of the grid answer's "news" object: a splash advertising something (usually another
// app of the maker) with a picture, texts and an action address. Built from the news dictionary as
// stored in the news files: every field is read only when its value is text. The picture itself is
// attached only when the splash is about to be shown. Main thread.

namespace zolto {

class VXNewsItem {
public:
    static inline const QString kTimestampKey = QStringLiteral("timestamp");
    static inline const QString kTitleKey = QStringLiteral("title");
    static inline const QString kDescriptionKey = QStringLiteral("description");
    static inline const QString kImageUrlKey = QStringLiteral("imageUrl");
    static inline const QString kImageBigUrlKey = QStringLiteral("imageBigUrl");
    static inline const QString kActionUrlKey = QStringLiteral("url");
    static inline const QString kOkButtonTextKey = QStringLiteral("okButtonText");
    static inline const QString kCloseButtonTextKey = QStringLiteral("closeButtonText");
    static inline const QString kAppIdKey = QStringLiteral("appId");

    VXNewsItem() = default;
    explicit VXNewsItem(const QVariantMap& dictionary);
    static std::shared_ptr<VXNewsItem> newsItemWithDictionary(const QVariantMap& dictionary);

    // The big picture when there is one, else the small one, rewritten for the display; a null text
    // when the item has neither.
    QString getImageUrlForNews() const;
    // On a double-resolution display every "194" in the last path component becomes "388" (the
    // server keeps a 388 x 388 variant of the 194 x 194 point picture under that name).
    static QString getRetinaImageUrl(const QString& url);
    bool isAppWithNewsAppIdInstalled() const;

    // A leading decimal integer of the text, like a C library parse: leading blanks, an optional
    // sign, digits up to the first other character; out-of-range values clamp; 0 without digits.
    static qint64 parseTimestamp(const QString& text);

    qint64 newsTimestamp() const { return m_newsTimestamp; }
    const QString& newsTitle() const { return m_newsTitle; }
    const QString& newsDescription() const { return m_newsDescription; }
    const QString& newsImageUrl() const { return m_newsImageUrl; }
    const QString& newsImageBigUrl() const { return m_newsImageBigUrl; }
    const QString& newsActionUrl() const { return m_newsActionUrl; }
    const QString& newsActionButtonText() const { return m_newsActionButtonText; }
    const QString& newsCloseButtonText() const { return m_newsCloseButtonText; }
    const QString& newsAppId() const { return m_newsAppId; }
    const QImage& newsUIImage() const { return m_newsUIImage; }

    void setNewsTimestamp(qint64 ts) { m_newsTimestamp = ts; }
    void setNewsTitle(const QString& text) { m_newsTitle = text; }
    void setNewsDescription(const QString& text) { m_newsDescription = text; }
    void setNewsImageUrl(const QString& url) { m_newsImageUrl = url; }
    void setNewsImageBigUrl(const QString& url) { m_newsImageBigUrl = url; }
    void setNewsActionUrl(const QString& url) { m_newsActionUrl = url; }
    void setNewsActionButtonText(const QString& text) { m_newsActionButtonText = text; }
    void setNewsCloseButtonText(const QString& text) { m_newsCloseButtonText = text; }
    void setNewsAppId(const QString& id) { m_newsAppId = id; }
    void setNewsUIImage(const QImage& image) { m_newsUIImage = image; }

private:
    // Texts missing from the dictionary (or not text there) stay null QStrings.
    qint64 m_newsTimestamp = 0;
    QString m_newsTitle;
    QString m_newsDescription;
    QString m_newsImageUrl;
    QString m_newsImageBigUrl;
    QString m_newsActionUrl;
    QString m_newsActionButtonText;
    QString m_newsCloseButtonText;
    QString m_newsAppId;
    QImage m_newsUIImage;
};

}
