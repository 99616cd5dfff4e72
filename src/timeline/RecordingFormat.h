#pragma once

// The sample format shared by the recorder, the player, the voice processor and the recording
// timeline: signed 16-bit mono PCM at the process-wide recording rate. The rate is set once at
// launch, before any audio object or the shared recording exists, and only read afterwards.

namespace zolto {

inline int s_APP_RECORD_SAMPLE_RATE = 22050;

}
