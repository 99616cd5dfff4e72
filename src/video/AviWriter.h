#pragma once

#include <QString>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

// The app's own small AVI writer for the path without an AAC encoder: Motion-JPEG frames ("00dc")
// and 16-bit PCM sound ("01wb") in one "movi" list that always starts at byte 4096 (a "JUNK"
// filler pads the header), every chunk padded to 4 bytes with the padding counted in its size,
// and an "idx1" index. Sizes are fixed by seeking back, so the file is written in one pass; it is
// complete only after close(). One thread at a time.

namespace zolto {

class AviWriter {
public:
    // The sound stream's description (1 channel, 16 bits, the recording rate on the app's path).
    struct Audio {
        int channels = 1;
        int bits = 16;
        int sampleRate = 22050;
        int blockAlign() const { return channels * (bits / 8); }
    };

    static constexpr qint64 kMovieListOffset = 4096;

    // Creates or truncates the file; nullptr when it cannot be opened for writing.
    static std::unique_ptr<AviWriter> open(const QString& path, int width, int height, const char codec[4],
        int frameRate, const Audio* audio);
    // A writer destroyed without close() closes its file as it stands (sizes not fixed).
    ~AviWriter();
    AviWriter(const AviWriter&) = delete;
    AviWriter& operator=(const AviWriter&) = delete;

    void addFrame(const void* bytes, int length);
    void addAudio(const void* bytes, int length);

    // Fixes the sizes, writes the index and closes the file. False when any write failed (a full
    // disk): the file is then not to be used.
    bool close();

    int videoFrames() const { return m_videoLength; }
    std::int64_t audioSamples() const { return m_audioLength; }

private:
    AviWriter(std::FILE* file, int width, int height, const char codec[4], int frameRate, const Audio* audio);

    void addChunk(const char id[4], bool isAudio, const void* bytes, int length);
    void writeHeaderList();
    void writeStreamHeader(const char type[4], const char handler[4], int rate, std::int64_t length,
        int bufferSize, std::uint32_t quality, int sampleSize);
    void put32(std::uint32_t v);
    void put16(std::uint16_t v);
    void putChars(const char* text, size_t n);
    // Overwrites the 32-bit size at sizeFieldPos with the bytes between its end and the position now.
    void fixSize(long sizeFieldPos);

    std::FILE* m_file = nullptr;
    int m_width;
    int m_height;
    char m_codec[4];
    int m_frameRate;
    bool m_hasAudio;
    Audio m_audio;
    long m_movieSizePos = 0;
    // One entry per chunk: the chunk's size field, with the top bit set for sound.
    std::vector<std::uint32_t> m_index;
    int m_videoLength = 0;
    std::int64_t m_audioLength = 0;
    bool m_writeFailed = false;
};

}
