#pragma once

// One product class (the free and paid variants of one app) within a grid group: remembers which
// variants are installed and decides which variant the grid shows. Main thread.

namespace zolto {

class VXAppsGridItem;

class VXAppsGridAppClass {
public:
    void setInstallStateForAppItem(const VXAppsGridItem& item);
    bool shouldShowAppInGrid(const VXAppsGridItem& item) const;

    bool paidAppInstalled() const { return m_paidAppInstalled; }
    bool freeAppInstalled() const { return m_freeAppInstalled; }
    bool thisAppClass() const { return m_thisAppClass; }

private:
    bool m_paidAppInstalled = false;
    bool m_freeAppInstalled = false;
    bool m_thisAppClass = false;
};

}
