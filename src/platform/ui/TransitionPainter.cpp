#include "platform/ui/TransitionPainter.h"

#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPainter>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace platform {

double TransitionPainter::drawingScale(const QWidget* widget)
{
    double scale = 1.0;
    if (!widget)
        return scale;
    if (QGraphicsProxyWidget* proxy = widget->window()->graphicsProxyWidget()) {
        if (QGraphicsScene* scene = proxy->scene(); scene && !scene->views().isEmpty()) {
            const QGraphicsView* view = scene->views().first();
            scale = view->transform().m11() * view->devicePixelRatioF();
        }
    } else {
        scale = widget->devicePixelRatioF();
    }
    return std::max(1.0, scale);
}

QImage TransitionPainter::snapshot(QWidget* widget, const QRect& area)
{
    if (!widget || area.isEmpty())
        return {};
    const double scale = drawingScale(widget);
    QImage image((QSizeF(area.size()) * scale).toSize().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    widget->render(&image, QPoint(0, 0), QRegion(area), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    return image;
}

QImage TransitionPainter::snapshot(QWidget* widget)
{
    return widget ? snapshot(widget, widget->rect()) : QImage();
}

void TransitionPainter::paintFlip(QPainter& painter, const QRectF& rect, const QImage& front, const QImage& back,
    double progress, bool fromLeft)
{
    const double t = std::clamp(progress, 0.0, 1.0);
    // 0..180 degrees; past the half the back face shows, turned so that it ends flat.
    double angle = t * 180.0;
    const QImage& face = angle < 90.0 ? front : back;
    if (angle >= 90.0)
        angle -= 180.0;
    // Qt turns the right edge towards the viewer for a positive angle.
    if (fromLeft)
        angle = -angle;
    if (face.isNull() || std::abs(std::abs(angle) - 90.0) < 0.5)
        return;
    // The eye stands a few card widths away, so the near edge grows only a little. Qt's turn about
    // an axis puts the eye 1024 units away: the card is scaled into those units and back.
    const double distance = std::max(rect.width(), rect.height()) * 3.0;
    const double units = 1024.0 / distance;
    QTransform turn;
    turn.translate(rect.center().x(), rect.center().y());
    turn.scale(1.0 / units, 1.0 / units);
    turn.rotate(angle, Qt::YAxis);
    turn.scale(units, units);
    turn.translate(-rect.center().x(), -rect.center().y());
    // The near edge grows past the card's place; the turning card is drawn a little smaller so that
    // it stays inside it.
    const QRectF bounds = turn.mapRect(rect);
    const double fit = std::min({ 1.0, rect.width() / std::max(1.0, bounds.width()), rect.height() / std::max(1.0, bounds.height()) });
    if (fit < 1.0) {
        QTransform shrink;
        shrink.translate(rect.center().x(), rect.center().y());
        shrink.scale(fit, fit);
        shrink.translate(-rect.center().x(), -rect.center().y());
        turn = turn * shrink;
    }
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setTransform(turn, true);
    painter.drawImage(rect, face);
    painter.restore();
}

}
