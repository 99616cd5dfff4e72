#pragma once

#include "platform/audio/AudioStreamBasicDescription.h"

#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QMediaDevices;

// The process's audio session: category, active state, whether a microphone exists, the current
// route and the speaker override, interruptions, and listeners for route and input changes. On Linux
// the category, activation and override change nothing but are kept so callers and tests can read
// them back; input availability and route follow the audio backend's devices. Main thread only:
// every listener is called on the main thread.

namespace platform {

class AudioSession {
public:
    enum class Category { MediaPlayback, PlayAndRecord };
    enum class Property { AudioRouteChange, AudioInputAvailable };
    // 1 = an interruption begins, 0 = it ends.
    using InterruptionListener = std::function<void(std::uint32_t state)>;
    // Route change: a QVariantMap with the int entry kRouteChangeReasonKey. Input availability: a
    // uint 0 or 1.
    using PropertyListener = std::function<void(Property property, const QVariant& value)>;

    static constexpr const char* kRouteChangeReasonKey = "OutputDeviceDidChange_Reason";
    static constexpr int kRouteChangeReasonNewDeviceAvailable = 1;
    static constexpr int kRouteChangeReasonOldDeviceUnavailable = 2;
    static constexpr int kRouteChangeReasonOverride = 4;

    static AudioSession& shared();
    // Forgets the shared session (tests).
    static void resetShared();

    AudioSession();
    ~AudioSession();

    // A second call answers kAudioSessionAlreadyInitialized.
    OSStatus initialize(InterruptionListener listener);
    OSStatus setCategory(Category category);
    Category category() const { return m_category; }
    OSStatus setActive(bool active);
    bool isActive() const { return m_active; }
    OSStatus addPropertyListener(Property property, PropertyListener listener);

    bool inputAvailable() const;
    // "SpeakerAndMicrophone", "Speaker", or nothing when there is no output.
    std::optional<QString> audioRoute() const;
    OSStatus overrideOutputToSpeaker();
    int speakerOverrideCount() const { return m_speakerOverrides; }
    float currentHardwareOutputVolume() const { return 1.0f; }

    // Test hooks: Linux has no phone calls and no receiver route.
    void simulateInterruption(bool begin);
    void setInputAvailableOverride(std::optional<bool> available);
    void setRouteOverride(std::optional<QString> route);
    void failNextInitialize(OSStatus status) { m_failNextInitialize = status; }

private:
    void devicesChanged();
    void fire(Property property, const QVariant& value);

    bool m_initialized = false;
    OSStatus m_failNextInitialize = kAudioNoErr;
    InterruptionListener m_interruptionListener;
    std::vector<std::pair<Property, PropertyListener>> m_listeners;
    Category m_category = Category::MediaPlayback;
    bool m_active = false;
    int m_speakerOverrides = 0;
    std::optional<bool> m_inputOverride;
    std::optional<QString> m_routeOverride;
    bool m_lastInputAvailable = false;
    std::unique_ptr<QMediaDevices> m_devices;
};

}
