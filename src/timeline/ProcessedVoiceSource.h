#pragma once

#include <cstdint>

// What the recording timeline needs from the voice processor: a copy of the processed utterance
// that is ready but not yet played. The voice processor implements it; the interface lives here
// because the timeline sits below the voice library. copyBuffer is called on the main thread, with
// the timeline's lock held; the implementation takes its own lock.

namespace zolto {

class ProcessedVoiceSource {
public:
    virtual ~ProcessedVoiceSource() = default;
    // Copies at most frames samples into dst; answers the number copied.
    virtual int copyBuffer(int16_t* dst, int frames) = 0;
};

}
