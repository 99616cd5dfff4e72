#pragma once

#include <QObject>
#include <QPointer>
#include <functional>

class QAbstractButton;

// The control events of a button as the parrot's controls use them: touch down, touch up inside,
// touch up outside, drag exit (the press leaves the button) and touch cancel (the press ends
// without a release: the mouse grab is taken away, the touch is cancelled, the button hides or is
// disabled). Qt's button signals have no drag exit and no cancel, so the raw events of the button
// are watched. The button keeps handling its events as usual. Main thread.

namespace zolto {

class ButtonControlEvents final : public QObject {
    Q_OBJECT
public:
    // Watches button; lives as the button's child.
    explicit ButtonControlEvents(QAbstractButton* button);

    std::function<void()> onTouchDown;
    std::function<void()> onTouchUpInside;
    std::function<void()> onTouchUpOutside;
    std::function<void()> onDragExit;
    std::function<void()> onTouchCancel;
    // Drops every callback (their target is going away); the watcher itself goes with the button.
    void clearCallbacks();

    bool isTracking() const { return m_tracking; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void cancelTracking();
    static void fire(const std::function<void()>& fn)
    {
        if (fn)
            fn();
    }

    QPointer<QAbstractButton> m_button;
    bool m_tracking = false;
    bool m_inside = false;
};

}
