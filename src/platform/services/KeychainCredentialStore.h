#pragma once

#include "platform/services/CredentialStore.h"
#include "platform/services/MemoryCredentialStore.h"

// Secrets in the desktop's keyring (Secret Service or KWallet through QtKeychain), under one service
// name. When the keyring cannot be reached, the store says so once in the log and keeps the values
// in memory for the process: nothing is ever written to a file in the clear. Each call waits for
// the keyring's answer. Main thread.

namespace platform {

class KeychainCredentialStore final : public CredentialStore {
public:
    static inline const QString kServiceName = QStringLiteral("zolto");

    explicit KeychainCredentialStore(const QString& service = kServiceName);

    std::optional<QString> value(const QString& key) override;
    bool setValue(const QString& key, const QString& value) override;
    bool remove(const QString& key) override;

    // false once the keyring failed; the values then live in memory.
    bool usesKeyring() const { return m_keyringAvailable; }

private:
    void keyringFailed(const QString& reason);

    QString m_service;
    bool m_keyringAvailable = true;
    MemoryCredentialStore m_memory;
};

}
