#pragma once

#include "platform/core/RunLoop.h"

#include <QString>
#include <QStringList>
#include <functional>

// The about button's pictures: the resting "info" picture, and, once per scene, a run through the
// maker's social pages (Facebook, then Twitter, twice each, a page only when the server gives its
// link): the resting picture shows 10.5 s, each social picture 1.5 s, each change a 0.5 s flip.
// Main thread.

namespace platform {
class Button;
}

namespace zolto {

class AboutButtonRotation : public platform::RunLoopOwner {
public:
    static constexpr double kRestingTime = 10.5;
    static constexpr double kSocialTime = 1.5;
    static constexpr double kFlipDuration = 0.5;

    // Shows a picture (a bundle file name) on the button; flip asks for the flip animation.
    std::function<void(const QString& image, bool flip)> showImage;
    // Whether the scene is paused (no rotation starts or goes on while it is).
    std::function<bool()> isPaused;

    // Puts a picture (a bundle file name) on the about button, turning the button over when flip
    // is asked for (kFlipDuration, the left edge first).
    static void showOnButton(platform::Button& button, const QString& image, bool flip);

    static QString restingImage();
    static QString facebookImage();
    static QString twitterImage();

    // On resume and when the grid's picture arrives: the resting picture, and the first time (not
    // while paused) the run through the social pictures.
    void scheduleAboutButtonImageRotation(const QString& facebookLink, const QString& twitterLink);
    void scheduleAboutButtonSwitch();
    void changeAboutButtonImage();

    const QStringList& aboutImagesArray() const { return m_aboutImagesArray; }
    int aboutImagesArrayIndex() const { return m_aboutImagesArrayIndex; }

private:
    bool paused() const { return isPaused && isPaused(); }
    void show(const QString& image, bool flip);

    QStringList m_aboutImagesArray;
    int m_aboutImagesArrayIndex = 0;
    platform::TimerId m_pendingSwitch = 0;
};

}
