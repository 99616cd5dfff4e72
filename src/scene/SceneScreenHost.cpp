#include "scene/SceneScreenHost.h"

#include "platform/core/Device.h"

namespace zolto {

SceneScreenHost::SceneScreenHost(QWidget* root)
    : m_root(root)
{
}

SceneScreenHost::~SceneScreenHost() = default; // the screens are the root view's children

QWidget* SceneScreenHost::present(SceneScreen kind, QWidget* screen)
{
    dismiss(kind);
    if (!screen)
        return nullptr;
    if (m_root && screen->parentWidget() != m_root)
        screen->setParent(m_root);
    place(screen);
    screen->show();
    screen->raise();
    m_screens[kind] = screen;
    return screen;
}

void SceneScreenHost::dismiss(SceneScreen kind)
{
    auto it = m_screens.find(kind);
    if (it == m_screens.end())
        return;
    QPointer<QWidget> screen = it->second;
    m_screens.erase(it);
    release(screen.data());
}

QWidget* SceneScreenHost::screen(SceneScreen kind) const
{
    auto it = m_screens.find(kind);
    return it == m_screens.end() ? nullptr : it->second.data();
}

void SceneScreenHost::forget(SceneScreen kind)
{
    m_screens.erase(kind);
}

void SceneScreenHost::place(QWidget* screen) const
{
    if (!screen || !m_root)
        return;
    if (platform::Device::isTablet())
        screen->move((m_root->width() - screen->width()) / 2, (m_root->height() - screen->height()) / 2);
    else
        screen->move(0, 0);
}

void SceneScreenHost::release(QWidget* screen)
{
    if (!screen)
        return;
    screen->hide();
    screen->deleteLater();
}

}
