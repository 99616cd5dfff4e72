// Checks the generated bundle against what the parrot's scene reads from it: frame folders with
// enough frames in every device folder, sprite tables that match their pictures, sounds in the
// player's format with their loop windows, the icons and the two layouts.
#include "platform/core/Bundle.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QSet>
#include <QtEndian>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <optional>
#include <vector>

using platform::Bundle;

namespace {

struct DeviceFolder {
    const char* folder;
    QSize pixels;
    int pxPerPoint;
    const char* table;
};

const DeviceFolder kDevices[] = {
    {"AnimationsZoltoLow/", QSize(320, 480), 1, "coords.csv"},
    {"AnimationsZolto/", QSize(640, 960), 2, "coords.csv"},
    {"AnimationsZoltoIpad/", QSize(768, 1024), 1, "coordsIpad.csv"},
};

struct Animation {
    const char* folder;
    int minFrames; // the highest frame number the scene uses, plus one
};

const Animation kAnimations[] = {
    {"zolto_blink", 1},
    {"zolto_talk", 16},          // closed mouth, then 15 mouth shapes
    {"zolto_listen", 5},         // the scene removes the last frame and list positions 3, 2 and 0
    {"zolto_poke_end", 12},      // sound at frame 11
    {"zolto_poke_head", 1},
    {"zolto_poke_right_foot", 1},
    {"zolto_poke_left_foot", 1},
    {"zolto_poke_body", 7},      // loops frames 5..6
    {"zolto_giggles", 10},       // sound at frame 9
    {"zolto_picks_pot", 17},     // the item breaks at frame 16
    {"zolto_picks_plate", 17},
    {"zolto_picks_spoon", 17},
    {"zolto_picks_apple", 17},
    {"zolto_picks_banana", 17},
    {"zolto_picks_cleaver", 17},
    {"zolto_picks_pan", 17},
    {"zolto_picks_radish", 17},
    {"zolto_picks_teapot", 17},
    {"zolto_picks_tomato", 17},
    {"zolto_picks_cloth", 14},   // sound at frame 13
    {"zolto_swipe", 23},         // loop 2..21, end sound at 22
    {"zolto_nails", 1},
    {"zolto_sprays", 26},        // loop 11..16, touch rules up to frame 25
    {"zolto_blender", 9},        // switch at frame 8
    {"zolto_tomato_miss", 17},   // three misses: [0,6), [6,12), [12,17)
    {"zolto_tomato_miss_extra", 24}, // four misses up to frame 23
    {"zolto_tomato_hit", 55},    // the throw logic tests frames up to 53
    {"zolto_tomato_fool", 11},   // sound at frame 10
};

struct Sprite {
    const char* folder;
    int minFrames;
    int held; // lines after the last picture, for the frames the player holds at the end
};

const Sprite kSprites[] = {
    {"breaking_stuff", 5, 10}, // sound at frame 4; the breaking item and the blender hold 10, the foot effect 8
    {"tomato_right", 4, 0},    // a miss splashes at frame 3
    {"tomato_left", 4, 0},
    {"blender", 4, 0},
    {"wall_right", 4, 0},
    {"table_left", 4, 0},
    {"sink", 4, 0},
    {"tomato_middle", 4, 0},
};

const char* const kSounds[] = {
    "zolto_poke_end", "zolto_poke_end2", "horn", "zolto_poke_body", "zolto_giggling3", "zolto_cloth",
    "swipe01", "swipe02", "swipe03", "zolto_sprays", "zolto_blender", "zolto_blender_off", "tomato_hit",
    "nja_nja_nja_nja_njaaa_final",
    "spoon", "glass_breake", "break_plate", "apple", "bananaPeel", "cleaver", "pan", "raddish", "teapot",
    "tomato_splat01", "tomato_splat02", "tomato_splat03", "tomato_splat04", "blender",
    "zoltoFoot", "zoltoFoot3", "zoltoFoot4", "zoltoFoot5",
    "zolto_laughter",
};

struct Wav {
    int format = 0, channels = 0, rate = 0, bits = 0;
    std::vector<int16_t> samples;
};

// A small RIFF reader that walks the chunks, so a misplaced or truncated chunk shows up.
std::optional<Wav> readWav(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray d = f.readAll();
    if (d.size() < 12 || d.left(4) != "RIFF" || d.mid(8, 4) != "WAVE")
        return std::nullopt;
    Wav w;
    bool haveFmt = false, haveData = false;
    qsizetype pos = 12;
    while (pos + 8 <= d.size()) {
        QByteArray id = d.mid(pos, 4);
        quint32 size = qFromLittleEndian<quint32>(d.constData() + pos + 4);
        if (pos + 8 + qsizetype(size) > d.size())
            return std::nullopt;
        const char* body = d.constData() + pos + 8;
        if (id == "fmt " && size >= 16) {
            w.format = qFromLittleEndian<quint16>(body);
            w.channels = qFromLittleEndian<quint16>(body + 2);
            w.rate = int(qFromLittleEndian<quint32>(body + 4));
            w.bits = qFromLittleEndian<quint16>(body + 14);
            haveFmt = true;
        } else if (id == "data") {
            w.samples.resize(size / 2);
            for (size_t i = 0; i < w.samples.size(); ++i)
                w.samples[i] = qFromLittleEndian<qint16>(body + 2 * i);
            haveData = true;
        }
        pos += 8 + size + (size & 1);
    }
    if (!haveFmt || !haveData)
        return std::nullopt;
    return w;
}

QString folderPath(const DeviceFolder& dev, const char* name) { return QString(dev.folder) + name; }

TEST(Bundle, CharacterAnimationsHaveTheirFramesInEveryDeviceFolder)
{
    const QRegularExpression frameName("^(\\d{4})\\.jpg$");
    for (const DeviceFolder& dev : kDevices) {
        for (const Animation& a : kAnimations) {
            SCOPED_TRACE(folderPath(dev, a.folder).toStdString());
            QStringList files = Bundle::filesInFolder(folderPath(dev, a.folder), "jpg");
            ASSERT_GE(files.size(), a.minFrames);
            // Sorted order is play order: 0000, 0001, ... without gaps.
            for (int i = 0; i < files.size(); ++i) {
                auto m = frameName.match(QFileInfo(files[i]).fileName());
                ASSERT_TRUE(m.hasMatch()) << files[i].toStdString();
                EXPECT_EQ(m.captured(1).toInt(), i);
                QImageReader reader(files[i]);
                EXPECT_EQ(reader.format(), "jpeg") << files[i].toStdString();
                EXPECT_EQ(reader.size(), dev.pixels) << files[i].toStdString();
            }
        }
    }
}

TEST(Bundle, IdlePictureShowsTheSceneNotABlankFrame)
{
    // Frame 0 of the talk animation is the picture behind the share menu: a full scene in colour.
    for (const DeviceFolder& dev : kDevices) {
        QImage idle(Bundle::path(folderPath(dev, "zolto_talk") + "/0000.jpg"));
        ASSERT_FALSE(idle.isNull());
        QSet<QRgb> colours;
        for (int y = 0; y < idle.height(); y += 7)
            for (int x = 0; x < idle.width(); x += 7)
                colours.insert(idle.pixel(x, y) & 0xf0f0f0);
        EXPECT_GT(colours.size(), 200) << dev.folder;
        // The talk frames differ from the idle picture: the mouth opens.
        QImage loud(Bundle::path(folderPath(dev, "zolto_talk") + "/0015.jpg"));
        EXPECT_NE(idle, loud) << dev.folder;
    }
}

// Where the scene shows one picture right after another: the last frame an animation plays and
// what follows it. Most animations hand over to the idle picture (talk frame 0); a foot poke is
// always followed by the poke end; the miss folders are played in parts, and the repeated hit
// stops one frame before the hit's end.
struct Seam {
    const char* folder;
    int frame; // -1: the folder's last frame
    const char* next;
    int nextFrame;
};

const Seam kSeams[] = {
    {"zolto_blink", -1, "zolto_talk", 0},
    {"zolto_poke_end", -1, "zolto_talk", 0},
    {"zolto_poke_head", -1, "zolto_talk", 0},
    {"zolto_poke_right_foot", -1, "zolto_poke_end", 0},
    {"zolto_poke_left_foot", -1, "zolto_poke_end", 0},
    {"zolto_poke_body", -1, "zolto_talk", 0},
    {"zolto_giggles", -1, "zolto_talk", 0},
    {"zolto_picks_pot", -1, "zolto_giggles", 0},
    {"zolto_picks_plate", -1, "zolto_giggles", 0},
    {"zolto_picks_spoon", -1, "zolto_giggles", 0},
    {"zolto_picks_apple", -1, "zolto_giggles", 0},
    {"zolto_picks_banana", -1, "zolto_giggles", 0},
    {"zolto_picks_cleaver", -1, "zolto_giggles", 0},
    {"zolto_picks_pan", -1, "zolto_giggles", 0},
    {"zolto_picks_radish", -1, "zolto_giggles", 0},
    {"zolto_picks_teapot", -1, "zolto_giggles", 0},
    {"zolto_picks_tomato", -1, "zolto_giggles", 0},
    {"zolto_giggles", 0, "zolto_talk", 0}, // the picks' follow-up starts where the idle picture is
    {"zolto_picks_cloth", -1, "zolto_talk", 0},
    {"zolto_swipe", -1, "zolto_talk", 0},
    {"zolto_nails", -1, "zolto_talk", 0},
    {"zolto_sprays", -1, "zolto_talk", 0},
    {"zolto_blender", -1, "zolto_talk", 0},
    {"zolto_tomato_miss", 5, "zolto_talk", 0},
    {"zolto_tomato_miss", 11, "zolto_talk", 0},
    {"zolto_tomato_miss", 16, "zolto_talk", 0},
    {"zolto_tomato_miss_extra", 5, "zolto_talk", 0},
    {"zolto_tomato_miss_extra", 11, "zolto_talk", 0},
    {"zolto_tomato_miss_extra", 18, "zolto_talk", 0},
    {"zolto_tomato_miss_extra", 23, "zolto_talk", 0},
    {"zolto_tomato_hit", -2, "zolto_talk", 0},
    {"zolto_tomato_hit", -1, "zolto_talk", 0},
    {"zolto_tomato_fool", -1, "zolto_talk", 0},
};

struct PictureDifference {
    double mean = 0;      // grey levels per channel
    double changed = 0;   // share of pixels with a channel off by more than 40
};

PictureDifference difference(const QImage& a, const QImage& b)
{
    PictureDifference d;
    if (a.size() != b.size())
        return {255, 1};
    double sum = 0;
    qint64 changed = 0;
    for (int y = 0; y < a.height(); ++y) {
        const QRgb* p = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const QRgb* q = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            int dr = std::abs(qRed(p[x]) - qRed(q[x])), dg = std::abs(qGreen(p[x]) - qGreen(q[x])), db = std::abs(qBlue(p[x]) - qBlue(q[x]));
            sum += dr + dg + db;
            if (std::max({dr, dg, db}) > 40)
                ++changed;
        }
    }
    const double pixels = double(a.width()) * a.height();
    d.mean = sum / (3 * pixels);
    d.changed = changed / pixels;
    return d;
}

