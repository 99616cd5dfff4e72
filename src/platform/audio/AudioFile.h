#pragma once

#include "platform/audio/AudioStreamBasicDescription.h"

#include <QFile>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// A WAV (RIFF/WAVE, integer PCM) file opened for reading packets or created for writing them. Every
// size field of a file being read is checked against the file's real size before it is used, so a
// broken or hostile file is refused with a status instead of read past. A file being written keeps a
// right header after every write, so it stays readable while open and even if the process dies;
// a writer that needs neither writes it once, at close (setKeepsHeaderCurrent(false)).
// One object is used by one thread at a time. The implementation needs no Qt (paths are native
// byte strings), so tools can read and write WAV files without loading it; the QString forms are
// inline.

namespace platform {

class AudioFile {
public:
    // Opens an existing WAV file. On failure returns null and sets *status and *error, a text that
    // says what is wrong with the file (when given). A file cut short, or one whose header leaves
    // the data size open (0xFFFFFFFF, as a stream writes it), gives the whole frames that are there.
    static std::unique_ptr<AudioFile> open(const QString& path, OSStatus* status = nullptr, QString* error = nullptr)
    {
        std::string text;
        auto file = openNative(nativePath(path), status, &text);
        if (!file && error)
            *error = QString::fromStdString(text);
        return file;
    }
    static std::unique_ptr<AudioFile> openNative(const std::string& path, OSStatus* status = nullptr,
        std::string* error = nullptr);
    // Creates (or truncates) a WAV file for integer PCM in the given format.
    static std::unique_ptr<AudioFile> create(const QString& path, const AudioStreamBasicDescription& format,
        OSStatus* status = nullptr)
    {
        return createNative(nativePath(path), format, status);
    }
    static std::unique_ptr<AudioFile> createNative(const std::string& path, const AudioStreamBasicDescription& format,
        OSStatus* status = nullptr);

    ~AudioFile();
    AudioFile(const AudioFile&) = delete;
    AudioFile& operator=(const AudioFile&) = delete;

    const AudioStreamBasicDescription& dataFormat() const { return m_format; }
    QString path() const { return QFile::decodeName(m_path.c_str()); }
    // Packets (frames) in the file.
    std::int64_t packetCount() const { return m_packetCount; }
    bool isWritable() const { return m_writable; }

    // Reads up to *ioNumPackets packets starting at startPacket into buffer. At or past the end it
    // returns 0 with *ioNumPackets = 0; a negative start returns kAudioParamError.
    OSStatus readPackets(std::int64_t startPacket, std::uint32_t* ioNumPackets, void* buffer);
    // Appends packets to a file opened with create().
    OSStatus writePackets(const void* data, std::uint32_t numPackets);
    // True (the default): every write brings the header up to date; false: only close() writes it.
    void setKeepsHeaderCurrent(bool keep) { m_keepsHeaderCurrent = keep; }
    // Closes the file, writing the final header of a written file. Further calls fail with -50.
    OSStatus close();

    // WAV files carry neither a magic cookie nor a channel layout.
    bool hasMagicCookie() const { return false; }
    bool hasChannelLayout() const { return false; }

    // Convenience for whole files of 16-bit samples.
    struct Samples {
        std::vector<std::int16_t> samples; // interleaved when there are several channels
        AudioStreamBasicDescription format;
    };
    // Reads a whole 16-bit PCM file; with requireMono, a file with more than one channel is refused.
    static std::optional<Samples> read16Bit(const QString& path, bool requireMono = true, QString* error = nullptr)
    {
        std::string text;
        auto result = read16BitNative(nativePath(path), requireMono, &text);
        if (!result && error)
            *error = QString::fromStdString(text);
        return result;
    }
    static std::optional<Samples> read16BitNative(const std::string& path, bool requireMono = true,
        std::string* error = nullptr);
    // Writes 16-bit PCM samples (interleaved for several channels) as a complete WAV file.
    static bool write16Bit(const QString& path, const std::int16_t* samples, std::size_t frames, double sampleRate,
        std::uint32_t channels = 1, QString* error = nullptr)
    {
        std::string text;
        const bool ok = write16BitNative(nativePath(path), samples, frames, sampleRate, channels, &text);
        if (!ok && error)
            *error = QString::fromStdString(text);
        return ok;
    }
    static bool write16BitNative(const std::string& path, const std::int16_t* samples, std::size_t frames,
        double sampleRate, std::uint32_t channels = 1, std::string* error = nullptr);

private:
    static std::string nativePath(const QString& path) { return QFile::encodeName(path).toStdString(); }
    AudioFile() = default;
    // Reads the header; on failure says why in *error.
    OSStatus parse(std::string* error);
    OSStatus writeHeader();

    std::string m_path;
    std::FILE* m_file = nullptr;
    bool m_writable = false;
    bool m_keepsHeaderCurrent = true;
    AudioStreamBasicDescription m_format;
    std::int64_t m_dataOffset = 0;
    std::int64_t m_packetCount = 0;
    std::uint64_t m_dataBytes = 0;
};

}
