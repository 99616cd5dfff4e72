/*
 * Builds a throwaway bundle. The constructor moves the bundle root to a temporary folder and the
 * destructor restores the old root. The helpers create frames, sounds, layouts and other files
 * under that folder.
 */
#include "support/TempBundle.h"

#include "platform/core/Bundle.h"
#include "platform/core/Device.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QImage>

namespace zolto::test {

TempBundle::TempBundle()
    : m_previousRoot(platform::Bundle::root())
{
    platform::Bundle::setRoot(m_dir.path());
}

TempBundle::~TempBundle()
{
    platform::Bundle::setRoot(m_previousRoot);
}

QStringList TempBundle::addFolder(const QString& name, int frames, const QString& type)
{
    QStringList current;
    // The same frames go into all three animation folders. Only the list for the folder matching
    // the device's current one is returned, and it is empty when none matches.
    for (const char* top : { "AnimationsZoltoIpad/", "AnimationsZolto/", "AnimationsZoltoLow/" }) {
        QDir folder(m_dir.filePath(QString(top) + name));
        folder.mkpath(".");
        QStringList paths;
        for (int i = 0; i < frames; ++i) {
            QImage image(4, 6, QImage::Format_RGB32);
            // Hue steps of 37 degrees give neighbouring frames different colours; frame 2 has hue
            // 74.
            image.fill(QColor::fromHsv((i * 37) % 360, 200, 200));
            // Frame 7 of "walk" becomes walk_0007.jpg. The four-digit zero padding makes name
            // order match play order.
            QString path = folder.filePath(QString("%1_%2.%3").arg(name).arg(i, 4, 10, QChar('0')).arg(type));
            image.save(path);
            paths << path;
        }
        if (QString(top) == platform::Device::animationsFolder())
            current = paths;
    }
    return current;
}

QString TempBundle::addSound(const QString& name)
{
    QDir(m_dir.path()).mkpath("SoundsZolto");
    QString path = m_dir.filePath("SoundsZolto/" + name + ".wav");
    QFile file(path);
    // Opening for writing creates the empty file.
    file.open(QIODevice::WriteOnly);
    return path;
}

void TempBundle::writeLayout(const QString& name, const QByteArray& json)
{
    writeFile("layouts/" + name + ".json", json);
}

QString TempBundle::writeFile(const QString& relativePath, const QByteArray& contents)
{
    const QString path = m_dir.filePath(relativePath);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(contents);
    return path;
}

}
