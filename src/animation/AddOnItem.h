#pragma once

#include <QString>

// One accessory drawn over a character animation: its id (the name of its folder under an
// animation's add-on folder), its own stacking number, and the stacking number of the frame being
// drawn, which the coordinate tables may set per frame. Plain value; main thread.

namespace zolto {

class AddOnItem {
public:
    AddOnItem() = default;
    AddOnItem(const QString& addOnId, int zIndex)
        : m_addOnId(addOnId)
        , m_zIndex(zIndex)
    {
    }

    const QString& addOnId() const { return m_addOnId; }
    void setAddOnId(const QString& id) { m_addOnId = id; }
    int zIndex() const { return m_zIndex; }
    void setZIndex(int z) { m_zIndex = z; }
    int frameZIndex() const { return m_frameZIndex; }
    void setFrameZIndex(int z) { m_frameZIndex = z; }
    // The per-frame number when the frame sets one, else the add-on's own.
    int effectiveZIndex() const { return m_frameZIndex != 0 ? m_frameZIndex : m_zIndex; }

private:
    QString m_addOnId;
    int m_zIndex = 0;
    int m_frameZIndex = 0;
};

}
