#pragma once

#include <cstdint>
#include <memory>
#include <vector>

// One buffer of an audio queue. The queue allocates and owns it; the pointer handed out stays valid
// until the queue is disposed. The app fills (output) or reads (input) audioData and sets or reads
// audioDataByteSize; the queue never touches a buffer while the app holds it.

namespace platform {

struct AudioQueueBuffer {
    std::uint32_t audioDataBytesCapacity = 0;
    void* audioData = nullptr;
    std::uint32_t audioDataByteSize = 0;
    void* userData = nullptr;
};

using AudioQueueBufferRef = AudioQueueBuffer*;

// The storage behind a queue's buffers.
class AudioQueueBufferStore {
public:
    AudioQueueBufferRef allocate(std::uint32_t bytes)
    {
        auto entry = std::make_unique<Entry>();
        entry->bytes.assign(bytes, 0);
        entry->buffer.audioDataBytesCapacity = bytes;
        entry->buffer.audioData = entry->bytes.data();
        m_entries.push_back(std::move(entry));
        return &m_entries.back()->buffer;
    }
    bool owns(AudioQueueBufferRef buffer) const
    {
        for (const auto& e : m_entries)
            if (&e->buffer == buffer)
                return true;
        return false;
    }
    void clear() { m_entries.clear(); }

private:
    struct Entry {
        AudioQueueBuffer buffer;
        std::vector<unsigned char> bytes;
    };
    std::vector<std::unique_ptr<Entry>> m_entries;
};

}
