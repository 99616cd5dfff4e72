#pragma once

#include "timeline/AnimRecording.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

namespace zolto::test {

// A finished video of the given size where the sharing screens look for it (its bytes are filler:
// the screens only read its size and hand the file on). Empty when it cannot be written.
inline QString writeFinishedVideo(int bytes, const QString& name = QStringLiteral("AR_Video.mp4"))
{
    QDir().mkpath(AnimRecording::documentsPathAR());
    const QString path = AnimRecording::documentsPathAR(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray(bytes, 'v')) != bytes)
        return {};
    return path;
}

}
