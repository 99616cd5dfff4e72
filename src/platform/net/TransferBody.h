#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>

class QFile;

// What a request sends: a sequence of byte pieces and files, read in order as the connection takes
// them, so that a video uploaded in a form is never held whole in memory. The files are opened when
// the transfer starts; one that cannot be read (or changed its size since it was added) fails the
// transfer. A body is read once per connection: a redirect that keeps the body reads it again.
// Any thread, one user at a time.

namespace platform {

class TransferBody {
public:
    TransferBody() = default;
    explicit TransferBody(QByteArray bytes) { append(std::move(bytes)); }

    void append(QByteArray bytes);
    // False (and nothing added) when the file cannot be read.
    bool appendFile(const QString& path);

    bool isEmpty() const { return m_pieces.isEmpty(); }
    qint64 size() const { return m_size; }

    // Reading, from the start: rewind() then read() until it answers an empty array.
    void rewind();
    // At most maximum bytes of what comes next; empty at the end. False in ok on a read failure.
    QByteArray read(qint64 maximum, bool* ok);
    QString errorText() const { return m_error; }

private:
    struct Piece {
        QByteArray bytes;
        QString path;
        qint64 size = 0;
    };
    QList<Piece> m_pieces;
    qint64 m_size = 0;
    // Where reading stands.
    int m_index = 0;
    qint64 m_offset = 0;
    std::shared_ptr<QFile> m_file;
    QString m_error;
};

}
