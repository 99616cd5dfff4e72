/*
 * Builds and measures 16-bit mono audio at a fixed 22050 Hz for tests. makeSpeech chains external
 * tools through runTool. espeak-ng speaks the text, sox resamples and pads it, and a further sox
 * step can synthesize noise and mix it in. The result is read back through readMono. The tone
 * generators return sample vectors that append joins and writeMono saves. fundamentalFrequency and
 * loudSpan analyse those vectors, and the ramp helpers write files in which every sample shows its
 * own index.
 */
#include "support/AudioFixtures.h"

#include "platform/audio/AudioFile.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>

namespace zolto::test {

bool haveSpeechTools()
{
    // Both tools must be on PATH, since makeSpeech runs each one by its bare name.
    return !QStandardPaths::findExecutable("espeak-ng").isEmpty() && !QStandardPaths::findExecutable("sox").isEmpty();
}

bool runTool(const QString& program, const QStringList& args, QString* error)
{
    QProcess process;
    process.start(program, args);
    // A tool counts as failed if it cannot start, runs past 60 s, crashes or exits non-zero. The
    // error text is written only on failure and only when a target is given.
    const bool ok = process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() == 0;
    if (!ok && error)
        *error = program + ": " + QString::fromLocal8Bit(process.readAllStandardError());
    return ok;
}

QString makeSpeech(const QString& dir, const QString& name, const QString& text, double padBefore, double padAfter,
    double noise)
{
    const QString raw = QDir(dir).filePath(name + "-raw.wav");
    const QString padded = QDir(dir).filePath(name + "-padded.wav");
    const QString out = QDir(dir).filePath(name + ".wav");
    // Each step writes its own file in dir, and the raw, padded and noise files are left there
    // afterwards.
    if (!runTool("espeak-ng", { "-v", "en", "-s", "150", "-w", raw, text }))
        return {};
    // -R: repeatable output (fixed seeds), so the fixtures are the same on every run.
    if (!runTool("sox", { "-R", raw, "-r", "22050", "-c", "1", "-b", "16", padded, "pad", QString::number(padBefore),
            QString::number(padAfter) }))
        return {};
    // QFile::rename does not overwrite, so a name.wav left from an earlier call makes this return
    // empty.
    if (noise <= 0)
        return QFile::rename(padded, out) ? out : QString();
    const auto samples = readMono(padded);
    const QString noiseFile = QDir(dir).filePath(name + "-noise.wav");
    // The noise is sized from the padded file so that it spans all of it; for example, 33075
    // samples give 1.500000 s.
    const double seconds = double(samples.size()) / 22050.0;
    if (!runTool("sox", { "-R", "-n", "-r", "22050", "-c", "1", "-b", "16", noiseFile, "synth",
            QString::number(seconds, 'f', 6), "whitenoise", "vol", QString::number(noise) }))
        return {};
    if (!runTool("sox", { "-R", "-m", "-v", "1", padded, "-v", "1", noiseFile, out }))
        return {};
    return out;
}

std::vector<std::int16_t> readMono(const QString& path)
{
    auto file = platform::AudioFile::read16Bit(path);
    return file ? file->samples : std::vector<std::int16_t> {};
}

bool writeMono(const QString& path, const std::vector<std::int16_t>& samples)
{
    return platform::AudioFile::write16Bit(path, samples.data(), samples.size(), 22050);
}

std::vector<std::int16_t> silence(double seconds)
{
    return std::vector<std::int16_t>(std::size_t(seconds * 22050), 0);
}

std::vector<std::int16_t> sawtooth(double frequency, double seconds, int amplitude)
{
    std::vector<std::int16_t> s(std::size_t(seconds * 22050));
    for (std::size_t i = 0; i < s.size(); ++i) {
        // phase rises from 0 toward 1 once per period, so each sample ramps from -amplitude to
        // just under +amplitude. For example, 220 Hz at i = 50 gives phase 0.4989, a value just
        // below 0.
        const double phase = std::fmod(double(i) * frequency / 22050.0, 1.0);
        s[i] = std::int16_t(amplitude * (2.0 * phase - 1.0));
    }
    return s;
}

std::vector<std::int16_t> sine(double frequency, double seconds, int amplitude)
{
    std::vector<std::int16_t> s(std::size_t(seconds * 22050));
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = std::int16_t(amplitude * std::sin(2 * M_PI * frequency * double(i) / 22050.0));
    return s;
}

void append(std::vector<std::int16_t>& to, const std::vector<std::int16_t>& more)
{
    to.insert(to.end(), more.begin(), more.end());
}

double fundamentalFrequency(const std::vector<std::int16_t>& samples, std::size_t from, std::size_t count)
{
    // Lags of 44 to 367 samples (integer division) cover 500 Hz down to about 60 Hz. r also holds
    // lags 43 and 368, so every candidate has both neighbours for the peak test.
    const int minLag = 22050 / 500;
    const int maxLag = 22050 / 60;
    // Too little input for the longest lag returns 0, the same value as when no peak is found.
    if (from + count + std::size_t(maxLag) > samples.size())
        return 0;
    std::vector<double> r(std::size_t(maxLag) + 2, 0.0);
    for (int lag = minLag - 1; lag <= maxLag + 1; ++lag) {
        double sum = 0;
        for (std::size_t i = from; i < from + count; ++i)
            sum += double(samples[i]) * double(samples[i + std::size_t(lag)]);
        r[std::size_t(std::min(lag, maxLag + 1))] = sum;
    }
    // The first lag whose correlation comes within 10 % of the best is the period (not a multiple).
    double best = 0;
    for (int lag = minLag; lag <= maxLag; ++lag)
        best = std::max(best, r[std::size_t(lag)]);
    for (int lag = minLag; lag <= maxLag; ++lag) {
        const double a = r[std::size_t(lag - 1)], b = r[std::size_t(lag)], c = r[std::size_t(lag + 1)];
        if (b >= 0.9 * best && b >= a && b >= c) {
            // Parabolic interpolation between the neighbouring lags.
            const double denom = a - 2 * b + c;
            // A flat top (zero curvature) keeps the integer lag. For example, a=8, b=10, c=9 give
            // denom -3 and offset 0.167, so the result is 22050/100.167 ≈ 220.1 Hz.
            const double offset = denom != 0 ? 0.5 * (a - c) / denom : 0;
            return 22050.0 / (lag + offset);
        }
    }
    return 0;
}

std::pair<std::size_t, std::size_t> loudSpan(const std::vector<std::int16_t>& samples, int threshold)
{
    // 220 samples is about 10 ms at 22050 Hz. A trailing part shorter than a window is never
    // examined, so 1000 samples test only the windows at 0, 220, 440 and 660.
    const std::size_t window = 220;
    // If no window passes threshold, the result stays {size, 0}, with first after last.
    std::size_t first = samples.size(), last = 0;
    for (std::size_t start = 0; start + window <= samples.size(); start += window) {
        int peak = 0;
        for (std::size_t i = start; i < start + window; ++i)
            peak = std::max(peak, std::abs(int(samples[i])));
        if (peak > threshold) {
            first = std::min(first, start);
            last = start + window;
        }
    }
    return { first, last };
}

std::int16_t rampSample(std::int64_t i)
{
    // Values run from 0 to 31999, inside the int16 range, and wrap every 32000 samples, so index
    // 32005 reads 5.
    return std::int16_t(i % 32000);
}

QString writeRamp(const QString& dir, const QString& name, int length)
{
    // A negative length is clamped to an empty file.
    std::vector<std::int16_t> s(std::size_t(std::max(0, length)));
    for (int i = 0; i < length; ++i)
        s[std::size_t(i)] = rampSample(i);
    const QString path = QDir(dir).filePath(name);
    return writeMono(path, s) ? path : QString();
}

}
