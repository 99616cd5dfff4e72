#pragma once

#include <QRectF>
#include <QString>

// One frame of an add-on: its picture, stored relative to Documents/"Addons", and its rectangle in
// the character view. Plain value; main thread.

namespace zolto {

class SubAnimationFrame {
public:
    SubAnimationFrame(const QString& relativeImagePath, const QRectF& frame);

    // The picture's full path below Documents/"Addons".
    QString subAnimImgPath() const;
    const QString& relativeImagePath() const { return m_subAnimImgPath; }
    void setSubAnimImgPath(const QString& relativePath) { m_subAnimImgPath = relativePath; }
    const QRectF& frame() const { return m_frame; }

private:
    QString m_subAnimImgPath;
    QRectF m_frame;
};

}
