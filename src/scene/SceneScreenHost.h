#pragma once

#include <QPointer>
#include <QWidget>
#include <map>

// Where every screen the scene opens over itself lives: one slot per kind of screen, each holding
// at most one screen. A screen is either laid on top of the scene's root view (centred on a tablet,
// at the origin on a phone) or presented modally over it: full screen on a phone, a sheet over the
// dimmed scene on a tablet, with a cover that keeps every touch from the scene below. Dismissing
// hides it at once and deletes it once the current event is over, so a screen may be dismissed
// from its own button. Main thread only.

namespace zolto {

enum class SceneScreen { ShareMenu, SharingScreen, NewsSplash, About, AppsGrid, Gallery, Newsletter };

class SceneScreenHost {
public:
    explicit SceneScreenHost(QWidget* root);
    ~SceneScreenHost();
    SceneScreenHost(const SceneScreenHost&) = delete;
    SceneScreenHost& operator=(const SceneScreenHost&) = delete;

    enum class Presentation { OnTop, Modal };

    // Shows screen in the slot of kind, replacing (and dismissing) the one there. Laid on top, the
    // root view becomes its parent; presented modally, the modal cover does. Returns the screen.
    QWidget* present(SceneScreen kind, QWidget* screen, Presentation how = Presentation::OnTop);
    // Hides and releases the screen of kind; nothing when the slot is empty.
    void dismiss(SceneScreen kind);
    // The screen of kind, or null.
    QWidget* screen(SceneScreen kind) const;
    template<typename T> T* screenAs(SceneScreen kind) const { return dynamic_cast<T*>(screen(kind)); }
    bool isShowing(SceneScreen kind) const { return screen(kind) != nullptr; }
    // Whether the screen of kind has been let go by its owner (hidden, or its modal cover is).
    bool isLetGo(SceneScreen kind) const;
    // Forgets the screen of kind without touching it (its owner already let it go).
    void forget(SceneScreen kind);

    // Centres a screen of its own size on the root view on a tablet; a phone shows it at the origin.
    void place(QWidget* screen) const;

private:
    static void release(QWidget* screen);

    QPointer<QWidget> m_root;
    std::map<SceneScreen, QPointer<QWidget>> m_screens;
};

}
