/*
 * Keeps one lazily built session whose state is mostly recorded values; initialize() captures the
 * interruption listener and, on the device backend, watches Qt's media devices. Input changes pass
 * through devicesChanged, which fires AudioInputAvailable only when availability really flips,
 * while output changes and route overrides fire AudioRouteChange unconditionally. The test hooks
 * feed these same paths.
 */
#include "platform/audio/AudioSession.h"

#include "platform/audio/AudioBackend.h"

#include <QCoreApplication>
#include <QMediaDevices>
#include <QObject>

namespace platform {

namespace {
std::unique_ptr<AudioSession> g_shared;
}

AudioSession& AudioSession::shared()
{
    if (!g_shared)
        g_shared = std::make_unique<AudioSession>();
    return *g_shared;
}

void AudioSession::resetShared()
{
    g_shared.reset();
}

AudioSession::AudioSession() = default;
AudioSession::~AudioSession() = default;

OSStatus AudioSession::initialize(InterruptionListener listener)
{
    // An injected failure is consumed by one call and leaves the session uninitialized, so the
    // next initialize() proceeds normally.
    if (m_failNextInitialize != kAudioNoErr) {
        const OSStatus status = m_failNextInitialize;
        m_failNextInitialize = kAudioNoErr;
        return status;
    }
    if (m_initialized)
        return kAudioSessionAlreadyInitialized;
    m_initialized = true;
    m_interruptionListener = std::move(listener);
    // Baseline for devicesChanged; without it the first device event could report a change that
    // did not happen.
    m_lastInputAvailable = inputAvailable();
    if (AudioBackend::current().kind == AudioBackend::Kind::Device) {
        m_devices = std::make_unique<QMediaDevices>();
        // The device watch must not outlive the application object (the session is a static).
        if (auto* app = QCoreApplication::instance())
            QObject::connect(app, &QCoreApplication::aboutToQuit, m_devices.get(), [this] { m_devices.reset(); });
        QObject::connect(m_devices.get(), &QMediaDevices::audioInputsChanged, m_devices.get(), [this] { devicesChanged(); });
        // Output changes fire without comparing anything, always with the new-device reason.
        QObject::connect(m_devices.get(), &QMediaDevices::audioOutputsChanged, m_devices.get(), [this] {
            fire(Property::AudioRouteChange,
                QVariantMap { { kRouteChangeReasonKey, kRouteChangeReasonNewDeviceAvailable } });
        });
    }
    return kAudioNoErr;
}

OSStatus AudioSession::setCategory(Category category)
{
    m_category = category;
    return kAudioNoErr;
}

OSStatus AudioSession::setActive(bool active)
{
    m_active = active;
    return kAudioNoErr;
}

OSStatus AudioSession::addPropertyListener(Property property, PropertyListener listener)
{
    if (!listener)
        return kAudioParamError;
    m_listeners.emplace_back(property, std::move(listener));
    return kAudioNoErr;
}

bool AudioSession::inputAvailable() const
{
    if (m_inputOverride)
        return *m_inputOverride;
    return AudioBackend::inputAvailable();
}

std::optional<QString> AudioSession::audioRoute() const
{
    // An override wins over the backend; an empty string stands for no route.
    if (m_routeOverride)
        return m_routeOverride->isEmpty() ? std::nullopt : m_routeOverride;
    if (!AudioBackend::outputAvailable())
        return std::nullopt;
    return inputAvailable() ? QStringLiteral("SpeakerAndMicrophone") : QStringLiteral("Speaker");
}

OSStatus AudioSession::overrideOutputToSpeaker()
{
    // Only counted; speakerOverrideCount() reads it back.
    ++m_speakerOverrides;
    return kAudioNoErr;
}

void AudioSession::simulateInterruption(bool begin)
{
    if (m_interruptionListener)
        m_interruptionListener(begin ? 1u : 0u);
}

void AudioSession::setInputAvailableOverride(std::optional<bool> available)
{
    m_inputOverride = available;
    // Goes through the same change check, so an override equal to the last seen availability fires
    // nothing.
    devicesChanged();
}

void AudioSession::setRouteOverride(std::optional<QString> route)
{
    m_routeOverride = std::move(route);
    // Every route override fires a change, even one that clears it or repeats the current value.
    fire(Property::AudioRouteChange, QVariantMap { { kRouteChangeReasonKey, kRouteChangeReasonNewDeviceAvailable } });
}

void AudioSession::devicesChanged()
{
    const bool available = inputAvailable();
    if (available == m_lastInputAvailable)
        return;
    m_lastInputAvailable = available;
    // Listeners receive a uint 1 or 0, not a bool.
    fire(Property::AudioInputAvailable, QVariant::fromValue(std::uint32_t(available ? 1 : 0)));
}

void AudioSession::fire(Property property, const QVariant& value)
{
    // A copy: a listener may add listeners.
    const auto listeners = m_listeners;
    // Listeners added during this loop are not called until the next fire.
    for (const auto& [p, listener] : listeners)
        if (p == property)
            listener(property, value);
}

}
