#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <mutex>

// The user's settings: a property-list file in the config folder, plus registered defaults that are
// answered but never stored. A set is written through at once. A corrupt or oversized file is moved
// aside with a ".corrupt" suffix and the app starts from the defaults. A file that is there but
// cannot be read (permission denied) or is no regular file (a pipe, a device) is left alone: the
// settings then live in memory for this run and are never written over it. A failed write is
// reported once. Thread-safe.

namespace platform {

class UserDefaults {
public:
    static UserDefaults& standard();
    // Drops the shared instance so the next standard() reads the file again (tests).
    static void resetStandard();

    explicit UserDefaults(QString path);

    void registerDefaults(const QVariantMap& defaults);

    QVariant object(const QString& key) const;
    bool contains(const QString& key) const;
    bool boolForKey(const QString& key) const;
    qint64 integerForKey(const QString& key) const;
    double doubleForKey(const QString& key) const;
    QString stringForKey(const QString& key) const;

    void setObject(const QString& key, const QVariant& value);
    void setBool(const QString& key, bool value) { setObject(key, value); }
    void setInteger(const QString& key, qint64 value) { setObject(key, value); }
    void setDouble(const QString& key, double value) { setObject(key, value); }
    void setString(const QString& key, const QString& value) { setObject(key, value); }
    void removeObject(const QString& key);

    bool synchronize();
    QString path() const { return m_path; }
    // False when the file found at start must not be written over.
    bool isWritable() const;

private:
    void load();
    bool writeLocked();

    QString m_path;
    mutable std::mutex m_mutex; // guards m_values and m_defaults
    QVariantMap m_values;
    QVariantMap m_defaults;
    bool m_keepFile = false;       // guarded by m_mutex: the file at start is left as it is
    bool m_reportedFailure = false; // guarded by m_mutex
};

}
