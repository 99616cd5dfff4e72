#include "platform/ui/ModalPresenter.h"

#include "platform/core/Device.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/TransitionPainter.h"

#include <QEvent>
#include <QPainter>
#include <QPointer>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>

namespace platform {

namespace {

const char* const kCoverName = "ModalCover";
const char* const kTransitionName = "ModalTransition";
constexpr int kDimAlpha = 140;

// Fills the host, follows its size, dims it for a sheet and swallows touches outside the screen.
class ModalCover final : public QWidget {
public:
    ModalCover(QWidget* host, QWidget* screen, bool sheet, ModalPresenter::Transition transition)
        : QWidget(host)
        , m_screen(screen)
        , m_sheet(sheet)
        , m_transition(transition)
    {
        setObjectName(kCoverName);
        setAttribute(Qt::WA_NoSystemBackground);
        host->installEventFilter(this);
        screen->setParent(this);
        setGeometry(host->rect());
        place();
    }

    QWidget* screen() const { return m_screen; }
    bool isSheet() const { return m_sheet; }
    ModalPresenter::Transition transition() const { return m_transition; }
    bool isDismissed() const { return m_dismissed; }
    void setDismissed() { m_dismissed = true; }
    // Where the screen stands, in the host's coordinates.
    QRect screenRect() const { return m_screen ? m_screen->geometry().translated(pos()) : QRect(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == parent() && event->type() == QEvent::Resize) {
            setGeometry(parentWidget()->rect());
            place();
        }
        return QWidget::eventFilter(watched, event);
    }

    void paintEvent(QPaintEvent*) override
    {
        if (m_sheet)
            QPainter(this).fillRect(rect(), QColor(0, 0, 0, kDimAlpha));
    }

private:
    void place()
    {
        if (!m_screen)
            return;
        if (m_sheet) {
            QSize size = ModalPresenter::formSheetSize();
            m_screen->setGeometry((width() - size.width()) / 2, (height() - size.height()) / 2, size.width(), size.height());
        } else {
            m_screen->setGeometry(rect());
        }
    }

    QPointer<QWidget> m_screen;
    bool m_sheet;
    ModalPresenter::Transition m_transition;
    bool m_dismissed = false;
};

ModalCover* coverOf(const QWidget* screen)
{
    if (!screen)
        return nullptr;
    auto* cover = dynamic_cast<ModalCover*>(screen->parentWidget());
    return cover && cover->screen() == screen && !cover->isDismissed() ? cover : nullptr;
}

// The part of a picture of the whole host that lies under rect (host coordinates).
QImage crop(const QImage& picture, const QRect& rect)
{
    const double scale = picture.devicePixelRatio();
    QImage part = picture.copy(QRect((QPointF(rect.topLeft()) * scale).toPoint(), (QSizeF(rect.size()) * scale).toSize()));
    part.setDevicePixelRatio(scale);
    return part;
}

double easeInOut(double t)
{
    return t < 0.5 ? 2 * t * t : 1 - 2 * (1 - t) * (1 - t);
}

// One transition drawn over the host from pictures taken when it started. It takes no touch: the
// screens below already stand where they end. It goes when its animation ends.
class TransitionOverlay final : public QWidget {
public:
    struct Frames {
        ModalPresenter::Transition transition;
        bool in;                 // presenting (else dismissing)
        bool sheet;              // the screen is a sheet over a dimmed host
        QRect screenRect;        // where the screen stands (host coordinates)
        QImage base;             // the host without the screen
        QImage screen;           // the screen alone
        QImage whole;            // the host with the screen (a dissolve's other picture)
        QPointer<QWidget> cover; // the presentation it belongs to
    };

