#include "sharing/UserCredentials.h"

#include "platform/core/BoundedFile.h"
#include "platform/core/KeyedArchive.h"
#include "platform/core/Paths.h"
#include "platform/core/PropertyList.h"
#include "platform/services/CredentialStore.h"

#include <QFile>
#include <cerrno>
#include <cstdlib>
#include <limits>
#include <unistd.h>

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

namespace {

// The user name is personal: the file is the owner's alone from the moment it exists. It is
// written to a temporary file that is created owner-only (whatever the umask) and then renamed
// over the old one, so neither a reader nor a crash ever meets a readable or half-written file.
bool writePrivateFile(const QString& path, const QByteArray& data)
{
    // Only a plain file (or none) is replaced; rename() replaces a link itself, never its target.
    const platform::BoundedFile::Status there = platform::BoundedFile::check(path, std::numeric_limits<qint64>::max());
    if (there != platform::BoundedFile::Status::Ok && there != platform::BoundedFile::Status::Missing)
        return false;
    const QByteArray target = QFile::encodeName(path);
    QByteArray temp = target + ".XXXXXX";
    const int fd = ::mkstemp(temp.data()); // mode 0600
    if (fd < 0)
        return false;
    bool ok = true;
    for (qsizetype done = 0; ok && done < data.size();) {
        const ssize_t n = ::write(fd, data.constData() + done, size_t(data.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        done += n > 0 ? n : 0;
    }
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temp.constData(), target.constData()) == 0;
    if (!ok)
        ::unlink(temp.constData());
    return ok;
}

}

bool UserCredentials::save() const
{
    const QVariantMap record { { kUsernameKey, m_username } };
    const QVariantMap archive { { kRootKey, record } };
    bool ok = writePrivateFile(filePath(), platform::PropertyList::toData(archive, platform::PropertyListFormat::Binary));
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
