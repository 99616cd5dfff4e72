#pragma once

// Saves a widget as it looks at half, native and double window size into build/test-output/, for a
// person to look at.

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QWidget>

namespace zolto::test {

inline QString testOutputDir()
{
    const QString dir = QStringLiteral(ZOLTO_BUNDLE_DIR "/../test-output");
    QDir().mkpath(dir);
    return dir;
}

// Returns false when a file could not be written. An overlay (an alert) is drawn in the middle.
inline bool saveScreenShots(QWidget* widget, const QString& name, QWidget* overlay = nullptr)
{
    bool ok = true;
    for (double factor : { 0.5, 1.0, 2.0 }) {
        QImage image((QSizeF(widget->size()) * factor).toSize(), QImage::Format_ARGB32);
        image.fill(Qt::black);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(factor, factor);
        widget->render(&painter);
        if (overlay) {
            overlay->adjustSize();
            const QPoint at((widget->width() - overlay->width()) / 2, (widget->height() - overlay->height()) / 2);
            painter.fillRect(widget->rect(), QColor(0, 0, 0, 90));
            overlay->render(&painter, at);
        }
        painter.end();
        const QString suffix = factor == 1.0 ? QString() : factor < 1 ? QStringLiteral("-half") : QStringLiteral("-double");
        ok = image.save(testOutputDir() + "/" + name + suffix + ".png") && ok;
    }
    return ok;
}

}
