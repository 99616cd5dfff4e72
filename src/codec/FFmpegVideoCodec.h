#pragma once

#include "codec/VideoCodec.h"

// The encoding module's codec: the interface implemented on the FFmpeg libraries linked into the
// module. Stateless; one instance for the life of the module.

namespace zolto {

class FFmpegVideoCodec final : public VideoCodec {
public:
    int interfaceVersion() const override { return kInterfaceVersion; }
    void setLogEnabled(bool enabled) override;
    int transcode(const TranscodeOptions& options, const std::vector<QString>& framePaths, const Progress& progress,
        const Duration& duration, QString& error) override;
    bool convertToAAC(const QString& inputPath, const QString& outputPath, QString& error) override;
    bool hasEncoder(std::uint32_t formatId) const override;
};

}

// The module's entry, found by name with QLibrary::resolve.
extern "C" Q_DECL_EXPORT zolto::VideoCodec* zolto_video_codec();
