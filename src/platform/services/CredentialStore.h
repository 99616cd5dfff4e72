#pragma once

#include <QString>
#include <memory>
#include <optional>

// The secure store for secrets (a remembered password, an access token), by key. The shared store
// keeps them in the desktop's keyring; where there is none they live in memory for the process
// only. Never a plain file or a user default, and values are never logged. Main thread.

namespace platform {

class CredentialStore {
public:
    virtual ~CredentialStore() = default;

    // nullopt when nothing is stored under the key.
    virtual std::optional<QString> value(const QString& key) = 0;
    // false when the value could not be kept at all.
    virtual bool setValue(const QString& key, const QString& value) = 0;
    // true also when nothing was stored.
    virtual bool remove(const QString& key) = 0;

    // The keyring-backed store, created on first use.
    static CredentialStore& shared();
    // Tests install an in-memory store; nullptr goes back to the keyring.
    static void setShared(std::unique_ptr<CredentialStore> store);
};

}
