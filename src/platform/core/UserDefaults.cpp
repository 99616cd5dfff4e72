/*
 * Keeps user settings as a property-list map loaded at construction and written back whole after
 * each change, with registered defaults consulted only when a key is not stored. load() chooses
 * from the read status whether to adopt the file, start empty, move it aside, or leave it alone.
 * Leaving it alone sets m_keepFile, after which every write returns false without touching the
 * file. Every accessor and mutator takes m_mutex, and writeLocked expects the caller to hold it.
 */
#include "platform/core/UserDefaults.h"
#include "platform/core/BoundedFile.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/core/PropertyList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <memory>

namespace platform {

namespace {
std::mutex g_standardMutex;
std::unique_ptr<UserDefaults> g_standard;
}

UserDefaults& UserDefaults::standard()
{
    std::lock_guard lock(g_standardMutex);
    if (!g_standard)
        g_standard = std::make_unique<UserDefaults>(QDir(Paths::config()).filePath("UserDefaults.plist"));
    return *g_standard;
}

void UserDefaults::resetStandard()
{
    std::lock_guard lock(g_standardMutex);
    g_standard.reset();
}

UserDefaults::UserDefaults(QString path)
    : m_path(std::move(path))
{
    load();
}

void UserDefaults::load()
{
    QString error;
    BoundedFile::Status status = BoundedFile::Status::Missing;
    auto value = PropertyList::readFile(m_path, &error, &status);
    // A file that parses but whose root is not a dictionary falls through to the switch with
    // status Ok and is moved aside.
    if (value && value->typeId() == QMetaType::QVariantMap) {
        m_values = value->toMap();
        return;
    }
    switch (status) {
    // No file yet: start empty; the first write creates it.
    case BoundedFile::Status::Missing:
        return;
    case BoundedFile::Status::Unreadable:
    case BoundedFile::Status::NotRegularFile:
        // Not ours to replace: the user may fix the rights or the link and find every setting.
        m_keepFile = true;
        Log::error("settings file %s cannot be used (%s); settings are kept for this run only", qPrintable(m_path),
            qPrintable(error));
        return;
    // Both an oversized file and one that reads but does not parse or has no dictionary root are
    // moved aside.
    case BoundedFile::Status::TooLarge:
    case BoundedFile::Status::Ok:
        break;
    }
    // Keep the broken file for a person to look at; start from the defaults.
    QString aside = m_path + ".corrupt";
    // QFile::rename does not replace an existing target, so an older .corrupt copy is removed
    // first.
    QFile::remove(aside);
    QFile::rename(m_path, aside);
    Log::print("UserDefaults: unreadable %s (%s), moved to %s\n", qPrintable(m_path),
        qPrintable(error.isEmpty() ? QStringLiteral("root is not a dictionary") : error), qPrintable(aside));
}

bool UserDefaults::isWritable() const
{
    std::lock_guard lock(m_mutex);
    return !m_keepFile;
}

void UserDefaults::registerDefaults(const QVariantMap& defaults)
{
    std::lock_guard lock(m_mutex);
    // A later registration replaces an earlier one for the same key; stored values still win in
    // object().
    for (auto it = defaults.begin(); it != defaults.end(); ++it)
        m_defaults.insert(it.key(), it.value());
}

QVariant UserDefaults::object(const QString& key) const
{
    std::lock_guard lock(m_mutex);
    auto it = m_values.find(key);
    if (it != m_values.end())
        return it.value();
    return m_defaults.value(key);
}

bool UserDefaults::contains(const QString& key) const
{
    std::lock_guard lock(m_mutex);
    return m_values.contains(key) || m_defaults.contains(key);
}

bool UserDefaults::boolForKey(const QString& key) const
{
    QVariant v = object(key);
    // Text counts as true when it is "yes" or "true" in any case or a nonzero integer such as "2".
    if (v.typeId() == QMetaType::QString) {
        QString s = v.toString().toLower();
        return s == "yes" || s == "true" || s.toLongLong() != 0;
    }
    return v.toBool();
}

// A missing key gives an invalid QVariant, which converts to 0 or 0.0.
qint64 UserDefaults::integerForKey(const QString& key) const { return object(key).toLongLong(); }
double UserDefaults::doubleForKey(const QString& key) const { return object(key).toDouble(); }
QString UserDefaults::stringForKey(const QString& key) const
{
    QVariant v = object(key);
    return v.isValid() ? v.toString() : QString();
}

void UserDefaults::setObject(const QString& key, const QVariant& value)
{
    std::lock_guard lock(m_mutex);
    // Setting an invalid value deletes the stored key, so a registered default answers again.
    if (!value.isValid())
        m_values.remove(key);
    else
        m_values.insert(key, value);
    writeLocked();
}

void UserDefaults::removeObject(const QString& key)
{
    std::lock_guard lock(m_mutex);
    m_values.remove(key);
    writeLocked();
}

bool UserDefaults::synchronize()
{
    std::lock_guard lock(m_mutex);
    return writeLocked();
}

bool UserDefaults::writeLocked()
{
    if (m_keepFile)
        return false;
    // Creates the config folder on the first write.
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    bool ok = PropertyList::writeFile(m_path, m_values, PropertyListFormat::Xml);
    // Only the first of consecutive failures is logged; a successful write re-arms the report.
    if (!ok && !m_reportedFailure) {
        m_reportedFailure = true;
        Log::error("cannot save settings to %s", qPrintable(m_path));
    }
    if (ok)
        m_reportedFailure = false;
    return ok;
}

}
