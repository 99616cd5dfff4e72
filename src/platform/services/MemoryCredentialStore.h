#pragma once

#include "platform/services/CredentialStore.h"

#include <QHash>

// Secrets kept in memory for the life of the object: the store of tests, and the keyring store's
// place for them when the desktop has no keyring. Main thread.

namespace platform {

class MemoryCredentialStore final : public CredentialStore {
public:
    std::optional<QString> value(const QString& key) override;
    bool setValue(const QString& key, const QString& value) override;
    bool remove(const QString& key) override;

    int count() const { return int(m_values.size()); }

private:
    QHash<QString, QString> m_values;
};

}
