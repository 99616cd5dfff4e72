#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

// Writes AAC packets into a Core Audio Format file: the "caff" header, then "desc" (the stream),
// "kuki" (the magic cookie: an MPEG-4 ES descriptor carrying the AudioSpecificConfig), "pakt" (the
// packet sizes and the priming and remainder frames) and "data". FFmpeg's CAF demuxer reads these
// files, although its muxer cannot write AAC. Packets are held in memory until finish() (a 45 s
// track is a few hundred kilobytes). One thread at a time.

namespace platform {

class CafWriter {
public:
    struct Description {
        double sampleRate = 22050;
        int channels = 1;
        int framesPerPacket = 1024;
        QByteArray audioSpecificConfig; // the encoder's extradata
        std::uint32_t averageBitRate = 0;
    };

    // The packet table as stored in "pakt".
    struct PacketTable {
        std::int64_t packets = 0;
        std::int64_t validFrames = 0;
        std::int32_t primingFrames = 0;
        std::int32_t remainderFrames = 0;
    };

    // Creates or truncates the file. Answers nullptr, with the reason in error, when it cannot.
    static std::unique_ptr<CafWriter> create(const QString& path, const Description& description,
        QString* error = nullptr);
    // A writer destroyed before a successful finish() removes its file: no half-written file stays.
    ~CafWriter();
    CafWriter(const CafWriter&) = delete;
    CafWriter& operator=(const CafWriter&) = delete;

    void addPacket(const void* data, int size);
    int packetCount() const { return int(m_packetSizes.size()); }

    // Writes every chunk and closes the file. validFrames is the number of real samples per channel;
    // primingFrames the encoder's delay. False (and the file removed) when a write fails.
    bool finish(std::int64_t validFrames, std::int32_t primingFrames, QString* error = nullptr);

    // The "kuki" payload for an AAC stream: version and flags, then the ES descriptor.
    static QByteArray aacMagicCookie(const QByteArray& audioSpecificConfig, std::uint32_t averageBitRate,
        std::uint32_t maxPacketSize);

    // Reads the "pakt" chunk of a CAF file (the demuxer does not pass the priming frames on).
    static std::optional<PacketTable> readPacketTable(const QString& path);

private:
    CafWriter(std::FILE* file, QString path, Description description);

    std::FILE* m_file = nullptr;
    QString m_path;
    Description m_description;
    QByteArray m_data;
    std::vector<int> m_packetSizes;
    int m_maxPacketSize = 0;
    bool m_finished = false;
};

}
