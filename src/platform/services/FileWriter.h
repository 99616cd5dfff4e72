#pragma once

#include <QByteArray>
#include <QString>

// Writes the files a person asked for (a mail, a video in the album) whole or not at all: a new
// file beside its target, renamed into place once complete. A failure keeps the system's error
// number of the step that failed and the folder it concerns, so the person can be told why and
// where in words. Any thread; the fault device is set by tests while nothing is written.

namespace platform {

class FileWriter {
public:
    // A write that failed: the error number and the folder (or the file standing in a folder's
    // place) it concerns; reading means the file to copy could not be read.
    struct Failure {
        int error = 0;
        QString where;
        bool reading = false;
        explicit operator bool() const { return error != 0; }
    };

    // Creates the folder and those above it. On failure, where is the file standing in a folder's
    // place, or the deepest folder that could not take a new one.
    static Failure makeFolder(const QString& path);
    // The folder exists (made when missing) and a new file can be made in it.
    static Failure checkFolder(const QString& path);
    // Writes data into a new file beside path, then renames it over path.
    static Failure writeFile(const QString& path, const QByteArray& data);
    // Copies source into target, a new file (an existing one is a failure), synced to the disk; a
    // failed copy leaves no target behind.
    static Failure copyFile(const QString& source, const QString& target);

    // Why, for the person, from the error number (never the system's "Unknown error"): "the disk
    // that holds ~/Videos is full". what names the thing written, for a file too large: "the mail".
    static QString cause(const Failure& failure, const QString& what);

    // Tests: the bytes of every file written go to this device instead (the file is still made and
    // then removed), so "/dev/full" gives a real full disk; empty writes the files.
    static void setFaultDevice(const QString& device);
};

}
