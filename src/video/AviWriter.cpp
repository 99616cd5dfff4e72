/*
 * Writes a Motion-JPEG AVI with optional PCM sound in one pass, then patches it. open() writes the
 * RIFF header, a header list padded with JUNK up to kMovieListOffset, and starts the movi list.
 * addFrame and addAudio append chunks and keep each chunk's size in m_index. close() patches the
 * movi size, writes the idx1 index, rewrites the header list in place with the final frame and
 * sample counts, and patches the RIFF size. Any failed write sets m_writeFailed, which only
 * close() reports, so the call order is open, any adds, then one close.
 */
#include "video/AviWriter.h"

#include <QFile>
#include <cstring>

namespace zolto {

namespace {
// kHasIndex is the main header's flag that an idx1 index follows; kKeyFrame marks every index
// entry as a key frame.
constexpr std::uint32_t kHasIndex = 16;
constexpr std::uint32_t kKeyFrame = 16;
// An index entry is a chunk's padded size with this top bit set for sound, so a chunk must stay
// below 2^31 bytes.
constexpr std::uint32_t kAudioBit = 0x80000000u;
constexpr char kFiller[] = "JUNK IN THE CHUNK! ";
constexpr size_t kFillerLength = sizeof kFiller - 1; // 19
}

std::unique_ptr<AviWriter> AviWriter::open(const QString& path, int width, int height, const char codec[4],
    int frameRate, const Audio* audio)
{
    if (width <= 0 || height <= 0 || frameRate <= 0)
        return nullptr;
    // Truncates any existing file; update mode lets close() seek back and rewrite the headers.
    std::FILE* f = std::fopen(QFile::encodeName(path).constData(), "w+b");
    if (!f)
        return nullptr;
    std::unique_ptr<AviWriter> writer(new AviWriter(f, width, height, codec, frameRate, audio));
    writer->putChars("RIFF", 4);
    // The RIFF size, patched in close() to the file length minus 8.
    writer->put32(0);
    writer->putChars("AVI ", 4);
    // Written now with zero lengths; close() writes it again over the same bytes.
    writer->writeHeaderList();
    writer->putChars("LIST", 4);
    // Where the movi list's size field lies, patched by fixSize in close().
    writer->m_movieSizePos = std::ftell(f);
    writer->put32(0);
    writer->putChars("movi", 4);
    writer->m_index.reserve(1024);
    return writer;
}

AviWriter::AviWriter(std::FILE* file, int width, int height, const char codec[4], int frameRate, const Audio* audio)
    : m_file(file)
    , m_width(width)
    , m_height(height)
    , m_frameRate(frameRate)
    , m_hasAudio(audio != nullptr)
    , m_audio(audio ? *audio : Audio {})
{
    std::memcpy(m_codec, codec, 4);
}

AviWriter::~AviWriter()
{
    if (m_file)
        std::fclose(m_file);
}

void AviWriter::put32(std::uint32_t v)
{
    // Little-endian: 0x12345678 is written as 78 56 34 12.
    unsigned char b[4] = { uchar(v), uchar(v >> 8), uchar(v >> 16), uchar(v >> 24) };
    if (std::fwrite(b, 1, 4, m_file) != 4)
        m_writeFailed = true;
}

void AviWriter::put16(std::uint16_t v)
{
    unsigned char b[2] = { uchar(v), uchar(v >> 8) };
    if (std::fwrite(b, 1, 2, m_file) != 2)
        m_writeFailed = true;
}

void AviWriter::putChars(const char* text, size_t n)
{
    if (n && std::fwrite(text, 1, n, m_file) != n)
        m_writeFailed = true;
}

// A size field counts the bytes after itself: field at 100 and position 160 gives 56. The position
// is restored so writing continues at the end.
void AviWriter::fixSize(long sizeFieldPos)
{
    long now = std::ftell(m_file);
    if (now < 0 || std::fseek(m_file, sizeFieldPos, SEEK_SET) != 0) {
        m_writeFailed = true;
        return;
    }
    put32(std::uint32_t(now - sizeFieldPos - 4));
    if (std::fseek(m_file, now, SEEK_SET) != 0)
        m_writeFailed = true;
}

void AviWriter::writeStreamHeader(const char type[4], const char handler[4], int rate, std::int64_t length,
    int bufferSize, std::uint32_t quality, int sampleSize)
{
    putChars("strh", 4);
    put32(56);
    putChars(type, 4);
    putChars(handler, 4);
    put32(0); // flags
    put32(0); // priority and language
    put32(0); // initial frames
    put32(1); // scale
    put32(std::uint32_t(rate));
    put32(0); // start
    put32(std::uint32_t(length));
    put32(std::uint32_t(bufferSize));
    put32(quality);
    put32(std::uint32_t(sampleSize));
    put32(0); // frame rectangle
    put32(0);
}

void AviWriter::writeHeaderList()
{
    // The uncompressed 24-bit frame size, used as both rate and buffer hints: 240x360 gives
    // 259200.
    const std::uint32_t frameBytes = std::uint32_t(m_width) * std::uint32_t(m_height) * 3;
    putChars("LIST", 4);
    long headerSizePos = std::ftell(m_file);
    put32(0);
    putChars("hdrl", 4);

    putChars("avih", 4);
    put32(56);
    // Microseconds per frame: 10 frames per second gives 100000.
    put32(std::uint32_t(1000000 / m_frameRate));
    put32(frameBytes); // maximum bytes per second
    put32(0); // padding granularity
    put32(kHasIndex);
    // Zero on the first write; the real count when close() rewrites the list.
    put32(std::uint32_t(m_videoLength)); // total frames
    put32(0); // initial frames
    // Stream count: video, plus sound when given.
    put32(m_hasAudio ? 2 : 1);
    put32(frameBytes); // suggested buffer size
    put32(std::uint32_t(m_width));
    put32(std::uint32_t(m_height));
    for (int i = 0; i < 4; ++i)
        put32(0);

    putChars("LIST", 4);
    long videoListPos = std::ftell(m_file);
    put32(0);
    putChars("strl", 4);
    writeStreamHeader("vids", m_codec, m_frameRate, m_videoLength, int(frameBytes), 0, 0);
    putChars("strf", 4);
    put32(40);
    put32(40);
    put32(std::uint32_t(m_width));
    put32(std::uint32_t(m_height));
    put16(1); // planes
    put16(24); // bits per pixel
    putChars(m_codec, 4);
    put32(frameBytes);
    put32(0);
    put32(0);
    put32(0);
    put32(0);
    fixSize(videoListPos);

    if (m_hasAudio) {
        const int blockAlign = m_audio.blockAlign();
        putChars("LIST", 4);
        long audioListPos = std::ftell(m_file);
        put32(0);
        putChars("strl", 4);
        // The sound stream's handler is the PCM format tag 1 as four bytes.
        const char pcmHandler[4] = { 1, 0, 0, 0 };
        writeStreamHeader("auds", pcmHandler, m_audio.sampleRate, m_audioLength, m_audio.sampleRate * blockAlign,
            0xffffffffu, blockAlign);
        putChars("strf", 4);
        put32(18);
        put16(1); // PCM
        put16(std::uint16_t(m_audio.channels));
        put32(std::uint32_t(m_audio.sampleRate));
        put32(std::uint32_t(m_audio.sampleRate * blockAlign));
        put16(std::uint16_t(blockAlign));
        put16(std::uint16_t(m_audio.bits));
        put16(0);
        fixSize(audioListPos);
    }
    fixSize(headerSizePos);

    putChars("JUNK", 4);
    long junkSizePos = std::ftell(m_file);
    put32(0);
    long at = std::ftell(m_file);
    // Pads in pieces of at most 19 filler bytes until kMovieListOffset, so the movi list always
    // starts at the same offset on both writes; a failed ftell skips the padding.
    while (at >= 0 && at < kMovieListOffset) {
        size_t n = std::min<size_t>(kFillerLength, size_t(kMovieListOffset - at));
        putChars(kFiller, n);
        at += long(n);
    }
    fixSize(junkSizePos);
}

void AviWriter::addChunk(const char id[4], bool isAudio, const void* bytes, int length)
{
    if (length < 0)
        length = 0;
    // Each chunk is padded to a multiple of four: length 10 gets 2 zero bytes and size 12, which
    // both the chunk header and the index record.
    const int pad = length % 4 ? 4 - length % 4 : 0;
    const std::uint32_t size = std::uint32_t(length + pad);
    m_index.push_back(isAudio ? (size | kAudioBit) : size);
    putChars(id, 4);
    put32(size);
    putChars(static_cast<const char*>(bytes), size_t(length));
    static const char zeros[4] = {};
    putChars(zeros, size_t(pad));
    if (isAudio)
        m_audioLength += size / std::uint32_t(m_audio.blockAlign());
    else
        ++m_videoLength;
}

void AviWriter::addFrame(const void* bytes, int length)
{
    addChunk("00dc", false, bytes, length);
}

void AviWriter::addAudio(const void* bytes, int length)
{
    addChunk("01wb", true, bytes, length);
}

bool AviWriter::close()
{
    // A second close finds no file and fails.
    if (!m_file)
        return false;
    fixSize(m_movieSizePos);

    putChars("idx1", 4);
    long indexSizePos = std::ftell(m_file);
    put32(0);
    // Offsets count from the "movi" tag, so the first chunk is at 4; each chunk takes 8 header
    // bytes plus its size, so after a 12-byte chunk the next is at 24.
    std::uint32_t offset = 4;
    for (std::uint32_t entry : m_index) {
        const bool isAudio = entry & kAudioBit;
        const std::uint32_t size = entry & ~kAudioBit;
        putChars(isAudio ? "01wb" : "00dc", 4);
        put32(kKeyFrame);
        put32(offset);
        put32(size);
        offset += size + 8;
    }
    fixSize(indexSizePos);

    // The file's full length, taken before the header rewrite moves the position back.
    long end = std::ftell(m_file);
    // The header list has the same length when rewritten, so the filler still ends at 4096.
    if (std::fseek(m_file, 12, SEEK_SET) != 0)
        m_writeFailed = true;
    writeHeaderList();
    if (std::fseek(m_file, 4, SEEK_SET) != 0)
        m_writeFailed = true;
    put32(std::uint32_t(end - 8));
    // Buffered write errors may show only at flush or close.
    if (std::fflush(m_file) != 0 || std::ferror(m_file))
        m_writeFailed = true;
    if (std::fclose(m_file) != 0)
        m_writeFailed = true;
    m_file = nullptr;
    return !m_writeFailed;
}

}
