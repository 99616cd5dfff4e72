// The remembered YouTube account: the user name's file is the owner's alone from the moment it
// exists (never made private after the fact), the password never goes into it, and saving again
// replaces it whole.
#include "platform/services/CredentialStore.h"
#include "platform/services/MemoryCredentialStore.h"
#include "sharing/UserCredentials.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <cerrno>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace zolto;

namespace {

// Watches a folder for files whose mode changes after they were created: inotify queues the
// events, so they can be read once the write is over.
class ModeChangeWatch {
public:
    explicit ModeChangeWatch(const QString& folder)
        : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        if (m_fd >= 0)
            m_watch = inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), IN_ATTRIB | IN_CREATE | IN_MOVED_TO);
    }
    ~ModeChangeWatch()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool ok() const { return m_fd >= 0 && m_watch >= 0; }

    // Names of files whose attributes changed since the watch began.
    QStringList changedAttributes()
    {
        QStringList names;
        alignas(inotify_event) char buffer[8192];
        for (;;) {
            const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            if (n <= 0)
                break;
            for (char* p = buffer; p < buffer + n;) {
                auto* event = reinterpret_cast<inotify_event*>(p);
                if ((event->mask & IN_ATTRIB) && event->len > 0)
                    names << QString::fromLocal8Bit(event->name);
                p += sizeof(inotify_event) + event->len;
            }
        }
        return names;
    }

private:
    int m_fd;
    int m_watch = -1;
};

class Umask {
public:
    explicit Umask(mode_t mask)
        : m_old(::umask(mask))
    {
    }
    ~Umask() { ::umask(m_old); }

private:
    mode_t m_old;
};

}

TEST(UserCredentials, TheFileIsTheOwnersAloneFromItsCreationWhateverTheUmask)
{
    zolto::test::TempHome home;
    platform::CredentialStore::setShared(std::make_unique<platform::MemoryCredentialStore>());
    QDir().mkpath(QFileInfo(UserCredentials::filePath()).path());
    // A umask that takes nothing away: a file not created private would be open to everyone.
    Umask open(0);
    for (const char* name : { "parrot@example.org", "someone.else@example.org" }) { // a new file, then one replaced
        SCOPED_TRACE(name);
        ModeChangeWatch watch(QFileInfo(UserCredentials::filePath()).path());
        ASSERT_TRUE(watch.ok()) << "inotify: " << errno;
        UserCredentials account;
        account.setUsername(name);
        account.setPassword("secret");
        ASSERT_TRUE(account.save());

        struct stat info {};
        ASSERT_EQ(::lstat(QFile::encodeName(UserCredentials::filePath()).constData(), &info), 0);
        EXPECT_TRUE(S_ISREG(info.st_mode));
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        // Its mode now is the mode it was made with: nothing was made private afterwards.
        const QStringList changed = watch.changedAttributes();
        EXPECT_TRUE(changed.isEmpty()) << "made private afterwards: " << changed.join(", ").toStdString();

        EXPECT_EQ(UserCredentials::load().username(), name);
        QFile file(UserCredentials::filePath());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_FALSE(file.readAll().contains("secret"));
        // Nothing is left beside it.
        EXPECT_EQ(QDir(QFileInfo(UserCredentials::filePath()).path()).entryList({ UserCredentials::kFileName + "*" }, QDir::Files),
            QStringList { UserCredentials::kFileName });
    }
    platform::CredentialStore::setShared(nullptr);
}
