#pragma once

#include <QString>

// The remembered YouTube account. The user name is archived in Documents/"kCredentialsFilename"
// (owner-only), the password lives in the secure credential store under "kpassword" and never in
// the file. Reading joins the two; a missing file or item reads as empty. Main thread.

namespace zolto {

class UserCredentials {
public:
    static inline const QString kFileName = QStringLiteral("kCredentialsFilename");
    static inline const QString kRootKey = QStringLiteral("kCredentialsKey");
    static inline const QString kUsernameKey = QStringLiteral("kusername");
    static inline const QString kPasswordKey = QStringLiteral("kpassword");

    const QString& username() const { return m_username; }
    const QString& password() const { return m_password; }
    void setUsername(const QString& username) { m_username = username; }
    void setPassword(const QString& password) { m_password = password; }

    static QString filePath();
    // The remembered account, or an empty one.
    static UserCredentials load();
    // Remembers this account; false when the file or the secret could not be kept.
    bool save() const;
    // Forgets the remembered account; nothing stored is not an error.
    static void forget();

private:
    QString m_username;
    QString m_password;
};

}
