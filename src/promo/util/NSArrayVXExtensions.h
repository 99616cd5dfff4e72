#pragma once

#include <QJsonArray>
#include <QString>
#include <optional>

// Type-checked element access on a parsed JSON array. Class-level; pure.

namespace zolto {

class NSArrayVXExtensions {
public:
    NSArrayVXExtensions() = delete;

    // The element when the index is inside the array and the element is a text, else nothing.
    static std::optional<QString> NSStringAtIndex(const QJsonArray& array, qsizetype index);
};

}
