#pragma once

#include "platform/net/TransferBody.h"

#include <QByteArray>
#include <QList>
#include <utility>

// A multipart body (RFC 2046: "form-data" for forms, "related" for a document and its media) built
// from byte parts and file parts, the files streamed from disk by the transfer. The boundary is
// random (192 bits), so no part's bytes can hold it by chance. Any thread.

namespace platform {

class MultipartBody {
public:
    using Headers = QList<std::pair<QByteArray, QByteArray>>;

    // subtype: "form-data" or "related".
    explicit MultipartBody(const QByteArray& subtype);

    void addPart(const Headers& headers, const QByteArray& bytes);
    // False when the file cannot be read.
    bool addFilePart(const Headers& headers, const QString& path);
    // A form field, and a form file given as bytes.
    void addFormField(const QString& name, const QByteArray& value);
    void addFormFile(const QString& name, const QString& fileName, const QByteArray& contentType, const QByteArray& bytes);

    // The Content-Type header's value, with the boundary.
    QByteArray contentType() const;
    // The whole body, closing delimiter included.
    TransferBody body() const;

private:
    struct Part {
        Headers headers;
        QByteArray bytes;
        QString path;
    };
    static QByteArray quoted(const QString& text);
    QByteArray partHead(const Headers& headers) const;

    QByteArray m_subtype;
    QByteArray m_boundary;
    QList<Part> m_parts;
};

}
