/*
 * Keeps one screen per slot over the scene's root view. present first empties the slot, then
 * either hands the screen to the modal presenter or reparents, places and raises it on the root,
 * and records it under its kind. dismiss drops the entry before releasing the widget. forget only
 * drops the entry, for a screen whose owner already let it go, which isLetGo detects.
 */
#include "scene/SceneScreenHost.h"

#include "platform/core/Device.h"
#include "platform/ui/ModalPresenter.h"

namespace zolto {

SceneScreenHost::SceneScreenHost(QWidget* root)
    : m_root(root)
{
}

SceneScreenHost::~SceneScreenHost() = default; // the screens are the root view's children

QWidget* SceneScreenHost::present(SceneScreen kind, QWidget* screen, Presentation how)
{
    // Presenting into an occupied slot always releases the old screen first, even when the new
    // screen is null, so present(kind, nullptr) just empties the slot and returns null.
    dismiss(kind);
    if (!screen)
        return nullptr;
    if (how == Presentation::Modal && m_root) {
        platform::ModalPresenter::present(screen, m_root);
    } else {
        if (m_root && screen->parentWidget() != m_root)
            screen->setParent(m_root);
        place(screen);
        screen->show();
        screen->raise();
    }
    m_screens[kind] = screen;
    return screen;
}

void SceneScreenHost::dismiss(SceneScreen kind)
{
    auto it = m_screens.find(kind);
    if (it == m_screens.end())
        return;
    // The guarded copy is taken before erasing; if the widget was already destroyed it reads as
    // null, and release then does nothing.
    QPointer<QWidget> screen = it->second;
    m_screens.erase(it);
    release(screen.data());
}

QWidget* SceneScreenHost::screen(SceneScreen kind) const
{
    auto it = m_screens.find(kind);
    return it == m_screens.end() ? nullptr : it->second.data();
}

bool SceneScreenHost::isLetGo(SceneScreen kind) const
{
    QWidget* shown = screen(kind);
    if (!shown)
        return false;
    if (shown->isHidden())
        return true;
    // A modal screen is let go with its cover.
    QWidget* parent = shown->parentWidget();
    // A screen parented directly to the root is judged only by its own hidden state above.
    return parent && parent != m_root && parent->isHidden();
}

void SceneScreenHost::forget(SceneScreen kind)
{
    m_screens.erase(kind);
}

void SceneScreenHost::place(QWidget* screen) const
{
    if (!screen || !m_root)
        return;
    // Example: a 400x300 screen on a 1024x768 root moves to (312, 234); a screen larger than the
    // root gets a negative offset.
    if (platform::Device::isTablet())
        screen->move((m_root->width() - screen->width()) / 2, (m_root->height() - screen->height()) / 2);
    else
        screen->move(0, 0);
}

void SceneScreenHost::release(QWidget* screen)
{
    if (!screen)
        return;
    if (platform::ModalPresenter::isPresented(screen)) {
        platform::ModalPresenter::dismiss(screen); // the cover goes, and the screen with it
        return;
    }
    screen->hide();
    screen->deleteLater();
}

}