QImage loadFrame(const DeviceFolder& dev, const char* folder, int frame)
{
    QStringList files = Bundle::filesInFolder(folderPath(dev, folder), "jpg");
    if (frame < 0)
        frame += int(files.size());
    if (frame < 0 || frame >= files.size())
        return QImage();
    return QImage(files[frame]).convertToFormat(QImage::Format_RGB32);
}

TEST(Bundle, AnimationsEndOnThePictureThatFollowsThem)
{
    // The parrot must not jump when an animation hands over: the two pictures are the same
    // drawing, up to the noise of the compression.
    for (const DeviceFolder& dev : kDevices) {
        for (const Seam& seam : kSeams) {
            SCOPED_TRACE(QString("%1%2 frame %3 -> %4 frame %5").arg(dev.folder, seam.folder).arg(seam.frame).arg(seam.next).arg(seam.nextFrame).toStdString());
            QImage last = loadFrame(dev, seam.folder, seam.frame);
            QImage next = loadFrame(dev, seam.next, seam.nextFrame);
            ASSERT_FALSE(last.isNull());
            ASSERT_FALSE(next.isNull());
            PictureDifference d = difference(last, next);
            EXPECT_LT(d.mean, 0.5);
            EXPECT_LT(d.changed, 0.0005);
        }
    }
}

