/*
 * Stores a map as a binary property list and reads one back, accepting only a dictionary as the
 * root.
 */
#include "platform/core/KeyedArchive.h"
#include "platform/core/PropertyList.h"

namespace platform {

bool KeyedArchive::archiveToFile(const QVariantMap& values, const QString& path)
{
    return PropertyList::writeFile(path, values, PropertyListFormat::Binary);
}

std::optional<QVariantMap> KeyedArchive::unarchiveFromFile(const QString& path, QString* error)
{
    auto value = PropertyList::readFile(path, error);
    if (!value)
        return std::nullopt;
    // A readable list whose root is an array or a scalar is refused with its own error text.
    if (value->typeId() != QMetaType::QVariantMap) {
        if (error)
            *error = "archive root is not a dictionary";
        return std::nullopt;
    }
    return value->toMap();
}

}
