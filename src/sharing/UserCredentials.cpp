#include "sharing/UserCredentials.h"

#include "platform/core/KeyedArchive.h"
#include "platform/core/Paths.h"
#include "platform/services/CredentialStore.h"

#include <QFile>

namespace zolto {

QString UserCredentials::filePath()
{
    return platform::Paths::documentsPath(kFileName);
}

UserCredentials UserCredentials::load()
{
    UserCredentials credentials;
    if (std::optional<QVariantMap> archive = platform::KeyedArchive::unarchiveFromFile(filePath()))
        credentials.m_username = archive->value(kRootKey).toMap().value(kUsernameKey).toString();
    credentials.m_password = platform::CredentialStore::shared().value(kPasswordKey).value_or(QString());
    return credentials;
}

bool UserCredentials::save() const
{
    const QVariantMap record { { kUsernameKey, m_username } };
    bool ok = platform::KeyedArchive::archiveToFile({ { kRootKey, record } }, filePath());
    // The user name is personal: only the owner may read the file.
    ok = QFile::setPermissions(filePath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner) && ok;
    if (m_password.isEmpty())
        ok = platform::CredentialStore::shared().remove(kPasswordKey) && ok;
    else
        ok = platform::CredentialStore::shared().setValue(kPasswordKey, m_password) && ok;
    return ok;
}

void UserCredentials::forget()
{
    QFile::remove(filePath());
    platform::CredentialStore::shared().remove(kPasswordKey);
}

}
