#pragma once

#include <QString>

#include <cstdint>
#include <optional>

// Class-level helpers around the audio session (category, speaker route, input availability,
// volume) and the relay of interruptions to whichever object activated the session last.
// Main thread.

namespace zolto {

class AudioSessionListener {
public:
    // Receives interruptions: 1 = one begins, 0 = it ends.
    class Delegate {
    public:
        virtual ~Delegate() = default;
        virtual void asInterruptionListener(std::uint32_t state) = 0;
    };

    static AudioSessionListener& sharedListener();
    static void setDelegate(Delegate* delegate);
    static Delegate* delegate();
    static void callDelegate(std::uint32_t state);
    // Play-and-record when forced or when a microphone exists, else media playback.
    static void setCorrectSessionType(bool force);
    static bool hasAudioInput();
    static std::optional<QString> getAudioRoute();
    // Sends the sound to the loudspeaker on the receiver route (and on the headset route of the
    // small media players, model codes 5 to 7).
    static void fixAudioRouteIfNeeded();
    static bool isPodTouch();
    static float getVolume();

private:
    Delegate* m_delegate = nullptr; // not owned
};

}
