#include "platform/ui/ModalPresenter.h"

#include "platform/core/Device.h"
#include "platform/ui/AlertView.h"

#include <QEvent>
#include <QPainter>
#include <QPointer>

namespace platform {

namespace {

const char* const kCoverName = "ModalCover";

// Fills the host, follows its size, dims it for a sheet and swallows touches outside the screen.
class ModalCover final : public QWidget {
public:
    ModalCover(QWidget* host, QWidget* screen, bool sheet)
        : QWidget(host)
        , m_screen(screen)
        , m_sheet(sheet)
    {
        setObjectName(kCoverName);
        setAttribute(Qt::WA_NoSystemBackground);
        host->installEventFilter(this);
        screen->setParent(this);
        setGeometry(host->rect());
        place();
    }

    QWidget* screen() const { return m_screen; }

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
            QPainter(this).fillRect(rect(), QColor(0, 0, 0, 140));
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
};

ModalCover* coverOf(const QWidget* screen)
{
    if (!screen)
        return nullptr;
    auto* cover = dynamic_cast<ModalCover*>(screen->parentWidget());
    return cover && cover->screen() == screen ? cover : nullptr;
}

}

void ModalPresenter::present(QWidget* screen, QWidget* host, Style style)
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
    auto* cover = new ModalCover(host, screen, style == Style::FormSheet);
    cover->show();
    cover->raise();
    screen->show();
}

void ModalPresenter::dismiss(QWidget* screen)
{
    if (ModalCover* cover = coverOf(screen)) {
        cover->hide();
        cover->deleteLater();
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
        if (cover && cover->isVisible() && cover->screen())
            return cover->screen();
    }
    return nullptr;
}

bool ModalPresenter::isPresented(const QWidget* screen)
{
    ModalCover* cover = coverOf(screen);
    return cover && cover->isVisible();
}

}
