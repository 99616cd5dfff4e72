/*
 * Each record() opens the file anew, checks that it is a regular file, and either appends one
 * compact JSON line or, once the file has passed kMaximumSize, moves it aside and records the
 * event into a fresh file. Nothing stays open between events, so a removed file is simply created
 * again on the next one.
 */
#include "platform/services/AnalyticsFileSink.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

AnalyticsFileSink::AnalyticsFileSink(QString path)
    : m_path(std::move(path))
{
}

QString AnalyticsFileSink::kindName(AnalyticsEvent::Kind kind)
{
    switch (kind) {
    case AnalyticsEvent::Kind::SessionStart: return "session";
    case AnalyticsEvent::Kind::Event: return "event";
    case AnalyticsEvent::Kind::TimedStart: return "timedStart";
    case AnalyticsEvent::Kind::TimedEnd: return "timedEnd";
    }
    return "event";
}

void AnalyticsFileSink::record(const AnalyticsEvent& event)
{
    QJsonObject line {
        { "kind", kindName(event.kind) },
        { "name", event.name },
        { "parameters", QJsonObject::fromVariantMap(event.parameters) },
        { "time", event.time },
    };
    if (event.kind == AnalyticsEvent::Kind::TimedEnd)
        line.insert("duration", event.duration);
    // Opened without blocking and looked at before writing: a pipe or a device is never written to.
    const int fd = ::open(QFile::encodeName(m_path).constData(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    struct stat st {};
    // The check uses the opened descriptor, so it looks at the very file that would be written.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return;
    }
    QFile file;
    if (!file.open(fd, QIODevice::Append | QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return;
    }
    // The size is measured before this write: a file of exactly 8 MiB still takes one more line,
    // and one byte more sends it to rotation.
    if (st.st_size > kMaximumSize) {
        file.close();
        const QString older = m_path + ".1";
        QFile::remove(older);
        // If the rename fails the event is dropped; if it succeeds the single nested call finds no
        // file, creates it empty and writes the line.
        if (QFile::rename(m_path, older))
            record(event); // once: the new file is empty
        return;
    }
    file.write(QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n');
}

}
