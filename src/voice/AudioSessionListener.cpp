/*
 * Keeps a single process-wide listener, created on first use, whose only state is a non-owning
 * delegate pointer. setDelegate replaces that pointer and callDelegate forwards each session
 * interruption to it. The remaining helpers query or configure the shared audio session directly.
 */
#include "voice/AudioSessionListener.h"

#include "platform/audio/AudioSession.h"
#include "platform/core/Log.h"
#include "voice/UIDeviceHardware.h"

namespace zolto {

AudioSessionListener& AudioSessionListener::sharedListener()
{
    static AudioSessionListener listener;
    return listener;
}

void AudioSessionListener::setDelegate(Delegate* delegate)
{
    sharedListener().m_delegate = delegate;
}

AudioSessionListener::Delegate* AudioSessionListener::delegate()
{
    return sharedListener().m_delegate;
}

void AudioSessionListener::callDelegate(std::uint32_t state)
{
    // Interruptions that arrive with no delegate set are dropped.
    if (auto* d = sharedListener().m_delegate)
        d->asInterruptionListener(state);
}

void AudioSessionListener::setCorrectSessionType(bool force)
{
    using Category = platform::AudioSession::Category;
    // hasAudioInput is consulted only when force is false.
    const Category category = (force || hasAudioInput()) ? Category::PlayAndRecord : Category::MediaPlayback;
    if (platform::AudioSession::shared().setCategory(category) != platform::kAudioNoErr)
        platform::Log::print("couldn't set audio category!\n");
}

bool AudioSessionListener::hasAudioInput()
{
    return platform::AudioSession::shared().inputAvailable();
}

std::optional<QString> AudioSessionListener::getAudioRoute()
{
    return platform::AudioSession::shared().audioRoute();
}

void AudioSessionListener::fixAudioRouteIfNeeded()
{
    const auto route = getAudioRoute();
    if (!route)
        return;
    // Route names are matched by substring. With no route reported nothing changes, and a failed
    // override is only logged.
    if (route->contains(QLatin1String("ReceiverAndMicrophone"))
        || (isPodTouch() && route->contains(QLatin1String("HeadsetInOut")))) {
        const platform::OSStatus status = platform::AudioSession::shared().overrideOutputToSpeaker();
        if (status != platform::kAudioNoErr)
            platform::Log::print("ERROR SETTING AUDIO OUTPUT ROUTE! %d\n", int(status));
    }
}

bool AudioSessionListener::isPodTouch()
{
    const int code = UIDeviceHardware::platformString();
    return code >= 5 && code <= 7;
}

float AudioSessionListener::getVolume()
{
    return platform::AudioSession::shared().currentHardwareOutputVolume();
}

}
