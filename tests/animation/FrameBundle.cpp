/*
 * Builds a throwaway bundle on disk for animation tests. The constructor points platform::Bundle
 * at a temporary directory, the add methods write files under it, and the destructor puts the
 * saved root back.
 */
#include "FrameBundle.h"

#include "platform/core/Bundle.h"
#include "platform/core/Device.h"

#include <QDir>
#include <QFile>
#include <QImage>

namespace zolto::test {

FrameBundle::FrameBundle()
    : m_previousRoot(platform::Bundle::root())
{
    platform::Bundle::setRoot(m_dir.path());
}

FrameBundle::~FrameBundle()
{
    platform::Bundle::setRoot(m_previousRoot);
}

QStringList FrameBundle::addFolder(const QString& name, int frames, const QString& type)
{
    QStringList current;
    for (const char* top : { "AnimationsZoltoIpad/", "AnimationsZolto/", "AnimationsZoltoLow/" }) {
        QDir folder(m_dir.filePath(QString(top) + name));
        folder.mkpath(".");
        QStringList paths;
        for (int i = 0; i < frames; ++i) {
            QImage image(4, 6, QImage::Format_RGB32);
            // The hue steps 37 degrees per frame, so neighbouring frames have different pixels;
            // frame 10, for example, gets hue 370 mod 360 = 10.
            image.fill(QColor::fromHsv((i * 37) % 360, 200, 200));
            // Frame numbers are zero-padded to four digits so names sort in play order: frame 7 of
            // "drag" as jpg becomes drag_0007.jpg.
            QString path = folder.filePath(QString("%1_%2.%3").arg(name).arg(i, 4, 10, QChar('0')).arg(type));
            image.save(path);
            paths << path;
        }
        if (QString(top) == platform::Device::animationsFolder())
            current = paths;
    }
    return current;
}

QString FrameBundle::addSound(const QString& name)
{
    QDir(m_dir.path()).mkpath("SoundsZolto");
    QString path = m_dir.filePath("SoundsZolto/" + name + ".wav");
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    return path;
}

}
