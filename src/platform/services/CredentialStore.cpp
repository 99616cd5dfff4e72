/*
 * Holds the process-wide store in a function-local pointer: shared() creates the keyring store
 * when there is none, and setShared() replaces it, destroying the previous one.
 */
#include "platform/services/CredentialStore.h"

#include "platform/services/KeychainCredentialStore.h"

namespace platform {

namespace {

std::unique_ptr<CredentialStore>& sharedStore()
{
    static std::unique_ptr<CredentialStore> store;
    return store;
}

}

CredentialStore& CredentialStore::shared()
{
    auto& store = sharedStore();
    if (!store)
        store = std::make_unique<KeychainCredentialStore>();
    return *store;
}

void CredentialStore::setShared(std::unique_ptr<CredentialStore> store)
{
    sharedStore() = std::move(store);
}

}
