#pragma once

#include "voice/AQPlayerBuffer.h"
#include "voice/TalkAnimationFromFile.h"

#include <memory>

// A talk animation for a sound held in memory: the mouth follows the buffer's loudness, and at the
// first frame the buffer itself goes to the delegate to be mixed into the output. Main thread only.

namespace zolto {

class TalkAnimationFromBuffer : public TalkAnimationFromFile {
public:
    // Implemented by the owner that mixes memory sounds into its output; found on the animation's
    // delegate. Without it the buffer is not played.
    class Delegate {
    public:
        virtual ~Delegate() = default;
        virtual void animationPlayAQPlayerFile(const std::shared_ptr<AQPlayerFile>& file) { (void)file; }
    };

    TalkAnimationFromBuffer() = default;

    // The buffer's levels when it is ready; while it converts (or was cancelled) the mouth stays
    // closed.
    void calcAudioChunks() override;
    void playSound() override;
    void audioQueuePlayAQPlayerFile(const std::shared_ptr<AQPlayerFile>& file);

    const std::shared_ptr<AQPlayerBuffer>& playerBuffer() const { return m_playerBuffer; }
    void setPlayerBuffer(std::shared_ptr<AQPlayerBuffer> buffer) { m_playerBuffer = std::move(buffer); }

private:
    std::shared_ptr<AQPlayerBuffer> m_playerBuffer;
};

}
