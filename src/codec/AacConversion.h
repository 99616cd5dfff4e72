#pragma once

#include <QString>

// A whole sound file (any format libavformat reads) to AAC at the input's sample rate and channel
// count, the packets written as CAF by platform::CafWriter. One conversion per call, any thread.

namespace zolto {

class AacConversion {
public:
    // False when a step fails, with the reason logged and put in error; no output file is left.
    static bool convert(const QString& inputPath, const QString& outputPath, QString& error);
};

}
