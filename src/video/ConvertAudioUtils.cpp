/*
 * Sends AAC conversion and encoder queries to the encoding module that VideoCodecLoader supplies,
 * and treats a null codec as a failure. It writes WAV files itself. writeMonoWAV builds the
 * 44-byte header in memory and writes the header and samples through a QSaveFile, so the target
 * file is replaced only on commit.
 */
#include "video/ConvertAudioUtils.h"
#include "platform/audio/AudioFormat.h"
#include "platform/core/Log.h"
#include "video/VideoCodecLoader.h"

#include <QFile>
#include <QSaveFile>
#include <QtEndian>
#include <cstring>

namespace zolto {

bool ConvertAudioUtils::convertToAAC(const QString& inputPath, const QString& outputPath, QString* error)
{
    QString text;
    VideoCodec* codec = VideoCodecLoader::codec(&text);
    const bool ok = codec && codec->convertToAAC(inputPath, outputPath, text);
    if (!ok) {
        // Any failure removes the output, including when the module never loaded, so a partial or
        // stale file never remains.
        QFile::remove(outputPath);
        if (error)
            *error = text;
    }
    return ok;
}

bool ConvertAudioUtils::isAudioEncoderAvailable(std::uint32_t formatId)
{
    // The platform check runs first, so the encoding module is asked only about formats the
    // platform allows.
    return platform::AudioFormat::isEncoderAvailable(formatId) && moduleHasEncoder(formatId);
}

bool ConvertAudioUtils::moduleHasEncoder(std::uint32_t formatId)
{
    VideoCodec* codec = VideoCodecLoader::codec();
    return codec && codec->hasEncoder(formatId);
}

bool ConvertAudioUtils::isAACAudioEncoderAvailable()
{
    return isAudioEncoderAvailable(platform::AudioFormat::kFormatMPEG4AAC);
}

bool ConvertAudioUtils::writeMonoWAV(const QString& path, const std::int16_t* samples, std::int64_t count,
    int sampleRate, QString* error)
{
    // The bound keeps the RIFF size, 36 + 2 × count, within 0x7fffffff.
    if (count < 0 || count > (std::int64_t(0x7fffffff) - 36) / 2) {
        if (error)
            *error = "the sound track is too long for a WAV file";
        return false;
    }
    const std::uint32_t dataBytes = std::uint32_t(count * 2);
    unsigned char header[44];
    auto put32 = [&header](int at, std::uint32_t v) { qToLittleEndian<quint32>(v, header + at); };
    auto put16 = [&header](int at, std::uint16_t v) { qToLittleEndian<quint16>(v, header + at); };
    std::memcpy(header, "RIFF", 4);
    put32(4, 36 + dataBytes);
    std::memcpy(header + 8, "WAVEfmt ", 8);
    put32(16, 16);
    put16(20, 1); // PCM
    put16(22, 1); // mono
    put32(24, std::uint32_t(sampleRate));
    // The byte rate is the rate times 2 bytes per mono 16-bit sample: 22050 Hz gives 44100.
    put32(28, std::uint32_t(sampleRate) * 2);
    put16(32, 2);
    put16(34, 16);
    std::memcpy(header + 36, "data", 4);
    put32(40, dataBytes);

    QSaveFile file(path);
    bool ok = file.open(QIODevice::WriteOnly)
        && file.write(reinterpret_cast<const char*>(header), sizeof header) == qint64(sizeof header);
    if (ok && count > 0) {
        // WAV samples are little-endian, so on such hosts the buffer is written as is; other hosts
        // write a byte-swapped copy.
        if constexpr (Q_BYTE_ORDER == Q_LITTLE_ENDIAN) {
            ok = file.write(reinterpret_cast<const char*>(samples), qint64(dataBytes)) == qint64(dataBytes);
        } else {
            QByteArray le(qsizetype(dataBytes), Qt::Uninitialized);
            qToLittleEndian<qint16>(samples, count, le.data());
            ok = file.write(le) == le.size();
        }
    }
    // commit() runs only when every write succeeded; without a commit, QSaveFile discards its
    // temporary file and leaves the old file in place.
    ok = ok && file.commit();
    if (!ok) {
        if (error)
            *error = QString("cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

}
