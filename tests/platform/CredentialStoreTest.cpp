// Secrets stay in the keyring or in memory, never in a file.
#include "platform/services/CredentialStore.h"
#include "platform/services/KeychainCredentialStore.h"
#include "platform/services/MemoryCredentialStore.h"
#include "support/TempHome.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <gtest/gtest.h>

using namespace platform;

namespace {

// Runs one sequence against any store: a missing key reads as nullopt, a second setValue replaces
// the first, removing a key never stored still succeeds, and removing one key leaves the other. It
// ends with only "facebook-accessToken" stored.
void expectRoundTrip(CredentialStore& store)
{
    EXPECT_EQ(store.value("kpassword"), std::nullopt);
    EXPECT_TRUE(store.setValue("kpassword", "s3cret"));
    EXPECT_TRUE(store.setValue("facebook-accessToken", "token-1"));
    EXPECT_EQ(store.value("kpassword"), QString("s3cret"));
    EXPECT_TRUE(store.setValue("facebook-accessToken", "token-2"));
    EXPECT_EQ(store.value("facebook-accessToken"), QString("token-2"));
    EXPECT_TRUE(store.remove("kpassword"));
    EXPECT_EQ(store.value("kpassword"), std::nullopt);
    EXPECT_TRUE(store.remove("never-stored"));
    EXPECT_EQ(store.value("facebook-accessToken"), QString("token-2"));
}

// Walks every regular and hidden file under folder, subfolders included; files that cannot be
// opened are skipped rather than ending the search.
bool anyFileContains(const QString& folder, const QByteArray& needle)
{
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(needle))
            return true;
    }
    return false;
}

}

TEST(CredentialStore, MemoryStoreKeepsReplacesAndRemoves)
{
    MemoryCredentialStore store;
    expectRoundTrip(store);
    // expectRoundTrip leaves exactly one entry behind.
    EXPECT_EQ(store.count(), 1);
}

TEST(CredentialStore, WithoutAKeyringSecretsLiveInMemoryOnly)
{
    zolto::test::TempHome home;
    // No session bus: no keyring can answer.
    QByteArray bus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    // Points the session bus at a socket path in the temporary home that nothing listens on, so no
    // keyring can answer.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + home.filePath("no-bus").toUtf8());
    {
        // The service name carries the process id, so concurrent test processes use different
        // names.
        KeychainCredentialStore store("zolto-test-" + QString::number(QCoreApplication::applicationPid()));
        expectRoundTrip(store);
        EXPECT_FALSE(store.usesKeyring());
        // The fallback must not write the secret to any file under the home.
        EXPECT_FALSE(anyFileContains(home.path(), "token-2"));
    }
    // A new store (a new process) does not find what the last one kept.
    KeychainCredentialStore later("zolto-test-" + QString::number(QCoreApplication::applicationPid()));
    EXPECT_EQ(later.value("facebook-accessToken"), std::nullopt);
    // qgetenv gives a null array when the variable was unset, and then the variable is removed
    // rather than set to empty.
    if (bus.isNull())
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    else
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus);
}

TEST(CredentialStore, TheSharedStoreCanBeReplacedByTests)
{
    auto memory = std::make_unique<MemoryCredentialStore>();
    MemoryCredentialStore* raw = memory.get();
    // After the move, memory is empty; raw is the only handle the test keeps, and it does not own
    // the store.
    CredentialStore::setShared(std::move(memory));
    EXPECT_EQ(&CredentialStore::shared(), raw);
    CredentialStore::shared().setValue("kpassword", "x");
    EXPECT_EQ(raw->value("kpassword"), QString("x"));
    CredentialStore::setShared(nullptr);
}
