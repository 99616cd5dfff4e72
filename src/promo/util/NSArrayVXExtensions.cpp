/*
 * Returns an element of a JSON array as text, but only when the index is valid and the element
 * holds text.
 */
#include "promo/util/NSArrayVXExtensions.h"

namespace zolto {

std::optional<QString> NSArrayVXExtensions::NSStringAtIndex(const QJsonArray& array, qsizetype index)
{
    if (index < 0 || index >= array.size() || !array.at(index).isString())
        return std::nullopt;
    return array.at(index).toString();
}

}