// The inside of the mouth, (110, 20, 30), within the noise of the compression.
bool mouthColour(QRgb c)
{
    return std::abs(qRed(c) - 110) < 30 && qGreen(c) < 48 && std::abs(qBlue(c) - 30) < 28;
}

// How much of the mouth's inside a talk frame shows that the closed beak does not.
int openMouthPixels(const QImage& img, const QImage& closed)
{
    int n = 0;
    for (int y = 0; y < img.height(); ++y) {
        const QRgb* p = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        const QRgb* q = reinterpret_cast<const QRgb*>(closed.constScanLine(y));
        for (int x = 0; x < img.width(); ++x)
            n += mouthColour(p[x]) && !mouthColour(q[x]);
    }
    return n;
}

TEST(Bundle, TalkLevelsOpenTheMouthEvenly)
{
    // Level 0 is the closed beak; every louder level shows more of the inside of the mouth, in
    // steps a viewer can tell apart and that are about even, so quiet speech moves the beak too.
    for (const DeviceFolder& dev : kDevices) {
        SCOPED_TRACE(dev.folder);
        const QImage closed = loadFrame(dev, "zolto_talk", 0);
        ASSERT_FALSE(closed.isNull());
        std::vector<int> area;
        for (int i = 0; i < 16; ++i) {
            QImage img = loadFrame(dev, "zolto_talk", i);
            ASSERT_FALSE(img.isNull());
            area.push_back(openMouthPixels(img, closed));
        }
        const double full = area[15];
        ASSERT_GT(full, 0);
        std::vector<double> steps;
        for (int i = 1; i < 16; ++i)
            steps.push_back((area[i] - area[i - 1]) / full);
        const double smallest = *std::min_element(steps.begin(), steps.end());
        const double largest = *std::max_element(steps.begin(), steps.end());
        std::string trace;
        for (int a : area)
            trace += std::to_string(a) + " ";
        SCOPED_TRACE("mouth pixels per level: " + trace);
        // Every step opens the mouth by a share a viewer can see (an even step is 1/15) ...
        EXPECT_GT(smallest, 0.025);
        // ... and no step is more than three times another.
        EXPECT_LT(largest, 3 * smallest);
    }
}

