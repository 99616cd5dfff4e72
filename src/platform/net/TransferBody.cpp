/*
 * Keeps a body as an ordered list of pieces, each either held bytes (empty path) or a file path
 * with the size seen when it was added, plus a running total for size(). rewind() resets the read
 * position (piece index, offset, open file, error text), and read() then walks the pieces in
 * order, opening each file when first reached and closing it once its bytes are used up.
 */
#include "platform/net/TransferBody.h"

#include <QFile>
#include <QFileInfo>

namespace platform {

void TransferBody::append(QByteArray bytes)
{
    // An empty array adds no piece, so a body built from one stays isEmpty().
    if (bytes.isEmpty())
        return;
    m_size += bytes.size();
    m_pieces.append({ std::move(bytes), {}, 0 });
}

bool TransferBody::appendFile(const QString& path)
{
    const QFileInfo info(path);
    // The size is taken now; read() fails if the file has another size when it is opened.
    if (path.isEmpty() || !info.isFile() || !info.isReadable())
        return false;
    m_size += info.size();
    m_pieces.append({ {}, path, info.size() });
    return true;
}

void TransferBody::rewind()
{
    m_index = 0;
    m_offset = 0;
    m_file.reset();
    m_error.clear();
}

QByteArray TransferBody::read(qint64 maximum, bool* ok)
{
    *ok = true;
    while (m_index < m_pieces.size()) {
        const Piece& piece = m_pieces.at(m_index);
        if (piece.path.isEmpty()) {
            if (m_offset < piece.bytes.size()) {
                // A 10-byte piece read with maximum 4 yields 4, 4, then 2 bytes; the next call
                // finds the offset at the end and moves on.
                const qint64 take = std::min<qint64>(maximum, piece.bytes.size() - m_offset);
                QByteArray out = piece.bytes.mid(m_offset, take);
                m_offset += take;
                return out;
            }
        } else {
            if (!m_file) {
                m_file = std::make_shared<QFile>(piece.path);
                if (!m_file->open(QIODevice::ReadOnly) || m_file->size() != piece.size) {
                    m_error = QStringLiteral("%1 cannot be read or changed while it was sent").arg(piece.path);
                    *ok = false;
                    return {};
                }
            }
            if (m_offset < piece.size) {
                QByteArray out = m_file->read(std::min<qint64>(maximum, piece.size - m_offset));
                // An empty read before piece.size bytes counts as a failure, so a file shortened
                // while open ends the transfer instead of sending less than size() announced.
                if (out.isEmpty()) {
                    m_error = QStringLiteral("%1 cannot be read: %2").arg(piece.path, m_file->errorString());
                    *ok = false;
                    return {};
                }
                m_offset += out.size();
                return out;
            }
            // Closing the spent file here lets the next file piece open its own.
            m_file.reset();
        }
        ++m_index;
        m_offset = 0;
    }
    return {};
}

}
