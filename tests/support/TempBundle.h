#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A small bundle made at test time in a temporary folder: frame folders of tiny numbered images
// under the animations folders, empty sound files, layouts and any other file. Installs itself as
// the bundle root and puts the previous root back when it goes away.

namespace zolto::test {

class TempBundle {
public:
    TempBundle();
    ~TempBundle();
    TempBundle(const TempBundle&) = delete;
    TempBundle& operator=(const TempBundle&) = delete;

    // Writes frames name_0000.type ... into the animations folder of every device profile (so a
    // test may switch) and answers those of the current profile in play order.
    QStringList addFolder(const QString& name, int frames, const QString& type = "jpg");
    // An (empty) sound file SoundsZolto/name.wav; answers its path.
    QString addSound(const QString& name);
    // Writes a layout "layouts/<name>.json".
    void writeLayout(const QString& name, const QByteArray& json);
    // Writes a file at a path relative to the root, making its folders; answers the full path.
    QString writeFile(const QString& relativePath, const QByteArray& contents);
    QString root() const { return m_dir.path(); }
    QString filePath(const QString& relativePath) const { return m_dir.filePath(relativePath); }

private:
    QTemporaryDir m_dir;
    QString m_previousRoot;
};

// The animation tests' name for it.
using FrameBundle = TempBundle;

}