struct RectLine {
    double x, y, w, h;
};

std::optional<RectLine> parseRect(const QString& line)
{
    QStringList parts = line.split(',');
    if (parts.size() != 4 && parts.size() != 5)
        return std::nullopt;
    RectLine r{};
    bool ok[4];
    r.x = parts[0].toDouble(&ok[0]);
    r.y = parts[1].toDouble(&ok[1]);
    r.w = parts[2].toDouble(&ok[2]);
    r.h = parts[3].toDouble(&ok[3]);
    if (!(ok[0] && ok[1] && ok[2] && ok[3]))
        return std::nullopt;
    return r;
}

TEST(Bundle, SpriteTablesHaveALinePerFrameAndPicturesMatchTheirRectangles)
{
    for (const DeviceFolder& dev : kDevices) {
        const QSizeF screen(QSizeF(dev.pixels) / dev.pxPerPoint);
        for (const Sprite& s : kSprites) {
            SCOPED_TRACE(folderPath(dev, s.folder).toStdString());
            QStringList frames = Bundle::filesInFolder(folderPath(dev, s.folder), "png");
            ASSERT_GE(frames.size(), s.minFrames);
            QFile table(Bundle::path(folderPath(dev, s.folder) + "/" + dev.table));
            ASSERT_TRUE(table.open(QIODevice::ReadOnly)) << dev.table;
            // The reader splits on line feeds and makes an entry of every piece, including an
            // empty one after a final line feed: the piece count is the entry count.
            QStringList lines = QString::fromLatin1(table.readAll()).split('\n');
            ASSERT_EQ(lines.size(), frames.size() + s.held);
            std::vector<RectLine> rects;
            for (const QString& line : lines) {
                auto r = parseRect(line);
                ASSERT_TRUE(r.has_value()) << line.toStdString();
                EXPECT_GT(r->w, 0);
                EXPECT_GT(r->h, 0);
                // On screen, at least mostly: a sprite is never lost off the edge.
                EXPECT_GE(r->x + r->w / 2, 0);
                EXPECT_LE(r->x + r->w / 2, screen.width());
                EXPECT_GE(r->y + r->h / 2, 0);
                EXPECT_LE(r->y + r->h / 2, screen.height());
                rects.push_back(*r);
            }
            for (int i = 0; i < frames.size(); ++i) {
                QImage img(frames[i]);
                ASSERT_FALSE(img.isNull()) << frames[i].toStdString();
                EXPECT_TRUE(img.hasAlphaChannel()) << frames[i].toStdString();
                // Replays and videos draw a sprite at its natural size: it must equal its rectangle.
                EXPECT_EQ(img.width(), qRound(rects[i].w * dev.pxPerPoint)) << frames[i].toStdString();
                EXPECT_EQ(img.height(), qRound(rects[i].h * dev.pxPerPoint)) << frames[i].toStdString();
            }
            for (size_t i = frames.size(); i < rects.size(); ++i) {
                EXPECT_EQ(lines[i], lines[frames.size() - 1]) << "held frame " << i;
            }
        }
    }
}

