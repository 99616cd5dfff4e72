#pragma once

#include <QString>
#include <functional>
#include <vector>

// Synthesised sounds: 16-bit mono 22050 Hz. "blender.wav" and "zolto_sprays.wav" are built so that
// the stretch between their loop points is exactly periodic: wrapping from the end of the window to
// its start continues the waveform without a click.

namespace assetgen {

constexpr int kSampleRate = 22050;

struct SoundJob {
    QString name; // without ".wav"
    std::function<std::vector<float>()> make;
};

std::vector<SoundJob> soundJobs();
bool writeWav(const QString& path, const std::vector<float>& samples);

}
