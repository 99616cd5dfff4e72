#pragma once

#include "platform/core/BoundedFile.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <optional>

// Property lists in XML or binary form, as QVariant trees: QVariantMap (dict), QVariantList
// (array), QString, bool, qint64/int (integer), double (real), QByteArray (data), QDateTime (date).
// Reading a broken file gives nullopt and a last-error text, never a crash. So does a list nested
// deeper than kMaximumDepth or one that unfolds into more than kMaximumNodes values (a binary list
// may share a container between several parents): both are measured before it is parsed.

namespace platform {

enum class PropertyListFormat { Xml, Binary };

class PropertyList {
public:
    // Levels of values, the top one included: far above any list this app writes.
    static constexpr int kMaximumDepth = 512;
    // Values a list may unfold into: far above any list this app keeps (the largest, the gallery's
    // liked list, holds some ten values per video), and few enough to read in milliseconds.
    static constexpr quint64 kMaximumNodes = quint64(1) << 16;

    static std::optional<QVariant> fromData(const QByteArray& data, QString* error = nullptr);
    static QByteArray toData(const QVariant& value, PropertyListFormat format = PropertyListFormat::Xml);

    // Only a regular file within the cap is read (see BoundedFile); status, when given, says why
    // nothing was read.
    static std::optional<QVariant> readFile(const QString& path, QString* error = nullptr,
        BoundedFile::Status* status = nullptr, qint64 maximumSize = BoundedFile::kDefaultMaximumSize);
    // Written to a temporary file and renamed, so a crash never leaves half a file.
    static bool writeFile(const QString& path, const QVariant& value, PropertyListFormat format = PropertyListFormat::Xml);
};

}
