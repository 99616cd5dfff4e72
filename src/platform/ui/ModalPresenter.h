#pragma once

#include <QSize>
#include <QWidget>

// Presents a screen modally over the app's view: on a phone the screen fills the view; on a tablet
// it is a 540x620 sheet centred over a dimmed cover (the form sheet). The cover takes every touch
// outside the sheet, so the scene below gets none. The presentation owns the screen until it is
// dismissed; dismissing hides it at once and deletes it once the current event is over, so a
// screen may dismiss itself from its own button. Main thread.

namespace platform {

class ModalPresenter {
public:
    enum class Style { Automatic, FullScreen, FormSheet };

    static QSize formSheetSize() { return { 540, 620 }; }

    // Automatic: a form sheet on a tablet, full screen otherwise. Without a host the default host is
    // used (the alert host, the app's root view).
    static void present(QWidget* screen, QWidget* host = nullptr, Style style = Style::Automatic);
    // Nothing happens for a screen that is not presented.
    static void dismiss(QWidget* screen);
    // The screen presented last over the host that is still up, or null.
    static QWidget* presentedScreen(QWidget* host = nullptr);
    static bool isPresented(const QWidget* screen);
};

}
