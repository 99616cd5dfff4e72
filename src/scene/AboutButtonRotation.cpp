/*
 * Builds a list of pictures for the about button once, then steps through it with a single pending
 * timer. Each step shows the next entry with a flip and schedules the following step until the
 * list ends. Pictures reach the button only through the showImage callback, and pausing stops new
 * steps from being scheduled. After the first run the index stays past zero, so later calls only
 * put back the resting picture.
 */
#include "scene/AboutButtonRotation.h"

#include "platform/core/Device.h"
#include "platform/ui/Button.h"
#include "platform/ui/LayoutLoader.h"

#include <QImage>

namespace zolto {

void AboutButtonRotation::showOnButton(platform::Button& button, const QString& image, bool flip)
{
    const QImage picture(platform::LayoutLoader::imagePath(image));
    if (flip)
        button.flipToBackgroundImage(picture, kFlipDuration, true);
    else
        button.setBackgroundImage(picture);
}

QString AboutButtonRotation::restingImage()
{
    return platform::Device::isTablet() ? QStringLiteral("Info2Ipad.png") : QStringLiteral("Info2.png");
}

QString AboutButtonRotation::facebookImage()
{
    return platform::Device::isTablet() ? QStringLiteral("facebookT25Ipad.png") : QStringLiteral("facebookT25.png");
}

QString AboutButtonRotation::twitterImage()
{
    return platform::Device::isTablet() ? QStringLiteral("twitterT25Ipad.png") : QStringLiteral("twitterT25.png");
}

void AboutButtonRotation::show(const QString& image, bool flip)
{
    if (showImage)
        showImage(image, flip);
}

void AboutButtonRotation::scheduleAboutButtonImageRotation(const QString& facebookLink, const QString& twitterLink)
{
    show(restingImage(), false);
    if (m_aboutImagesArrayIndex != 0 || paused())
        return;
    // A link of "0" counts as absent. With both links the list is R F R T R F R T R (nine
    // entries); with only Facebook it is R F R F R.
    const bool facebook = facebookLink != QStringLiteral("0");
    const bool twitter = twitterLink != QStringLiteral("0");
    m_aboutImagesArray = { restingImage() };
    for (int round = 0; round < 2; ++round) {
        if (facebook)
            m_aboutImagesArray << facebookImage() << restingImage();
        if (twitter)
            m_aboutImagesArray << twitterImage() << restingImage();
    }
    // With neither link, the list holds only the resting picture and the index stays 0, so a later
    // call builds the list again.
    if (!facebook && !twitter)
        return;
    show(m_aboutImagesArray.first(), false);
    m_aboutImagesArrayIndex = 1;
    scheduleAboutButtonSwitch();
}

void AboutButtonRotation::scheduleAboutButtonSwitch()
{
    if (paused())
        return;
    if (m_pendingSwitch)
        platform::RunLoop::main().cancel(m_pendingSwitch);
    // The delay is how long the picture already showing stays. Before index 1 the resting picture
    // waits 10.5 s; before index 2 the social picture shown at index 1 waits 1.5 s.
    const double delay = m_aboutImagesArrayIndex % 2 ? kRestingTime : kSocialTime;
    m_pendingSwitch = callLater(delay, [this] {
        m_pendingSwitch = 0;
        changeAboutButtonImage();
    });
}

void AboutButtonRotation::changeAboutButtonImage()
{
    if (m_aboutImagesArrayIndex >= m_aboutImagesArray.size())
        return;
    show(m_aboutImagesArray.at(m_aboutImagesArrayIndex), true);
    ++m_aboutImagesArrayIndex;
    if (m_aboutImagesArrayIndex < m_aboutImagesArray.size())
        scheduleAboutButtonSwitch();
}

}
