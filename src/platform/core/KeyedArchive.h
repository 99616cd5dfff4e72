#pragma once

#include <QString>
#include <QVariantMap>
#include <optional>

// Keyed archives: the archived object's keyed values kept as a binary property list.

namespace platform {

class KeyedArchive {
public:
    static bool archiveToFile(const QVariantMap& values, const QString& path);
    // nullopt for a missing, truncated or foreign file.
    static std::optional<QVariantMap> unarchiveFromFile(const QString& path, QString* error = nullptr);
};

}
