#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A small bundle made at test time: frame folders of tiny numbered images under the device's
// animations folder and empty sound files. Installs itself as the bundle root and puts the previous
// root back when it goes away.

namespace zolto::test {

class FrameBundle {
public:
    FrameBundle();
    ~FrameBundle();
    FrameBundle(const FrameBundle&) = delete;
    FrameBundle& operator=(const FrameBundle&) = delete;

    // Writes frames name_0000.type ... into the animations folder of the current device profile
    // (and of every other profile, so a test may switch) and answers their paths in play order.
    QStringList addFolder(const QString& name, int frames, const QString& type = "jpg");
    // An (empty) sound file SoundsZolto/name.wav; answers its path.
    QString addSound(const QString& name);
    QString root() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    QString m_previousRoot;
};

}
