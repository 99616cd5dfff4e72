#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

// Sound fixtures for the tests, made at test time: speech from espeak-ng padded with silence
// by sox (optionally over white noise), and synthetic tones. Plus the measurements the tests make.

namespace zolto::test {

// espeak-ng and sox are installed (scripts/install-deps.sh installs them).
bool haveSpeechTools();
bool runTool(const QString& program, const QStringList& args, QString* error = nullptr);

// Writes name.wav in dir: text spoken at 22050 Hz mono, padded with silence; noise > 0 adds white
// noise of that amplitude (0..1) under the whole file. Empty on failure.
QString makeSpeech(const QString& dir, const QString& name, const QString& text, double padBefore,
    double padAfter, double noise = 0);
// Reads a 16-bit mono file's samples (empty on failure).
std::vector<std::int16_t> readMono(const QString& path);
bool writeMono(const QString& path, const std::vector<std::int16_t>& samples);

std::vector<std::int16_t> silence(double seconds);
std::vector<std::int16_t> sawtooth(double frequency, double seconds, int amplitude);
std::vector<std::int16_t> sine(double frequency, double seconds, int amplitude);
void append(std::vector<std::int16_t>& to, const std::vector<std::int16_t>& more);
// A ramp that tells every sample's place: sample i is i % 32000.
std::int16_t rampSample(std::int64_t i);
// Writes a 16-bit mono ramp of length samples to dir/name; its path.
QString writeRamp(const QString& dir, const QString& name, int length);

// The fundamental frequency of samples[from, from+count) by autocorrelation, searched in 60..500 Hz.
double fundamentalFrequency(const std::vector<std::int16_t>& samples, std::size_t from, std::size_t count);
// Index of the first and one past the last sample whose 10 ms window is louder than threshold.
std::pair<std::size_t, std::size_t> loudSpan(const std::vector<std::int16_t>& samples, int threshold);

}