TEST(Bundle, SoundsArePlayerReadyPcm)
{
    for (const char* name : kSounds) {
        SCOPED_TRACE(name);
        QString path = Bundle::pathForResource(name, "wav", "SoundsZolto");
        ASSERT_FALSE(path.isEmpty());
        auto wav = readWav(path);
        ASSERT_TRUE(wav.has_value());
        // The player mixes sample for sample, without conversion.
        EXPECT_EQ(wav->format, 1);
        EXPECT_EQ(wav->channels, 1);
        EXPECT_EQ(wav->rate, 22050);
        EXPECT_EQ(wav->bits, 16);
        ASSERT_GT(wav->samples.size(), 1000u);
        int peak = 0;
        for (int16_t v : wav->samples)
            peak = std::max(peak, std::abs(int(v)));
        EXPECT_GT(peak, 8000) << "too quiet";
        EXPECT_LT(peak, 32767) << "clipped";
    }
}

TEST(Bundle, LoopingSoundsWrapWithoutAClick)
{
    struct Loop {
        const char* name;
        size_t start, end;
    } loops[] = {{"blender", 12943, 82548}, {"zolto_sprays", 24256, 37486}};
    for (const Loop& l : loops) {
        SCOPED_TRACE(l.name);
        auto wav = readWav(Bundle::pathForResource(l.name, "wav", "SoundsZolto"));
        ASSERT_TRUE(wav.has_value());
        ASSERT_GE(wav->samples.size(), l.end);
        const auto& s = wav->samples;
        // While looping, sample end-1 is followed by sample start. That step must look like any
        // other step inside the window, and the window must not be silent.
        int maxStep = 0;
        long long energy = 0;
        for (size_t i = l.start; i + 1 < l.end; ++i) {
            maxStep = std::max(maxStep, std::abs(s[i + 1] - s[i]));
            energy += std::abs(int(s[i]));
        }
        int wrapStep = std::abs(s[l.start] - s[l.end - 1]);
        EXPECT_LE(wrapStep, maxStep);
        EXPECT_GT(energy / double(l.end - l.start), 1000.0);
        // Played on past the window (looping switched off), it continues just as smoothly.
        if (s.size() > l.end) {
            EXPECT_LE(std::abs(s[l.end] - s[l.end - 1]), maxStep);
        }
    }
}

