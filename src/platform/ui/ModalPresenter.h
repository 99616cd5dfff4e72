#pragma once

#include <QSize>
#include <QWidget>

// Presents a screen modally over the app's view: on a phone the screen fills the view; on a tablet
// it is a 540x620 sheet centred over a dimmed cover (the form sheet). The cover takes every touch
// outside the sheet, so the scene below gets none. The presentation owns the screen until it is
// dismissed; dismissing hides it at once and deletes it once the current event is over, so a
// screen may dismiss itself from its own button.
//
// A presentation may come in with a transition (sliding up, cross-dissolving or flipping) and an
// animated dismissal goes out the same way. A transition is only drawn: a picture over the host
// that lets every touch through to the screens below, which stand where they end from the first
// moment. So a tap during a transition reaches what will be there, and a screen being presented
// already counts as presented. Main thread.

namespace platform {

class ModalPresenter {
public:
    enum class Style { Automatic, FullScreen, FormSheet };
    enum class Transition { None, CoverVertical, CrossDissolve, FlipHorizontal };

    static constexpr double kCoverVerticalDuration = 0.35;
    static constexpr double kCrossDissolveDuration = 0.3;
    static constexpr double kFlipDuration = 0.5;

    static QSize formSheetSize() { return { 540, 620 }; }

    // Automatic: a form sheet on a tablet, full screen otherwise. Without a host the default host is
    // used (the alert host, the app's root view).
    static void present(QWidget* screen, QWidget* host = nullptr, Style style = Style::Automatic,
        Transition transition = Transition::None);
    // Nothing happens for a screen that is not presented. Animated: the screen leaves the way it
    // came (at once when it came without a transition).
    static void dismiss(QWidget* screen, bool animated = false);
    // The screen presented last over the host that is still up, or null.
    static QWidget* presentedScreen(QWidget* host = nullptr);
    static bool isPresented(const QWidget* screen);
    // Whether a transition is being drawn over the host (the default host when null) or over a
    // screen inside it.
    static bool isTransitionRunning(QWidget* host = nullptr);
    // How the presented screen came in (None when it is not presented).
    static Transition transitionOf(const QWidget* screen);
};

}
