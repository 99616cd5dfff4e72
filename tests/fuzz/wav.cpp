// The WAV reader: the microphone stand-in reads any file it is given, and the mixed sound files
// come from the bundle or the Documents folder.
#include "FuzzSupport.h"

#include "platform/audio/AudioFile.h"

#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zolto::fuzz::initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace platform;
    const QString path = zolto::fuzz::writeScratch("input.wav", data, size);
    OSStatus status = kAudioNoErr;
    if (auto file = AudioFile::open(path, &status)) {
        const AudioStreamBasicDescription format = file->dataFormat();
        std::vector<unsigned char> buffer(std::size_t(format.bytesPerFrame) * 1024);
        // Read as the file backend does, buffer by buffer, and a few odd positions.
        std::int64_t at = 0;
        for (int i = 0; i < 64; ++i) {
            std::uint32_t packets = 1024;
            if (file->readPackets(at, &packets, buffer.data()) != kAudioNoErr || packets == 0)
                break;
            at += packets;
        }
        for (std::int64_t start : { std::int64_t(-1), file->packetCount() - 1, file->packetCount(), std::int64_t(1) << 40 }) {
            std::uint32_t packets = 3;
            (void)file->readPackets(start, &packets, buffer.data());
        }
    }
    auto samples = AudioFile::read16Bit(path, false);
    (void)samples;
    return 0;
}