TEST(Bundle, CharacterSoundsEndBeforeTheirAnimation)
{
    // When a character animation ends the scene stops its sound, so a sound that starts at frame f
    // of an n-frame animation must fit in the (n - f) tenths of a second that remain.
    struct Case {
        const char* folder;
        int soundFrame;
        std::vector<const char*> sounds;
    } cases[] = {
        {"zolto_poke_end", 11, {"zolto_poke_end", "zolto_poke_end2"}},
        {"zolto_poke_head", 0, {"horn"}},
        {"zolto_poke_body", 3, {"zolto_poke_body"}},
        {"zolto_giggles", 9, {"zolto_giggling3"}},
        {"zolto_picks_cloth", 13, {"zolto_cloth"}},
        {"zolto_blender", 0, {"zolto_blender", "zolto_blender_off"}},
        {"zolto_tomato_hit", 2, {"tomato_hit"}},
        {"zolto_tomato_fool", 10, {"nja_nja_nja_nja_njaaa_final"}},
    };
    for (const DeviceFolder& dev : kDevices) {
        for (const Case& c : cases) {
            int frames = int(Bundle::filesInFolder(folderPath(dev, c.folder), "jpg").size());
            for (const char* sound : c.sounds) {
                auto wav = readWav(Bundle::pathForResource(sound, "wav", "SoundsZolto"));
                ASSERT_TRUE(wav.has_value()) << sound;
                double seconds = wav->samples.size() / 22050.0;
                EXPECT_LE(seconds, (frames - c.soundFrame) * 0.1) << dev.folder << c.folder << " cuts " << sound;
            }
        }
    }
}

TEST(Bundle, VoiceSeedIsShort)
{
    auto wav = readWav(Bundle::pathForResource("zolto_laughter", "wav", "SoundsZolto"));
    ASSERT_TRUE(wav.has_value());
    // It is appended to replies; a long one would eat the reply buffer.
    EXPECT_LE(wav->samples.size(), 2u * 22050u);
}

TEST(Bundle, IconsHaveTheirSizes)
{
    struct Icon {
        const char* name;
        int size;
    } icons[] = {
        {"RecButton0.png", 60}, {"RecButton1.png", 60}, {"RecButton2.png", 60}, {"RecButton3.png", 60},
        {"RecButton0-120.png", 120}, {"RecButton1-120.png", 120}, {"RecButton2-120.png", 120}, {"RecButton3-120.png", 120},
        {"movieBlack.png", 25}, {"movieBlackIpad.png", 40},
        {"Info2.png", 25}, {"Info2Ipad.png", 40}, {"facebookT25.png", 25}, {"facebookT25Ipad.png", 40},
        {"twitterT25.png", 25}, {"twitterT25Ipad.png", 40},
    };
    for (const Icon& i : icons) {
        QImage img(Bundle::path(i.name));
        ASSERT_FALSE(img.isNull()) << i.name;
        EXPECT_EQ(img.size(), QSize(i.size, i.size)) << i.name;
        EXPECT_TRUE(img.hasAlphaChannel()) << i.name;
    }
}

struct LayoutCase {
    const char* file;
    QSize screen;
    int bar;
};

QJsonObject loadLayout(const char* file)
{
    QFile f(Bundle::path(QString("layouts/") + file));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(f.readAll()).object();
}

QRect frameOf(const QJsonObject& o)
{
    QJsonObject f = o["frame"].toObject();
    return QRect(f["x"].toInt(), f["y"].toInt(), f["width"].toInt(), f["height"].toInt());
}

