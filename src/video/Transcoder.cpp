/*
 * Accepts a small subset of an ffmpeg command line that turns numbered image frames, plus an
 * optional sound file, into a video. main_ffmpeg turns argv into a QStringList, parseArguments
 * checks it and builds Options, and Transcoder::run finds the frame files on disk. run then hands
 * them, with the options and callbacks, to the encoding module's transcode(). Results follow
 * FFmpeg's convention: 0 means success, a negative value means failure, and -ENOENT means no frame
 * exists.
 */
#include "video/Transcoder.h"
#include "platform/core/Log.h"
#include "video/VideoCodecLoader.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cerrno>

namespace zolto {

namespace {

constexpr int kStartNumberRange = 5; // the first frame may be numbered 0 to 4, as image2 allows
constexpr int kFailure = -1;
constexpr int kNoSuchFile = -ENOENT; // FFmpeg's AVERROR(ENOENT)

// True only for a whole number above zero; value is overwritten even when the result is false.
bool parsePositive(const QString& text, long long& value)
{
    bool ok = false;
    value = text.toLongLong(&ok);
    return ok && value > 0;
}

// The frame files in play order: from the first that exists among numbers 0 to 4, up to the first gap.
bool findFrames(const QString& pattern, std::vector<QString>& framePaths, QString& error, int& code)
{
    QString text;
    int first = -1;
    // Each expansion also checks the pattern's syntax, so a bad pattern stops the search at once
    // with its message.
    for (int n = 0; n < kStartNumberRange; ++n) {
        QString path = Transcoder::expandPattern(pattern, n, &text);
        if (path.isEmpty()) {
            error = text;
            code = kFailure;
            return false;
        }
        // isSymLink is tested as well because exists() follows links and is false for a dangling
        // one.
        if (QFileInfo(path).isSymLink() || QFileInfo::exists(path)) {
            first = n;
            break;
        }
    }
    if (first < 0) {
        error = QString("no frames match %1").arg(pattern);
        code = kNoSuchFile;
        return false;
    }
    // Take pattern img%03d.png with files img001.png to img120.png and img122.png. The first loop
    // stops at n = 1, this loop collects 001 to 120, and img122.png is never used.
    for (int n = first;; ++n) {
        QString path = Transcoder::expandPattern(pattern, n);
        QFileInfo info(path);
        // A dangling link still counts: reading it fails the run instead of shortening the video.
        if (!info.isSymLink() && !info.exists())
            break;
        framePaths.push_back(path);
    }
    return true;
}

}

std::optional<Transcoder::Options> Transcoder::parseArguments(const QStringList& arguments, QString* error)
{
    // Every refusal returns nullopt and, when error is given, stores the reason there.
    auto refuse = [error](const QString& text) -> std::optional<Options> {
        if (error)
            *error = text;
        return std::nullopt;
    };
    Options options;
    bool haveImages = false;
    bool haveAudio = false;
    // Options seen since the last input; they belong to the next input or, at the end, the output.
    QString pendingFormat;
    long long pendingRate = 0;
    QString pendingAudioCodec;
    QString pendingVideoCodec;
    long long pendingBitRate = 0;
    int pendingWidth = 0, pendingHeight = 0;

    // Index 0 is the program name.
    int i = 1;
    const int n = int(arguments.size());
    // Consumes the next argument as the option's value by advancing i; returns false when the
    // option is the last argument.
    auto value = [&](const QString& option, QString& out) {
        if (i + 1 >= n)
            return false;
        out = arguments[++i];
        (void)option;
        return true;
    };
    for (; i < n; ++i) {
        const QString& a = arguments[i];
        QString v;
        if (a == "-y") {
            options.overwrite = true;
        } else if (a == "-f") {
            if (!value(a, v))
                return refuse("option -f needs a value");
            if (v != "image2")
                return refuse(QString("unsupported input format '%1' (only image2)").arg(v));
            pendingFormat = v;
        } else if (a == "-r") {
            // The rate must be 1 to 1000. It is held until the next -i, or at the end it becomes
            // the output rate.
            if (!value(a, v) || !parsePositive(v, pendingRate) || pendingRate > 1000)
                return refuse(QString("bad frame rate '%1'").arg(v));
        } else if (a == "-acodec" || a == "-c:a") {
            if (!value(a, v))
                return refuse(QString("option %1 needs a value").arg(a));
            if (v != "copy")
                return refuse(QString("unsupported sound codec '%1' (only copy)").arg(v));
            pendingAudioCodec = v;
        } else if (a == "-vcodec" || a == "-c:v") {
            if (!value(a, v))
                return refuse(QString("option %1 needs a value").arg(a));
            if (v != "mpeg4")
                return refuse(QString("unsupported video codec '%1' (only mpeg4)").arg(v));
            pendingVideoCodec = v;
        } else if (a == "-b" || a == "-b:v") {
            if (!value(a, v) || !parsePositive(v, pendingBitRate))
                return refuse(QString("bad bit rate '%1'").arg(v));
        } else if (a == "-s") {
            // Takes 1 to 5 digits per side, as in 640x480; zero or odd sizes are refused below.
            static const QRegularExpression size("^(\\d{1,5})x(\\d{1,5})$");
            if (!value(a, v))
                return refuse("option -s needs a value");
            auto m = size.match(v);
            if (!m.hasMatch())
                return refuse(QString("bad video size '%1'").arg(v));
            pendingWidth = m.captured(1).toInt();
            pendingHeight = m.captured(2).toInt();
            if (pendingWidth <= 0 || pendingHeight <= 0 || pendingWidth % 2 || pendingHeight % 2)
                return refuse(QString("bad video size '%1'").arg(v));
        } else if (a == "-i") {
            if (!value(a, v) || v.isEmpty())
                return refuse("option -i needs a file");
            // Output options are allowed only after the last input. pendingWidth alone stands for
            // -s because both sizes are set together.
            if (!pendingAudioCodec.isEmpty() || !pendingVideoCodec.isEmpty() || pendingBitRate || pendingWidth)
                return refuse("output options given before an input");
            // An input without a preceding -f image2 is taken as the sound file.
            if (pendingFormat == "image2") {
                if (haveImages)
                    return refuse("more than one image sequence");
                haveImages = true;
                options.imagePattern = v;
                if (pendingRate)
                    options.inputFrameRate = int(pendingRate);
            } else {
                if (haveAudio)
                    return refuse("more than one sound input");
                if (pendingRate)
                    return refuse("a frame rate for the sound input");
                haveAudio = true;
                options.audioPath = v;
            }
            // -f and -r apply to one input only, so they are cleared before the next input.
            pendingFormat.clear();
            pendingRate = 0;
        } else if (a.startsWith('-')) {
            return refuse(QString("unsupported option '%1'").arg(a));
        } else {
            // A bare argument is the output file and must come last.
            if (i != n - 1)
                return refuse(QString("unexpected argument '%1' before the end").arg(a));
            options.outputPath = a;
        }
    }
    if (!haveImages)
        return refuse("no image sequence given (-f image2 -i PATTERN)");
    if (options.outputPath.isEmpty())
        return refuse("no output file given");
    if (!pendingFormat.isEmpty())
        return refuse("-f given after the last input");
    if (haveAudio && pendingAudioCodec != "copy")
        return refuse("the sound must be copied (-acodec copy)");
    // A -r after the last input sets the output rate, which must equal the input rate: -r 12 -i …
    // -r 12 out.mp4 passes, but -r 24 at the end is refused.
    options.outputFrameRate = int(pendingRate);
    if (options.outputFrameRate && options.outputFrameRate != options.inputFrameRate)
        return refuse("frame-rate conversion is not supported: the output rate must equal the input rate");
    // Any -acodec counts here, and by now it can only be copy.
    options.copyAudio = !pendingAudioCodec.isEmpty();
    if (pendingBitRate)
        options.bitRate = pendingBitRate;
    options.width = pendingWidth;
    options.height = pendingHeight;
    QString patternError;
    // Expanding with n = 0 checks the pattern's syntax up front, so run() never starts on a
    // pattern it cannot expand.
    if (expandPattern(options.imagePattern, 0, &patternError).isEmpty())
        return refuse(patternError);
    return options;
}

QString Transcoder::expandPattern(const QString& pattern, int n, QString* error)
{
    QString out;
    int directives = 0;
    // 'img%03d.png' with n = 7 gives 'img007.png', '%5d' pads with spaces to '    7', and '%%'
    // becomes a single '%'.
    for (int i = 0; i < pattern.size(); ++i) {
        QChar c = pattern[i];
        if (c != '%') {
            out += c;
            continue;
        }
        if (i + 1 < pattern.size() && pattern[i + 1] == '%') {
            out += '%';
            ++i;
            continue;
        }
        int j = i + 1;
        bool zeroPad = j < pattern.size() && pattern[j] == '0';
        if (zeroPad)
            ++j;
        int width = 0;
        // width < 100 stops the loop after at most three digits, so a long digit run cannot
        // overflow; any width over 32 is then refused.
        while (j < pattern.size() && pattern[j].isDigit() && width < 100)
            width = width * 10 + pattern[j++].digitValue();
        if (j >= pattern.size() || pattern[j] != 'd' || width > 32) {
            if (error)
                *error = QString("bad file-name pattern '%1': only %d, %Nd, %0Nd and %% are understood").arg(pattern);
            return {};
        }
        // rightJustified only pads, so a number wider than the field is kept whole.
        out += QString::number(n).rightJustified(width, zeroPad ? QChar('0') : QChar(' '));
        ++directives;
        i = j;
    }
    // Exactly one directive is required; a pattern with none would give the same name to every
    // frame.
    if (directives != 1) {
        if (error)
            *error = QString("bad file-name pattern '%1': it needs exactly one frame-number directive").arg(pattern);
        return {};
    }
    return out;
}

QString Transcoder::escapeForPattern(const QString& literal)
{
    // Doubling each % lets a literal name sit inside a pattern and come out of expandPattern
    // unchanged.
    QString out = literal;
    out.replace('%', "%%");
    return out;
}

int Transcoder::run(const Options& options, const Progress& progress, const Duration& duration)
{
    // Cleared first so that lastError() describes only this run.
    m_lastError.clear();
    QString error;
    int code = kFailure;
    std::vector<QString> framePaths;
    if (findFrames(options.imagePattern, framePaths, error, code)) {
        // When the module cannot be loaded, error receives the loader's reason.
        if (VideoCodec* codec = VideoCodecLoader::codec(&error))
            code = codec->transcode(options, framePaths, progress, duration, error);
        else
            code = kFailure;
    }
    if (code != 0) {
        // An old result must not survive a failed run and pass for this one.
        if (options.overwrite)
            QFile::remove(options.outputPath);
        // A failure that has no message still gets a general one.
        m_lastError = error.isEmpty() ? QString("the transcode failed") : error;
    }
    return code;
}

int main_ffmpeg(int argc, const char* const* argv, const Transcoder::Progress& progress,
    const Transcoder::Duration& duration, QString* error, const std::function<bool(QString& error)>& waitForAudio,
    const std::function<bool()>& audioReady, const std::function<bool()>& cancelled)
{
    QStringList arguments;
    // A null argv entry becomes an empty argument instead of being dropped, so the later arguments
    // keep their positions.
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromUtf8(argv[i] ? argv[i] : "");
    QString text;
    int code = kFailure;
    if (auto options = Transcoder::parseArguments(arguments, &text)) {
        // The callbacks are not command-line options, so they are attached after parsing.
        options->waitForAudio = waitForAudio;
        options->audioReady = audioReady;
        options->cancelled = cancelled;
        Transcoder transcoder;
        code = transcoder.run(*options, progress, duration);
        text = transcoder.lastError();
    }
    // Failures are logged and copied to error; success leaves error untouched.
    if (code != 0) {
        platform::Log::print("main_ffmpeg: %s\n", qPrintable(text));
        if (error)
            *error = text;
    }
    return code;
}

}