    TransitionOverlay(QWidget* host, Frames frames, double startProgress)
        : QWidget(host)
        , m_frames(std::move(frames))
        , m_progress(startProgress)
    {
        setObjectName(kTransitionName);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        // Every frame is drawn whole from the pictures, so nothing below needs drawing while it runs.
        setAttribute(Qt::WA_OpaquePaintEvent);
        setGeometry(host->rect());
        m_animation = new QVariantAnimation(this);
        m_animation->setStartValue(startProgress);
        m_animation->setEndValue(1.0);
        m_animation->setDuration(std::max(1, int(duration() * 1000 * (1.0 - startProgress))));
        QObject::connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            m_progress = value.toDouble();
            update();
        });
        QObject::connect(m_animation, &QVariantAnimation::finished, this, [this] { finish(); });
        show();
        raise();
        m_animation->start();
    }

    QWidget* cover() const { return m_frames.cover; }
    double progress() const { return m_progress; }
    bool isRunning() const { return m_animation->state() == QAbstractAnimation::Running; }

    void finish()
    {
        m_animation->stop();
        hide();
        deleteLater();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // How far the screen is in: 0 gone, 1 fully there.
        const double eased = easeInOut(m_progress);
        const double shown = m_frames.in ? eased : 1.0 - eased;
        const QRect target = m_frames.screenRect;
        switch (m_frames.transition) {
        case ModalPresenter::Transition::CrossDissolve:
            // The view with the screen shows through the view without it as much as the screen is in.
            painter.drawImage(rect(), m_frames.whole);
            painter.setOpacity(1.0 - shown);
            painter.drawImage(rect(), m_frames.base);
            break;
        case ModalPresenter::Transition::CoverVertical: {
            painter.drawImage(rect(), m_frames.base);
            if (m_frames.sheet)
                painter.fillRect(rect(), QColor(0, 0, 0, int(kDimAlpha * shown)));
            // Rises from below the view into its place, and sinks back out.
            const double t = m_frames.in ? 1.0 - std::pow(1.0 - m_progress, 3) : 1.0 - std::pow(m_progress, 3);
            const int y = int(std::lround(height() + (target.y() - height()) * t));
            painter.drawImage(QRect(QPoint(target.x(), y), target.size()), m_frames.screen);
            break;
        }
        case ModalPresenter::Transition::FlipHorizontal: {
            painter.drawImage(rect(), m_frames.base);
            if (m_frames.sheet)
                painter.fillRect(rect(), QColor(0, 0, 0, int(kDimAlpha * shown)));
            else
                painter.fillRect(target, Qt::black);
            if (m_frames.sheet) {
                // A sheet turns in from edge-on over the dimming view, and turns back out.
                if (m_frames.in)
                    TransitionPainter::paintFlip(painter, target, {}, m_frames.screen, 0.5 + 0.5 * eased, false);
                else
                    TransitionPainter::paintFlip(painter, target, m_frames.screen, {}, 0.5 * eased, true);
                break;
            }
            // A whole screen turns over: the old one on its front, the new one on its back.
            const QImage under = crop(m_frames.base, target);
            if (m_frames.in)
                TransitionPainter::paintFlip(painter, target, under, m_frames.screen, eased, false);
            else
                TransitionPainter::paintFlip(painter, target, m_frames.screen, under, eased, true);
            break;
        }
        default:
            break;
        }
    }

private:
    double duration() const
    {
        switch (m_frames.transition) {
        case ModalPresenter::Transition::CoverVertical:
            return ModalPresenter::kCoverVerticalDuration;
        case ModalPresenter::Transition::CrossDissolve:
            return ModalPresenter::kCrossDissolveDuration;
        case ModalPresenter::Transition::FlipHorizontal:
            return ModalPresenter::kFlipDuration;
        default:
            return 0;
        }
    }

    Frames m_frames;
    double m_progress;
    QVariantAnimation* m_animation = nullptr;
};

QList<TransitionOverlay*> overlaysOf(QWidget* host)
{
    QList<TransitionOverlay*> overlays;
    if (!host)
        return overlays;
    for (QObject* child : host->children())
        if (auto* overlay = dynamic_cast<TransitionOverlay*>(child); overlay && overlay->isVisible())
            overlays << overlay;
    return overlays;
}

