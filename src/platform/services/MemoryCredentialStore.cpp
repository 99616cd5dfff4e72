/*
 * Keeps secrets in a hash owned by the object, so nothing reaches disk; setValue() and remove()
 * always report success.
 */
#include "platform/services/MemoryCredentialStore.h"

namespace platform {

std::optional<QString> MemoryCredentialStore::value(const QString& key)
{
    auto it = m_values.constFind(key);
    if (it == m_values.constEnd())
        return std::nullopt;
    return *it;
}

bool MemoryCredentialStore::setValue(const QString& key, const QString& value)
{
    m_values.insert(key, value);
    return true;
}

bool MemoryCredentialStore::remove(const QString& key)
{
    // Removing a key that is not there also counts as success.
    m_values.remove(key);
    return true;
}

}
