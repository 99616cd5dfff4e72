#include "platform/services/AnalyticsFileSink.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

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
    QFile file(m_path);
    if (!file.open(QIODevice::Append | QIODevice::WriteOnly))
        return;
    file.write(QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n');
}

}
