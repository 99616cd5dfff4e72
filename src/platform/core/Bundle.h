#pragma once

#include <QString>
#include <QStringList>

// The app's read-only resources: the generated art and sounds plus the hand-written layouts,
// settings and pages. The folder is ZOLTO_BUNDLE when set, else "bundle" beside the executable.

namespace platform {

class Bundle {
public:
    static QString root();
    static void setRoot(const QString& root); // tests

    // Path of name.type (type may be empty) inside folder; empty when the file does not exist.
    static QString pathForResource(const QString& name, const QString& type, const QString& folder = {});
    // A path inside the bundle whether or not it exists.
    static QString path(const QString& relative);
    static bool exists(const QString& relative);
    // The files (not folders) of a folder, sorted by name; full paths. Empty when it is missing.
    static QStringList filesInFolder(const QString& relativeFolder, const QString& suffix = {});
};

}
