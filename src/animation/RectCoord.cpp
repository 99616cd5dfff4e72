#include "animation/RectCoord.h"

#include <QStringList>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace zolto {

namespace {

// Like the platform's lenient number readers: blanks first, junk after the number and a field
// without a number all read as far as they can, never fail.
float readFloat(const QString& field)
{
    QByteArray text = field.toLatin1();
    float value = std::strtof(text.constData(), nullptr);
    // "nan" and "inf" are numbers to strtof but no place on the screen.
    return std::isfinite(value) ? value : 0.0f;
}

int readInt(const QString& field)
{
    QByteArray text = field.toLatin1();
    long value = std::strtol(text.constData(), nullptr, 10);
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return int(value);
}

}

RectCoord::RectCoord(const QString& line)
{
    const QStringList pieces = line.split(QLatin1Char(','));
    if (pieces.size() != 4 && pieces.size() != 5)
        return;
    m_x = readFloat(pieces[0]);
    m_y = readFloat(pieces[1]);
    // A negative size is no size.
    float w = readFloat(pieces[2]);
    float h = readFloat(pieces[3]);
    m_width = w > 0 ? w : 0;
    m_height = h > 0 ? h : 0;
    if (pieces.size() == 5)
        m_zIndex = readInt(pieces[4]);
}

}