bool isAnimated(ModalPresenter::Transition transition)
{
    return transition != ModalPresenter::Transition::None;
}

}

void ModalPresenter::present(QWidget* screen, QWidget* host, Style style, Transition transition)
{
    if (!screen)
        return;
    if (!host)
        host = AlertView::defaultHost();
    if (style == Style::Automatic)
        style = Device::isTablet() ? Style::FormSheet : Style::FullScreen;
    if (!host) {
        // No app window (a tool or test without one): the screen is a window of its own.
        screen->setParent(nullptr);
        if (style == Style::FormSheet)
            screen->resize(formSheetSize());
        screen->setAttribute(Qt::WA_DeleteOnClose);
        screen->show();
        return;
    }
    const bool animated = isAnimated(transition) && host->isVisible();
    QImage base;
    if (animated)
        base = TransitionPainter::snapshot(host);
    auto* cover = new ModalCover(host, screen, style == Style::FormSheet, transition);
    cover->show();
    cover->raise();
    screen->show();
    if (!animated)
        return;
    TransitionOverlay::Frames frames { transition, true, cover->isSheet(), cover->screenRect(), base, {}, {}, cover };
    if (transition == Transition::CrossDissolve)
        frames.whole = TransitionPainter::snapshot(host);
    else
        frames.screen = TransitionPainter::snapshot(screen);
    new TransitionOverlay(host, std::move(frames), 0.0);
}

void ModalPresenter::dismiss(QWidget* screen, bool animated)
{
    if (ModalCover* cover = coverOf(screen)) {
        QWidget* host = cover->parentWidget();
        cover->setDismissed();
        // A presentation still coming in goes back from where it got to.
        double start = 0.0;
        for (TransitionOverlay* overlay : overlaysOf(host)) {
            if (overlay->cover() != cover)
                continue;
            start = std::max(start, 1.0 - overlay->progress());
            overlay->finish();
        }
        animated = animated && isAnimated(cover->transition()) && host && host->isVisible() && cover->isVisible();
        if (!animated) {
            cover->hide();
            cover->deleteLater();
            return;
        }
        // The transition shows the screen as it was, so the pictures are taken before it goes.
        TransitionOverlay::Frames frames { cover->transition(), false, cover->isSheet(), cover->screenRect(), {},
            TransitionPainter::snapshot(screen), TransitionPainter::snapshot(host), nullptr };
        cover->hide();
        cover->deleteLater();
        frames.base = TransitionPainter::snapshot(host);
        new TransitionOverlay(host, std::move(frames), start);
    } else if (screen && !screen->parentWidget() && screen->isWindow()) {
        screen->close();
    }
}

QWidget* ModalPresenter::presentedScreen(QWidget* host)
{
    if (!host)
        host = AlertView::defaultHost();
    if (!host)
        return nullptr;
    const QObjectList children = host->children();
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        auto* cover = dynamic_cast<ModalCover*>(*it);
        if (cover && cover->isVisible() && !cover->isDismissed() && cover->screen())
            return cover->screen();
    }
    return nullptr;
}

bool ModalPresenter::isPresented(const QWidget* screen)
{
    ModalCover* cover = coverOf(screen);
    return cover && cover->isVisible();
}

bool ModalPresenter::isTransitionRunning(QWidget* host)
{
    if (!host)
        host = AlertView::defaultHost();
    if (!host)
        return false;
    for (QWidget* widget : host->findChildren<QWidget*>(kTransitionName))
        if (auto* overlay = dynamic_cast<TransitionOverlay*>(widget); overlay && overlay->isVisible() && overlay->isRunning())
            return true;
    return false;
}

ModalPresenter::Transition ModalPresenter::transitionOf(const QWidget* screen)
{
    ModalCover* cover = coverOf(screen);
    return cover ? cover->transition() : Transition::None;
}

}
