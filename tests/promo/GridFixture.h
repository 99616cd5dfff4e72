#pragma once

// The recorded grid answer of tests/promo/data, with "HOST" standing for the server the test uses.

#include <QFile>
#include <QString>

namespace zolto::test {

inline QString recordedGridAnswer(const QString& host = QStringLiteral("promo.invalid"))
{
    QFile file(QStringLiteral(ZOLTO_SOURCE_DIR "/tests/promo/data/grid-answer.json"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).replace("HOST", host);
}

}
