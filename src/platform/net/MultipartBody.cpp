/*
 * Builds a multipart body from parts kept in order, each holding either bytes or a file path. The
 * boundary is drawn once, in the constructor, so contentType() and body() always agree on it.
 * body() walks the parts in order: a delimiter line and the part's header lines, a blank line,
 * then the bytes or the file, then a line end. The closing delimiter comes last.
 */
#include "platform/net/MultipartBody.h"

#include <QFileInfo>
#include <QRandomGenerator>

namespace platform {

MultipartBody::MultipartBody(const QByteArray& subtype)
    : m_subtype(subtype)
{
    quint32 words[6];
    QRandomGenerator::system()->fillRange(words);
    // Six 32-bit words are 24 random bytes, which make 48 hex digits after the prefix.
    m_boundary = "zolto-" + QByteArray(reinterpret_cast<const char*>(words), sizeof(words)).toHex();
}

void MultipartBody::addPart(const Headers& headers, const QByteArray& bytes)
{
    // An empty path marks a byte part; body() picks bytes or file on path.isEmpty().
    m_parts.append({ headers, bytes, {} });
}

bool MultipartBody::addFilePart(const Headers& headers, const QString& path)
{
    const QFileInfo info(path);
    // The file is only checked here; body() names it by path, so it can still change before it is
    // read.
    if (path.isEmpty() || !info.isFile() || !info.isReadable())
        return false;
    m_parts.append({ headers, {}, path });
    return true;
}

QByteArray MultipartBody::quoted(const QString& text)
{
    // A quoted string cannot hold a line break, a quote or a backslash unescaped.
    QByteArray out;
    // Line breaks are dropped and the rest escaped, so a name a"b becomes "a\"b".
    for (char c : text.toUtf8()) {
        if (c == '\r' || c == '\n')
            continue;
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return '"' + out + '"';
}

void MultipartBody::addFormField(const QString& name, const QByteArray& value)
{
    addPart({ { "Content-Disposition", "form-data; name=" + quoted(name) } }, value);
}

void MultipartBody::addFormFile(const QString& name, const QString& fileName, const QByteArray& contentType, const QByteArray& bytes)
{
    addPart({ { "Content-Type", contentType.isEmpty() ? QByteArray("application/octet-stream") : contentType },
                { "Content-Disposition", "form-data; name=" + quoted(name) + "; filename=" + quoted(fileName) } },
        bytes);
}

QByteArray MultipartBody::contentType() const
{
    return "multipart/" + m_subtype + "; boundary=" + m_boundary;
}

QByteArray MultipartBody::partHead(const Headers& headers) const
{
    QByteArray head = "--" + m_boundary + "\r\n";
    for (const auto& [name, value] : headers) {
        // A line break would end the part's header block early.
        QByteArray line = name + ": " + value;
        // Breaks become spaces rather than being removed, so the text on either side stays apart.
        line.replace('\r', ' ').replace('\n', ' ');
        head += line + "\r\n";
    }
    return head + "\r\n";
}

TransferBody MultipartBody::body() const
{
    TransferBody body;
    for (const Part& part : m_parts) {
        body.append(partHead(part.headers));
        if (part.path.isEmpty())
            body.append(part.bytes);
        else
            body.appendFile(part.path);
        body.append("\r\n");
    }
    // The closing delimiter ends in "--". With no parts, this line is the whole body.
    body.append("--" + m_boundary + "--\r\n");
    return body;
}

}
