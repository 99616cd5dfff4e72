/*
 * Keeps secrets in the desktop keyring through QtKeychain jobs, each run to its end before the
 * call returns; after the first keyring error every later call goes to the in-memory store
 * instead. A read that finds no entry gives no value and does not look in memory. Removal clears
 * the memory copy first, so a key set during a fallback does not outlive it.
 */
#include "platform/services/KeychainCredentialStore.h"

#include "platform/core/Log.h"

#include <QEventLoop>
#include <qt6keychain/keychain.h>

namespace platform {

namespace {

// Runs a keyring job to its end. The job answers through the event loop.
void runJob(QKeychain::Job& job)
{
    // The job lives on the caller's stack, so the library must not delete it once it finishes.
    job.setAutoDelete(false);
    // Never the library's plain-text fallback file.
    job.setInsecureFallback(false);
    QEventLoop loop;
    bool finished = false;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    job.start();
    // A job that finishes inside start() has already set finished; entering the loop then would
    // wait for a finish that has already come.
    if (!finished)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
}

}

KeychainCredentialStore::KeychainCredentialStore(const QString& service)
    : m_service(service)
{
}

void KeychainCredentialStore::keyringFailed(const QString& reason)
{
    // Logged only on the first failure, since every later call skips the keyring.
    if (m_keyringAvailable)
        Log::print("no keyring (%s): secrets are kept for this session only\n", qPrintable(reason));
    m_keyringAvailable = false;
}

std::optional<QString> KeychainCredentialStore::value(const QString& key)
{
    if (!m_keyringAvailable)
        return m_memory.value(key);
    QKeychain::ReadPasswordJob job(m_service);
    job.setKey(key);
    runJob(job);
    if (job.error() == QKeychain::NoError)
        return job.textData();
    if (job.error() == QKeychain::EntryNotFound)
        return std::nullopt;
    keyringFailed(job.errorString());
    return m_memory.value(key);
}

bool KeychainCredentialStore::setValue(const QString& key, const QString& value)
{
    if (m_keyringAvailable) {
        QKeychain::WritePasswordJob job(m_service);
        job.setKey(key);
        job.setTextData(value);
        runJob(job);
        if (job.error() == QKeychain::NoError)
            return true;
        keyringFailed(job.errorString());
    }
    return m_memory.setValue(key, value);
}

bool KeychainCredentialStore::remove(const QString& key)
{
    m_memory.remove(key);
    if (!m_keyringAvailable)
        return true;
    QKeychain::DeletePasswordJob job(m_service);
    job.setKey(key);
    runJob(job);
    // A missing entry already counts as removed.
    if (job.error() == QKeychain::NoError || job.error() == QKeychain::EntryNotFound)
        return true;
    keyringFailed(job.errorString());
    return true;
}

}
