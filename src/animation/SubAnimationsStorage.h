#pragma once

#include "animation/SubAnimation.h"

#include <QHash>
#include <QString>
#include <memory>

// The process's add-ons loaded so far, by "<animation>/<add-on>": each folder is read once and the
// same object is answered afterwards. Main thread.

namespace zolto {

class SubAnimationsStorage {
public:
    static SubAnimationsStorage& sharedSubAnimationsStorage();
    // Forgets every loaded add-on (tests; a changed Documents folder).
    static void resetShared();

    // Loaded on first request; null when either name is not a plain folder name.
    std::shared_ptr<SubAnimation> getSubAnimationForAnimation(const QString& animation, const QString& subAnimation);
    const QHash<QString, std::shared_ptr<SubAnimation>>& subAnimations() const { return m_subAnimations; }

private:
    QHash<QString, std::shared_ptr<SubAnimation>> m_subAnimations;
};

}
