// This file uses no Qt itself; without the version tag, programs that only read and write WAV files
// do not need to load Qt at all.
#define QT_NO_VERSION_TAGGING
#include "platform/audio/AudioFile.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <limits>

namespace platform {

namespace {

constexpr std::uint16_t kWaveFormatPCM = 1;
constexpr std::uint16_t kWaveFormatExtensible = 0xFFFE;
// The first two bytes of the PCM sub-format GUID of an extensible header; the rest is fixed.
constexpr unsigned char kPcmGuidTail[14] = { 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00,
    0x38, 0x9B, 0x71 };
// A RIFF size field is 32 bits; the data chunk may not grow past what the header can describe.
constexpr std::uint64_t kMaxDataBytes = std::numeric_limits<std::uint32_t>::max() - 36;

// WAV header fields are little-endian: byte 0 is the low byte.
std::uint16_t le16(const unsigned char* p) { return std::uint16_t(p[0] | (p[1] << 8)); }
std::uint32_t le32(const unsigned char* p)
{
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}
void put16(unsigned char* p, std::uint16_t v)
{
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
}
void put32(unsigned char* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = std::uint8_t(v >> (8 * i));
}

// Seeks to an absolute offset on every call; a short read counts as failure.
bool readAt(std::FILE* f, std::int64_t offset, void* dst, std::size_t n)
{
    return fseeko(f, offset, SEEK_SET) == 0 && std::fread(dst, 1, n, f) == n;
}

}

// Opens and parses a WAV for reading. On failure it reports a status and a reason and returns
// null; on success the status is kAudioNoErr.
std::unique_ptr<AudioFile> AudioFile::openNative(const std::string& path, OSStatus* status, std::string* error)
{
    auto fail = [&](OSStatus s, const char* why) -> std::unique_ptr<AudioFile> {
        if (status)
            *status = s;
        if (error)
            *error = why;
        return nullptr;
    };
    if (path.empty())
        return fail(kAudioParamError, "no path");
    std::unique_ptr<AudioFile> file(new AudioFile);
    file->m_path = path;
    // Opened without blocking and looked at first: a named pipe or a device given as a sound file
    // would hang the reader or feed it without end, so only a regular file is read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (fd >= 0)
            ::close(fd);
        return fail(kAudioFileNotFoundError, "missing or not a regular file");
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    file->m_file = ::fdopen(fd, "rb");
    if (!file->m_file) {
        ::close(fd);
        return fail(kAudioFileNotFoundError, "cannot be opened");
    }
    std::string why;
    const OSStatus parsed = file->parse(&why);
    if (parsed != kAudioNoErr)
        return fail(parsed, why.c_str());
    if (status)
        *status = kAudioNoErr;
    return file;
}

OSStatus AudioFile::parse(std::string* error)
{
    auto fail = [&](OSStatus status, std::string why) {
        *error = std::move(why);
        return status;
    };
    // The file size comes from seeking to the end; chunk sizes are checked against it below.
    if (fseeko(m_file, 0, SEEK_END) != 0)
        return fail(kAudioFileIOError, "cannot be read");
    const std::int64_t fileSize = ftello(m_file);
    unsigned char riff[12];
    if (fileSize < 12 || !readAt(m_file, 0, riff, sizeof riff))
        return fail(kAudioFileInvalidError, "not a WAV file (too short)");
    if (std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0)
        return fail(kAudioFileInvalidError, "not a WAV file");
    const std::int64_t riffSize = le32(riff + 4);
    if (riffSize < 4)
        return fail(kAudioFileInvalidError, "not a WAV file (empty RIFF chunk)");
    // A file cut short, or a stream's header that leaves the size open: what is there is read.
    const std::int64_t riffEnd = std::min(8 + riffSize, fileSize);

    bool haveFormat = false;
    bool haveData = false;
    std::int64_t pos = 12;
    // Stops as soon as both a format and a data chunk are found, so chunks after them are never
    // looked at.
    while (pos + 8 <= riffEnd && !(haveFormat && haveData)) {
        unsigned char header[8];
        if (!readAt(m_file, pos, header, sizeof header))
            return fail(kAudioFileIOError, "cannot be read");
        const std::int64_t size = le32(header + 4);
        const std::int64_t body = pos + 8;
        const bool isData = std::memcmp(header, "data", 4) == 0;
        // Only the data chunk may claim more than the file holds; it is clipped below.
        if (body + size > riffEnd && !isData)
            return fail(kAudioFileInvalidError, "a chunk runs past the end of the file");
        if (std::memcmp(header, "fmt ", 4) == 0) {
            if (size < 16 || haveFormat)
                return fail(kAudioFileInvalidError, size < 16 ? "format chunk too short" : "two format chunks");
            unsigned char fmt[40] = {};
            // At most 40 bytes are read, enough for the extensible fields; a shorter plain chunk
            // leaves the rest zeroed.
            const std::size_t want = std::size_t(std::min<std::int64_t>(size, sizeof fmt));
            if (!readAt(m_file, body, fmt, want))
                return fail(kAudioFileIOError, "cannot be read");
            std::uint16_t tag = le16(fmt);
            const std::uint16_t channels = le16(fmt + 2);
            const std::uint32_t rate = le32(fmt + 4);
            const std::uint16_t blockAlign = le16(fmt + 12);
            const std::uint16_t bits = le16(fmt + 14);
            // The real format tag sits in the first two bytes of the sub-format GUID at offset 24;
            // it is compared with the PCM tag below.
            if (tag == kWaveFormatExtensible) {
                // cbSize, valid bits, channel mask, then the sub-format GUID.
                if (size < 40 || le16(fmt + 16) < 22 || std::memcmp(fmt + 26, kPcmGuidTail, 14) != 0)
                    return fail(kAudioFormatUnsupportedError, "not integer PCM (an extensible format of another kind)");
                tag = le16(fmt + 24);
            }
            if (tag != kWaveFormatPCM)
                return fail(kAudioFormatUnsupportedError,
                    "not integer PCM (format " + std::to_string(tag) + (tag == 3 ? ", floating point)" : ")"));
            if (channels < 1)
                return fail(kAudioFormatUnsupportedError, "no channels");
            if (channels > 8)
                return fail(kAudioFormatUnsupportedError, std::to_string(channels) + " channels (8 at most)");
            if (rate < 1)
                return fail(kAudioFormatUnsupportedError, "a sample rate of 0 Hz");
            if (rate > 768000)
                return fail(kAudioFormatUnsupportedError, "a sample rate of " + std::to_string(rate) + " Hz");
            if (bits != 8 && bits != 16 && bits != 24 && bits != 32)
                return fail(kAudioFormatUnsupportedError, std::to_string(bits) + "-bit samples");
            // The frame size must equal channels times bytes per sample, for example 2 × 2 = 4 for
            // 16-bit stereo.
            if (blockAlign != channels * (bits / 8))
                return fail(kAudioFileInvalidError, "frame size does not match the format");
            m_format = AudioStreamBasicDescription::linearPCM(rate, channels, bits);
            if (bits == 8)
                m_format.formatFlags = kLinearPCMFormatFlagIsPacked; // 8-bit WAV samples are unsigned
            haveFormat = true;
        } else if (isData) {
            if (haveData)
                return fail(kAudioFileInvalidError, "two data chunks");
            m_dataOffset = body;
            // Past the end of the file (cut short, or a stream's open size): what is there.
            m_dataBytes = std::uint64_t(std::min(size, riffEnd - body));
            haveData = true;
        }
        // Chunks are padded to an even length. For example, a 17-byte chunk at 12 has its body at
        // 20, and the next chunk starts at 20 + 17 + 1 = 38.
        pos = body + size + (size & 1);
    }
    if (!haveFormat || !haveData)
        return fail(kAudioFileInvalidError, haveFormat ? "no data chunk" : "no format chunk");
    // Only whole frames: a frame cut by the end of the file is left out.
    m_packetCount = std::int64_t(m_dataBytes / m_format.bytesPerFrame);
    return kAudioNoErr;
}

std::unique_ptr<AudioFile> AudioFile::createNative(const std::string& path, const AudioStreamBasicDescription& format,
    OSStatus* status)
{
    auto set = [&](OSStatus s) {
        if (status)
            *status = s;
    };
    // The same limits parse accepts, so any file written here can be opened again with openNative.
    const bool integerPCM = format.formatID == kAudioFormatLinearPCM && format.framesPerPacket == 1
        && (format.bitsPerChannel == 8 || format.bitsPerChannel == 16 || format.bitsPerChannel == 24
            || format.bitsPerChannel == 32)
        && format.channelsPerFrame >= 1 && format.channelsPerFrame <= 8
        && format.bytesPerFrame == format.channelsPerFrame * format.bitsPerChannel / 8 && format.sampleRate >= 1
        && format.sampleRate <= 768000;
    if (path.empty() || !integerPCM) {
        set(path.empty() ? kAudioParamError : kAudioFormatUnsupportedError);
        return nullptr;
    }
    std::unique_ptr<AudioFile> file(new AudioFile);
    file->m_path = path;
    file->m_writable = true;
    file->m_format = format;
    // The data starts right after the 44-byte header that writeHeader writes.
    file->m_dataOffset = 44;
    // "w+b" truncates an existing file.
    file->m_file = std::fopen(path.c_str(), "w+b");
    if (!file->m_file) {
        set(kAudioFileIOError);
        return nullptr;
    }
    // The header is written at once, so the file is a well-formed WAV before any packet arrives.
    const OSStatus written = file->writeHeader();
    set(written);
    if (written != kAudioNoErr)
        return nullptr;
    return file;
}

AudioFile::~AudioFile()
{
    close();
}

OSStatus AudioFile::writeHeader()
{
    unsigned char h[44];
    std::memcpy(h, "RIFF", 4);
    // 36 = 4 bytes of "WAVE" + 24 for the fmt chunk with its header + 8 for the data chunk header.
    put32(h + 4, std::uint32_t(36 + m_dataBytes));
    std::memcpy(h + 8, "WAVEfmt ", 8);
    put32(h + 16, 16);
    put16(h + 20, kWaveFormatPCM);
    put16(h + 22, std::uint16_t(m_format.channelsPerFrame));
    put32(h + 24, std::uint32_t(m_format.sampleRate));
    // Bytes per second: for example 44100 Hz × 4-byte frames = 176400.
    put32(h + 28, std::uint32_t(m_format.sampleRate) * m_format.bytesPerFrame);
    put16(h + 32, std::uint16_t(m_format.bytesPerFrame));
    put16(h + 34, std::uint16_t(m_format.bitsPerChannel));
    std::memcpy(h + 36, "data", 4);
    put32(h + 40, std::uint32_t(m_dataBytes));
    if (fseeko(m_file, 0, SEEK_SET) != 0 || std::fwrite(h, 1, sizeof h, m_file) != sizeof h)
        return kAudioFileIOError;
    // Flushed so the header is on disk even if the process stops before close.
    return std::fflush(m_file) == 0 ? kAudioNoErr : kAudioFileIOError;
}

OSStatus AudioFile::readPackets(std::int64_t startPacket, std::uint32_t* ioNumPackets, void* buffer)
{
    // Every rejected call leaves *ioNumPackets at 0 when it can be written.
    if (!m_file || !ioNumPackets || startPacket < 0 || (*ioNumPackets > 0 && !buffer)) {
        if (ioNumPackets)
            *ioNumPackets = 0;
        return kAudioParamError;
    }
    // Clamps the request to what is left. For example, with 100 packets, starting at 90 and asking
    // for 20 reads 10; starting at or past 100 reads none.
    const std::int64_t available = std::max<std::int64_t>(0, m_packetCount - startPacket);
    const std::uint32_t n = std::uint32_t(std::min<std::int64_t>(*ioNumPackets, available));
    *ioNumPackets = 0;
    if (n == 0)
        return kAudioNoErr;
    const std::size_t bytes = std::size_t(n) * m_format.bytesPerFrame;
    // On a read failure *ioNumPackets stays 0, although bytes may already be in the buffer.
    if (!readAt(m_file, m_dataOffset + startPacket * m_format.bytesPerFrame, buffer, bytes))
        return kAudioFileIOError;
    *ioNumPackets = n;
    return kAudioNoErr;
}

OSStatus AudioFile::writePackets(const void* data, std::uint32_t numPackets)
{
    if (!m_file || !m_writable || (numPackets > 0 && !data))
        return kAudioParamError;
    const std::uint64_t bytes = std::uint64_t(numPackets) * m_format.bytesPerFrame;
    // Checked before anything is written, so a refused write leaves the data and header sizes
    // matching.
    if (m_dataBytes + bytes > kMaxDataBytes)
        return kAudioFileIOError;
    if (bytes == 0)
        return kAudioNoErr;
    // Seeks to the end of the data on every call, so bytes land after what is already there
    // wherever the stream was left.
    if (fseeko(m_file, m_dataOffset + std::int64_t(m_dataBytes), SEEK_SET) != 0
        || std::fwrite(data, 1, bytes, m_file) != bytes)
        return kAudioFileIOError;
    m_dataBytes += bytes;
    m_packetCount += numPackets;
    // With m_keepsHeaderCurrent, the header is rewritten after each write so the file stays
    // readable while it grows; otherwise close writes it.
    return m_keepsHeaderCurrent ? writeHeader() : kAudioNoErr;
}

OSStatus AudioFile::close()
{
    // A second close, or the destructor after close, finds no file and does nothing more.
    if (!m_file)
        return kAudioParamError;
    OSStatus status = kAudioNoErr;
    if (m_writable)
        status = writeHeader();
    // The first error wins: a failed header write is not replaced by a fclose failure.
    if (std::fclose(m_file) != 0 && status == kAudioNoErr)
        status = kAudioFileIOError;
    m_file = nullptr;
    return status;
}

std::optional<AudioFile::Samples> AudioFile::read16BitNative(const std::string& path, bool requireMono,
    std::string* error)
{
    OSStatus status = kAudioNoErr;
    std::string why;
    auto file = openNative(path, &status, &why);
    auto fail = [&](const std::string& text) -> std::optional<Samples> {
        if (error)
            *error = text;
        return std::nullopt;
    };
    if (!file)
        return fail("can't open " + path + ": " + why);
    const auto& format = file->dataFormat();
    if (format.bitsPerChannel != 16)
        return fail(path + " is " + std::to_string(format.bitsPerChannel) + "-bit, not 16-bit PCM");
    if (requireMono && format.channelsPerFrame != 1)
        return fail(path + " is not mono");
    Samples result;
    result.format = format;
    // Sized for every whole frame, then shrunk below to what readPackets actually delivered.
    result.samples.resize(std::size_t(file->packetCount()) * format.channelsPerFrame);
    // readPackets takes a 32-bit count, so longer files are read only up to that many frames.
    auto n = std::uint32_t(std::min<std::int64_t>(file->packetCount(), std::numeric_limits<std::uint32_t>::max()));
    if (file->readPackets(0, &n, result.samples.data()) != kAudioNoErr)
        return fail("can't read " + path);
    result.samples.resize(std::size_t(n) * format.channelsPerFrame);
    return result;
}

bool AudioFile::write16BitNative(const std::string& path, const std::int16_t* samples, std::size_t frames,
    double sampleRate, std::uint32_t channels, std::string* error)
{
    OSStatus status = kAudioNoErr;
    auto file = createNative(path, AudioStreamBasicDescription::linearPCM(sampleRate, channels, 16), &status);
    // writePackets takes a 32-bit count, so more frames are refused as an I/O error instead of
    // being cut.
    if (file && frames > std::numeric_limits<std::uint32_t>::max())
        status = kAudioFileIOError;
    else if (file)
        status = file->writePackets(samples, std::uint32_t(frames));
    // On an earlier failure, close is left to the file's destructor, and its status is not
    // reported.
    if (file && status == kAudioNoErr)
        status = file->close();
    if (status != kAudioNoErr && error)
        *error = "can't write " + path + " (" + std::to_string(status) + ")";
    return status == kAudioNoErr;
}

}