TEST(Bundle, LayoutsHaveEveryOutletTheSceneNeeds)
{
    const LayoutCase cases[] = {
        {"ChirraZoltoViewController.json", QSize(320, 480), 60},
        {"ChirraZoltoViewControllerIpad.json", QSize(768, 1024), 120},
    };
    const QStringList visibleButtons = {"btnZoltoWater", "btnZoltoThrow", "btnZoltoBlender"};
    const QStringList zones = {"btnZoltoHead", "btnZoltoBody", "btnZoltoLeftFoot", "btnZoltoRightFoot",
                               "btnZoltoBlenderSwitch", "btnZoltoBlenderLoudness", "btnZoltoThrowSink"};
    const QStringList required = QStringList{"view", "recordVideoButton", "aboutButton", "btnGrid",
                                             "btnZoltoTomato", "btnZoltoLights"} + visibleButtons + zones;
    const QStringList classes = {"view", "imageView", "button", "label"};
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.file);
        QJsonObject root = loadLayout(c.file);
        ASSERT_FALSE(root.isEmpty());
        QJsonObject size = root["size"].toObject();
        EXPECT_EQ(QSize(size["width"].toInt(), size["height"].toInt()), c.screen);
        std::map<QString, QJsonObject> outlets;
        for (const QJsonValue& v : root["outlets"].toArray()) {
            QJsonObject o = v.toObject();
            EXPECT_TRUE(classes.contains(o["class"].toString())) << o["name"].toString().toStdString();
            EXPECT_TRUE(outlets.emplace(o["name"].toString(), o).second) << "duplicate " << o["name"].toString().toStdString();
            // Every picture a layout names is in the bundle.
            for (const QJsonValue& img : o["images"].toObject())
                EXPECT_TRUE(Bundle::exists(img.toString())) << img.toString().toStdString();
            QRect r = frameOf(o);
            EXPECT_TRUE(QRect(QPoint(0, 0), c.screen).contains(r)) << o["name"].toString().toStdString();
        }
        for (const QString& name : required)
            EXPECT_TRUE(outlets.count(name)) << name.toStdString();
        // The base class's head and stomach buttons would only hide the parrot's own zones.
        EXPECT_FALSE(outlets.count("btnHead"));
        EXPECT_FALSE(outlets.count("btnStomach"));
        EXPECT_TRUE(outlets["btnZoltoTomato"]["hidden"].toBool());

        std::vector<QRect> visible;
        for (const QString& name : visibleButtons) {
            const QJsonObject& o = outlets[name];
            EXPECT_FALSE(o["hidden"].toBool()) << name.toStdString();
            EXPECT_EQ(o["class"].toString(), "button");
            EXPECT_FALSE(o["images"].toObject()["normal"].toString().isEmpty()) << name.toStdString();
            QRect r = frameOf(o);
            EXPECT_EQ(r.size(), QSize(c.bar, c.bar)) << name.toStdString();
            EXPECT_EQ(r.y(), c.screen.height() - c.bar) << name.toStdString();
            visible.push_back(r);
        }
        for (const QString& name : zones) {
            const QJsonObject& o = outlets[name];
            // A hidden button takes no touch: touches reach the character view and its zones.
            EXPECT_TRUE(o["hidden"].toBool()) << name.toStdString();
            QRect r = frameOf(o);
            EXPECT_FALSE(r.isEmpty()) << name.toStdString();
            EXPECT_GE(r.top(), c.bar) << name.toStdString();
            EXPECT_LE(r.bottom(), c.screen.height() - c.bar) << name.toStdString();
            for (const QRect& v : visible)
                EXPECT_FALSE(r.intersects(v)) << name.toStdString();
        }
    }
}

TEST(Bundle, LayoutZonesFollowTheDrawing)
{
    // The touch zones sit over the drawn head, body, feet, blender and sink; the generator writes
    // the layouts from the same geometry it draws with, so the checked-in files must match it.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QProcess gen;
    gen.setProcessEnvironment([] {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        return env;
    }());
    gen.start(ZOLTO_ASSETGEN, {"--layouts", dir.path()});
    ASSERT_TRUE(gen.waitForFinished(30000));
    ASSERT_EQ(gen.exitCode(), 0) << gen.readAllStandardError().toStdString();
    for (const char* name : {"ChirraZoltoViewController.json", "ChirraZoltoViewControllerIpad.json"}) {
        QFile fresh(dir.filePath(name));
        QFile shipped(QString(ZOLTO_SOURCE_DIR) + "/resources/layouts/" + name);
        ASSERT_TRUE(fresh.open(QIODevice::ReadOnly)) << name;
        ASSERT_TRUE(shipped.open(QIODevice::ReadOnly)) << name;
        EXPECT_EQ(QJsonDocument::fromJson(fresh.readAll()), QJsonDocument::fromJson(shipped.readAll()))
            << name << ": run assetgen --layouts resources/layouts";
    }
}

} // namespace
