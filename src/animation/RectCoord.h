#pragma once

#include <QRectF>
#include <QString>

// One rectangle of a sprite for one frame: position and size in points in the coordinate space of
// the view that holds the sprite, plus a stacking number. Made from one line of a coordinate table
// ("x,y,width,height" with an optional fifth field, the stacking number). A line that is not four
// or five fields gives the all-zero rectangle; numbers are read leniently (leading blanks skipped,
// trailing junk ignored, a field that is no number reads 0). Plain value; any thread.

namespace zolto {

class RectCoord {
public:
    RectCoord() = default;
    explicit RectCoord(const QString& line);

    float x() const { return m_x; }
    void setX(float v) { m_x = v; }
    float y() const { return m_y; }
    void setY(float v) { m_y = v; }
    float width() const { return m_width; }
    void setWidth(float v) { m_width = v; }
    float height() const { return m_height; }
    void setHeight(float v) { m_height = v; }
    int zIndex() const { return m_zIndex; }
    void setZIndex(int v) { m_zIndex = v; }

    QRectF getRect() const { return QRectF(m_x, m_y, m_width, m_height); }

private:
    float m_x = 0;
    float m_y = 0;
    float m_width = 0;  // never negative
    float m_height = 0; // never negative
    int m_zIndex = 0;
};

}
