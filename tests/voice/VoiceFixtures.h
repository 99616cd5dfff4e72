#pragma once

#include "support/AudioFixtures.h"
#include "voice/SoundProcessing.h"

#include <mutex>

namespace zolto {

// The voice processor's own tests reach its utterance through this peer (a friend of the class);
// nothing outside the voice engine and its tests does.
struct SoundProcessingPeer {
    SoundProcessing& p;
    std::recursive_mutex& lock() { return p.processingLock(); }
    int& outputCount() { return p.mOutputCount; }
    float* output() { return p.mOutput; }
    int& trailingCut() { return p.mTrailingCut; }
    float& peak() { return p.mPeak; }
    int& rawCount() { return p.mRawCount; }
    std::int16_t* rawSamples() { return p.mRawSamples; }
    int& savedWordCount() { return p.mSavedWordCount; }
    int* savedWordLengths() { return p.mSavedWordLengths; }
    int* ringOffsets() { return p.m_ringOffsets; } // where each slot's tail lies in the shared room; -1: elsewhere
    int& silentBufferCount() { return p.mSilentBufferCount; }
    int& bufferCount() { return p.mBufferCount; }
    int& noiseAverage() { return p.mNoiseAverage; }
    int* levelBins() { return p.mLevelBins.get(); }
    int& nextLevelBin() { return p.mNextLevelBin; }
    int& soundMode() { return p.mSoundMode; }
    void setUtteranceDone(bool done) { p.mUtteranceDone = done; }
};

inline SoundProcessingPeer peer(SoundProcessing& p) { return { p }; }

}
