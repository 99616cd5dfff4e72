/*
 * Collects AAC packets in memory and, at finish(), writes a whole CAF file in one pass: header,
 * format description, an esds-style magic cookie, the packet table with every packet size, then
 * the data chunk. Numbers are big-endian throughout. A writer destroyed before a successful finish
 * deletes its file, and a failed finish deletes it too. readPacketTable reads back only the packet
 * table's header, skipping other chunks by their sizes.
 */
#include "platform/audio/CafWriter.h"

#include <QFile>
#include <cerrno>
#include <cstring>

namespace platform {

namespace {

constexpr std::uint32_t kFormatMPEG4AAC = 0x61616320; // 'aac '
constexpr std::uint32_t kAACObjectTypeLC = 2;

void putU8(QByteArray& out, unsigned v) { out.append(char(v & 0xff)); }
void putU16(QByteArray& out, std::uint32_t v)
{
    putU8(out, v >> 8);
    putU8(out, v);
}
void putU24(QByteArray& out, std::uint32_t v)
{
    putU8(out, v >> 16);
    putU16(out, v);
}
void putU32(QByteArray& out, std::uint32_t v)
{
    putU16(out, v >> 16);
    putU16(out, v);
}
void putU64(QByteArray& out, std::uint64_t v)
{
    putU32(out, std::uint32_t(v >> 32));
    putU32(out, std::uint32_t(v));
}
void putF64(QByteArray& out, double d)
{
    std::uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    putU64(out, bits);
}

// Variable-length integer of the packet table: 7 bits per byte, most significant first, the top
// bit set on every byte but the last.
void putVarInt(QByteArray& out, std::uint64_t v)
{
    // Ten 7-bit groups cover all 64 bits.
    unsigned char bytes[10];
    int n = 0;
    // Example: 300 gives the low group 0x2C, then 0x02; they are emitted as 0x82 0x2C.
    do {
        bytes[n++] = v & 0x7f;
        v >>= 7;
    } while (v);
    for (int i = n - 1; i >= 0; --i)
        putU8(out, bytes[i] | (i ? 0x80 : 0));
}

// An MPEG-4 descriptor: tag, length in the 7-bit form, payload.
void putDescriptor(QByteArray& out, unsigned tag, const QByteArray& payload)
{
    putU8(out, tag);
    putVarInt(out, std::uint64_t(payload.size()));
    out.append(payload);
}

// Each CAF chunk is a four-byte type, a 64-bit payload size, then the payload.
QByteArray chunk(const char* type, const QByteArray& payload)
{
    QByteArray out;
    out.append(type, 4);
    putU64(out, std::uint64_t(payload.size()));
    out.append(payload);
    return out;
}

bool writeAll(std::FILE* f, const QByteArray& bytes)
{
    // Empty arrays count as written, so fwrite is never asked for zero bytes.
    return bytes.isEmpty() || std::fwrite(bytes.constData(), 1, size_t(bytes.size()), f) == size_t(bytes.size());
}

}

std::unique_ptr<CafWriter> CafWriter::create(const QString& path, const Description& description, QString* error)
{
    std::FILE* f = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!f) {
        if (error)
            *error = QString("cannot create %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return nullptr;
    }
    return std::unique_ptr<CafWriter>(new CafWriter(f, path, description));
}

CafWriter::CafWriter(std::FILE* file, QString path, Description description)
    : m_file(file)
    , m_path(std::move(path))
    , m_description(std::move(description))
{
}

CafWriter::~CafWriter()
{
    if (m_file)
        std::fclose(m_file);
    if (!m_finished)
        QFile::remove(m_path);
}

void CafWriter::addPacket(const void* data, int size)
{
    // Empty or negative packets are ignored, so the packet table never records a zero size.
    if (size <= 0)
        return;
    m_data.append(static_cast<const char*>(data), size);
    m_packetSizes.push_back(size);
    // The largest packet goes into the cookie's buffer-size field at finish().
    m_maxPacketSize = std::max(m_maxPacketSize, size);
}

QByteArray CafWriter::aacMagicCookie(const QByteArray& audioSpecificConfig, std::uint32_t averageBitRate,
    std::uint32_t maxPacketSize)
{
    // The audio-specific config nests inside the decoder config, which nests in the ES descriptor
    // alongside the SL config; every length uses the same 7-bit form as the packet table.
    QByteArray decoderConfig;
    putU8(decoderConfig, 0x40); // object type: MPEG-4 audio
    putU8(decoderConfig, 0x15); // stream type audio (5 << 2) | reserved bit
    putU24(decoderConfig, maxPacketSize);
    putU32(decoderConfig, averageBitRate);
    // The average bitrate fills both bitrate fields.
    putU32(decoderConfig, averageBitRate);
    putDescriptor(decoderConfig, 0x05, audioSpecificConfig);

    QByteArray es;
    putU16(es, 0); // ES id
    putU8(es, 0); // no dependency, URL or OCR stream
    putDescriptor(es, 0x04, decoderConfig);
    QByteArray sl;
    putU8(sl, 0x02); // predefined: MP4 file
    putDescriptor(es, 0x06, sl);

    QByteArray cookie;
    putU32(cookie, 0); // version and flags of the esds box
    putDescriptor(cookie, 0x03, es);
    return cookie;
}

bool CafWriter::finish(std::int64_t validFrames, std::int32_t primingFrames, QString* error)
{
    if (!m_file) {
        if (error)
            *error = "the CAF file is already closed";
        return false;
    }
    const std::int64_t packets = std::int64_t(m_packetSizes.size());
    const std::int64_t totalFrames = packets * m_description.framesPerPacket;
    if (validFrames < 0)
        validFrames = 0;
    // The table must satisfy packets × framesPerPacket = priming + valid + remainder; e.g. 10
    // packets of 1024 frames with 2112 priming and 8000 valid leave a remainder of 128.
    std::int64_t remainder = totalFrames - primingFrames - validFrames;
    // Claiming 9000 valid frames instead: valid becomes 10240 − 2112 = 8128 and the remainder 0.
    if (remainder < 0) {
        // More frames claimed than the packets hold: trust the packets.
        validFrames = std::max<std::int64_t>(0, totalFrames - primingFrames);
        remainder = totalFrames - primingFrames - validFrames;
        // Priming alone exceeds the packets: all frames count as priming and none as valid.
        if (remainder < 0) {
            primingFrames = std::int32_t(totalFrames);
            remainder = 0;
            validFrames = 0;
        }
    }

    QByteArray out;
    out.append("caff", 4);
    putU16(out, 1); // file version
    putU16(out, 0); // flags

    QByteArray desc;
    putF64(desc, m_description.sampleRate);
    putU32(desc, kFormatMPEG4AAC);
    // The format-flags slot carries the AAC object type here.
    putU32(desc, kAACObjectTypeLC);
    putU32(desc, 0); // bytes per packet: variable
    putU32(desc, std::uint32_t(m_description.framesPerPacket));
    putU32(desc, std::uint32_t(m_description.channels));
    putU32(desc, 0); // bits per channel: compressed
    out.append(chunk("desc", desc));

    out.append(chunk("kuki",
        aacMagicCookie(m_description.audioSpecificConfig, m_description.averageBitRate,
            std::uint32_t(m_maxPacketSize))));

    QByteArray pakt;
    putU64(pakt, std::uint64_t(packets));
    putU64(pakt, std::uint64_t(validFrames));
    putU32(pakt, std::uint32_t(primingFrames));
    putU32(pakt, std::uint32_t(remainder));
    for (int size : m_packetSizes)
        putVarInt(pakt, std::uint64_t(size));
    out.append(chunk("pakt", pakt));

    QByteArray dataHeader;
    dataHeader.append("data", 4);
    // The size covers the four-byte edit count as well as the packets.
    putU64(dataHeader, std::uint64_t(m_data.size()) + 4);
    putU32(dataHeader, 0); // edit count
    out.append(dataHeader);

    bool ok = writeAll(m_file, out) && writeAll(m_file, m_data);
    // Flush and close run even after a failed write, so the handle is always released; any failing
    // step makes the whole finish fail.
    ok = (std::fflush(m_file) == 0) && ok;
    ok = (std::fclose(m_file) == 0) && ok;
    m_file = nullptr;
    // Frees the buffered audio; a second finish sees the null handle and reports the file as
    // closed.
    m_data.clear();
    if (!ok) {
        if (error)
            *error = QString("cannot write %1").arg(m_path);
        QFile::remove(m_path);
        return false;
    }
    m_finished = true;
    return true;
}

std::optional<CafWriter::PacketTable> CafWriter::readPacketTable(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    auto readBE = [&file](int bytes, std::uint64_t& value) {
        QByteArray b = file.read(bytes);
        if (b.size() != bytes)
            return false;
        value = 0;
        for (char c : b)
            value = (value << 8) | std::uint8_t(c);
        return true;
    };
    // Eight bytes: the "caff" type plus version and flags, which are not checked.
    QByteArray magic = file.read(8);
    if (magic.size() != 8 || !magic.startsWith("caff"))
        return std::nullopt;
    while (!file.atEnd()) {
        QByteArray type = file.read(4);
        std::uint64_t size = 0;
        if (type.size() != 4 || !readBE(8, size))
            return std::nullopt;
        // Only the table's fixed header is read; the per-packet sizes after it are left unread.
        if (type == "pakt") {
            std::uint64_t packets, valid, priming, remainder;
            if (!readBE(8, packets) || !readBE(8, valid) || !readBE(4, priming) || !readBE(4, remainder))
                return std::nullopt;
            PacketTable table;
            table.packets = std::int64_t(packets);
            table.validFrames = std::int64_t(valid);
            table.primingFrames = std::int32_t(priming);
            table.remainderFrames = std::int32_t(remainder);
            return table;
        }
        // An all-ones size cannot be skipped by seeking, so the search gives up there.
        if (size == std::uint64_t(-1) || !file.seek(file.pos() + qint64(size)))
            return std::nullopt;
    }
    // Reaching the end without a pakt chunk, or any short read, yields nothing.
    return std::nullopt;
}

}
