// assetgen: draws the app's pictures and synthesises its sounds into the bundle folder given as the
// first argument. With --layouts DIR it also writes the two scene layouts (their touch zones follow
// the drawing); those files are kept in the source tree under resources/layouts/.
#include "Animations.h"
#include "Gallery.h"
#include "Icons.h"
#include "ShareArt.h"
#include "Kitchen.h"
#include "Layouts.h"
#include "GridArt.h"
#include "NewsArt.h"
#include "Parrot.h"
#include "PromoArt.h"
#include "Sheets.h"
#include "Sounds.h"
#include "Sprites.h"
#include "Stage.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QSaveFile>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <mutex>
#include <map>
#include <thread>
#include <unistd.h>

using namespace assetgen;

namespace {

// Shared by the character frames in FrameStore and by the .jpg promo, news and grid art, so all
// JPEGs in the bundle use one quality.
constexpr int kJpegQuality = 85;

// Set by fail from any worker thread and never cleared. A failure does not stop other jobs; main
// turns it into the exit code once every thread has joined.
std::atomic<bool> g_failed{false};
// Keeps the stderr lines of concurrent failures from interleaving.
std::mutex g_logMutex;

void fail(const QString& what)
{
    std::lock_guard lock(g_logMutex);
    std::fprintf(stderr, "assetgen: %s\n", qPrintable(what));
    g_failed = true;
}

// mkpath also succeeds when the directory already exists, so repeated calls for one folder are
// harmless.
bool mkdirs(const QString& path)
{
    if (QDir().mkpath(path))
        return true;
    fail("cannot create " + path);
    return false;
}

// A quality of -1 leaves the writer's defaults (used for PNG); optimised writing is only asked for
// together with an explicit quality.
void saveImage(const QImage& img, const QString& path, const char* format, int quality = -1)
{
    QImageWriter w(path, format);
    if (quality >= 0) {
        w.setQuality(quality);
        w.setOptimizedWrite(true);
    }
    if (!w.write(img))
        fail("cannot write " + path + ": " + w.errorString());
}

// Many character frames are the same picture (the resting parrot opens and closes most animations,
// and the ten picks share their reach and their follow-through). Identical files become hard links
// to the first one, which keeps the bundle small on disk.
class FrameStore {
public:
    // Encodes to memory first, so the hash covers exactly the bytes that would go to disk; only
    // byte-identical files are ever linked.
    void save(const QImage& img, const QString& path)
    {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter w(&buffer, "jpg");
        w.setQuality(kJpegQuality);
        w.setOptimizedWrite(true);
        if (!w.write(img)) {
            fail("cannot encode " + path + ": " + w.errorString());
            return;
        }
        QByteArray key = QCryptographicHash::hash(bytes, QCryptographicHash::Sha1);
        QString first;
        {
            // The first path to register a key becomes the link target for all later duplicates.
            // The lock covers only the map, not the encoding or the file write.
            std::lock_guard lock(m_mutex);
            auto it = m_seen.find(key);
            if (it != m_seen.end())
                first = it->second;
            else
                m_seen.emplace(key, path);
        }
        // If linking fails for any reason, the frame falls through and gets its own copy. That
        // includes the case where the first path has not been written yet by its thread.
        if (!first.isEmpty() && ::link(QFile::encodeName(first).constData(), QFile::encodeName(path).constData()) == 0)
            return;
        QFile f(path);
        // A short write counts as a failure, the same as a failed open.
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            fail("cannot write " + path);
    }

private:
    std::mutex m_mutex;
    std::map<QByteArray, QString> m_seen;
};

// Zero-pads to four digits, e.g. frameName(7, "jpg") gives "0007.jpg". Name order is then frame
// order, which the contact sheet's QDir::Name listing relies on.
QString frameName(int i, const char* ext) { return QString("%1.%2").arg(i, 4, 10, QChar('0')).arg(ext); }

// Paints on a copy, so the shared background stays untouched while many threads read it. The
// parrot is drawn in rig units with its origin between the feet (as Stage::rig maps). save/restore
// puts the painter back to points before the extras.
QImage renderCharacterFrame(const Stage& s, const QImage& kitchen, const CharacterAnimation& a, int f)
{
    QImage img = kitchen.copy();
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(s.pxPerPoint, s.pxPerPoint);
    p.save();
    p.translate(s.parrotFeet);
    p.scale(s.parrotScale, s.parrotScale);
    drawParrot(p, a.pose(f));
    p.restore();
    if (a.extras)
        drawExtras(p, s, a.extras(f));
    p.end();
    return img;
}

// Writes one PNG per frame plus one CSV line "x,y,w,h" per frame in points. heldFrames repeats the
// last line, so breaking_stuff's 10 pictures give 20 lines.
void writeSprite(const Stage& s, const QString& root, const QString& folder)
{
    SpriteFolder sp = renderSprite(folder, s);
    QString dir = root + "/" + s.folder + folder;
    if (!mkdirs(dir))
        return;
    QStringList lines;
    for (size_t i = 0; i < sp.frames.size(); ++i) {
        saveImage(sp.frames[i], dir + "/" + frameName(int(i), "png"), "png");
        const QRect& r = sp.rects[i];
        lines << QString("%1,%2,%3,%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    }
    // The player holds the last picture for a while; those frames need their rectangles too.
    for (int i = 0; i < sp.heldFrames; ++i)
        lines << lines.back();
    // QSaveFile only replaces the CSV on commit. The tablet folder uses its own file name.
    QSaveFile f(dir + "/" + (s.tablet ? "coordsIpad.csv" : "coords.csv"));
    if (!f.open(QIODevice::WriteOnly)) {
        fail("cannot write " + f.fileName());
        return;
    }
    f.write(lines.join('\n').toLatin1());
    if (!f.commit())
        fail("cannot write " + f.fileName());
}

// One PNG per device folder with sample frames of every animation, every sprite and the icons.
void writeContactSheet(const Stage& s, const QString& root)
{
    const int thumbW = 150;
    // Keeps the screen's aspect: 150 px wide gives 225 px for the 320 x 480 phone and 200 px for
    // the 768 x 1024 tablet.
    const int thumbH = int(thumbW * s.points.height() / s.points.width());
    const int cols = 8, labelH = 18, pad = 8;
    struct Row { QString title; QStringList files; bool checker; };
    std::vector<Row> rows;
    for (const CharacterAnimation& a : characterAnimations()) {
        QStringList files = QDir(root + "/" + s.folder + a.folder).entryList({"*.jpg"}, QDir::Files, QDir::Name);
        QStringList pick;
        int n = files.size();
        int take = std::min(n, cols);
        for (int i = 0; i < take; ++i)
            pick << root + "/" + s.folder + a.folder + "/" + files[take == 1 ? 0 : (i * (n - 1)) / (take - 1)];
        rows.push_back({QString("%1 (%2 frames)").arg(a.folder).arg(n), pick, false});
    }
    for (const QString& sp : spriteFolderNames()) {
        QStringList files = QDir(root + "/" + s.folder + sp).entryList({"*.png"}, QDir::Files, QDir::Name);
        QStringList pick;
        for (int i = 0; i < std::min<int>(files.size(), cols); ++i)
            pick << root + "/" + s.folder + sp + "/" + files[(i * (files.size() - 1)) / std::max(1, std::min<int>(files.size(), cols) - 1)];
        rows.push_back({QString("sprite %1 (%2 frames)").arg(sp).arg(files.size()), pick, true});
    }
    QStringList icons = QDir(root).entryList({"*.png"}, QDir::Files, QDir::Name);
    // Leaves out the sheets themselves, which live beside the icons at the root, so earlier runs'
    // sheets are not shown as icons.
    icons.erase(std::remove_if(icons.begin(), icons.end(), [](const QString& n) {
        return n.startsWith("contact-sheet") || n.startsWith("talk-levels") || n.startsWith("seam-sheet");
    }), icons.end());
    const int rowH = thumbH + labelH + pad;
    // Reserves height for rows of 16. The loop below wraps on the 1272 px sheet only after 18
    // icons, so the reserve is enough.
    const int iconRows = (icons.size() + 15) / 16;
    const int titleH = 30;
    QImage sheet(cols * (thumbW + pad) + pad, titleH + int(rows.size()) * rowH + iconRows * 84 + 40, QImage::Format_RGB32);
    sheet.fill(QColor(44, 46, 52));
    QPainter p(&sheet);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QFont font("DejaVu Sans");
    font.setPixelSize(18);
    font.setBold(true);
    p.setFont(font);
    p.setPen(QColor(255, 255, 255));
    p.drawText(pad, 22, QString("%1  %2x%3 px").arg(s.folder).arg(s.pixelSize().width()).arg(s.pixelSize().height()));
    font.setPixelSize(12);
    font.setBold(false);
    p.setFont(font);
    int y = titleH + pad;
    for (const Row& row : rows) {
        p.setPen(QColor(230, 230, 230));
        p.drawText(pad, y + 13, row.title);
        int x = pad;
        for (const QString& file : row.files) {
            QImage img(file);
            QRect box(x, y + labelH, thumbW, thumbH);
            if (row.checker) {
                for (int cy = 0; cy < thumbH; cy += 10)
                    for (int cx = 0; cx < thumbW; cx += 10)
                        p.fillRect(QRect(x + cx, y + labelH + cy, 10, 10), ((cx + cy) / 10) % 2 ? QColor(200, 200, 200) : QColor(240, 240, 240));
                // Sprite frames keep their aspect and are centred on a checkerboard so
                // transparency shows. Scaling up is capped at twice the size so tiny frames stay
                // readable.
                QSize sz = img.size().scaled(box.size(), Qt::KeepAspectRatio);
                if (sz.width() > img.width() * 2)
                    sz = img.size() * 2;
                p.drawImage(QRect(box.center() - QPoint(sz.width() / 2, sz.height() / 2), sz), img);
            } else {
                p.drawImage(box, img);
            }
            x += thumbW + pad;
        }
        y += rowH;
    }
    p.setPen(QColor(230, 230, 230));
    p.drawText(pad, y + 13, "icons");
    y += labelH;
    int x = pad;
    for (const QString& name : icons) {
        QImage img(root + "/" + name);
        p.fillRect(QRect(x, y, 60, 60), QColor(200, 200, 200));
        QSize sz = img.size().scaled(60, 60, Qt::KeepAspectRatio);
        p.drawImage(QRect(QPoint(x + (60 - sz.width()) / 2, y + (60 - sz.height()) / 2), sz), img);
        x += 70;
        if (x + 70 > sheet.width()) {
            x = pad;
            y += 84;
        }
    }
    p.end();
    // Stage folders end in "/". "AnimationsZolto/" becomes contact-sheet-AnimationsZolto.png.
    QString name = s.folder;
    name.chop(1);
    saveImage(sheet, root + "/contact-sheet-" + name + ".png", "png");
}

// Each thread claims the next index atomically until the list runs out. Jobs therefore run in any
// order and at the same time, and must not depend on each other. Returning after the joins makes
// each call a barrier.
void runJobs(std::vector<std::function<void()>>& jobs, int threads)
{
    std::atomic<size_t> next{0};
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&] {
            for (size_t i = next++; i < jobs.size(); i = next++)
                jobs[i]();
        });
    for (auto& th : pool)
        th.join();
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QString root, layouts;
    // The first argument that is not --layouts becomes the bundle root; any later ones are
    // ignored.
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == "--layouts" && i + 1 < args.size())
            layouts = args[++i];
        else if (root.isEmpty())
            root = args[i];
    }
    // Either output alone is enough: a layouts-only run returns right after writing them.
    if (root.isEmpty() && layouts.isEmpty()) {
        std::fprintf(stderr, "usage: assetgen BUNDLE_DIR [--layouts DIR]\n");
        return 2;
    }
    QElapsedTimer clock;
    clock.start();

    const std::vector<Stage> stages = {phoneStage(1, "AnimationsZoltoLow/", "phone"), phoneStage(2, "AnimationsZolto/", "retina"), tabletStage()};

    if (!layouts.isEmpty()) {
        if (!mkdirs(layouts))
            return 1;
        // The retina stage shares the phone's composition in points, so the phone and tablet
        // stages give both layouts.
        const std::pair<const char*, const Stage*> outs[] = {{"ChirraZoltoViewController", &stages[0]}, {"ChirraZoltoViewControllerIpad", &stages[2]}};
        for (auto [name, stage] : outs) {
            QSaveFile f(layouts + "/" + name + ".json");
            if (!f.open(QIODevice::WriteOnly) || f.write(layoutJson(*stage, name)) < 0 || !f.commit())
                fail("cannot write layout " + QString(name));
        }
        if (root.isEmpty())
            return g_failed ? 1 : 0;
    }

    if (!mkdirs(root))
        return 1;
    // Start clean, so no frame of an older drawing is left behind.
    for (const Stage& s : stages)
        QDir(root + "/" + s.folder).removeRecursively();
    QDir(root + "/SoundsZolto").removeRecursively();
    mkdirs(root + "/SoundsZolto");

    int threads = int(std::thread::hardware_concurrency());
    if (qEnvironmentVariableIsSet("ASSETGEN_THREADS"))
        threads = qEnvironmentVariableIntValue("ASSETGEN_THREADS");
    // hardware_concurrency may report 0, and an unparsable variable reads as 0, so both end up as
    // one thread.
    threads = std::clamp(threads, 1, 16);

    // Backgrounds first; every character frame starts from a copy.
    std::vector<QImage> kitchens(stages.size());
    {
        std::vector<std::function<void()>> jobs;
        for (size_t i = 0; i < stages.size(); ++i)
            jobs.push_back([&, i] { kitchens[i] = renderKitchen(stages[i]); });
        // A separate pass, because every character frame job copies a finished kitchen.
        runJobs(jobs, threads);
    }

    FrameStore store;
    std::vector<std::function<void()>> jobs;
    // Sounds are the slowest single jobs: start them first.
    for (const SoundJob& sj : soundJobs())
        jobs.push_back([sj, &root] {
            if (!writeWav(root + "/SoundsZolto/" + sj.name + ".wav", sj.make()))
                fail("cannot write sound " + sj.name);
        });
    for (size_t si = 0; si < stages.size(); ++si) {
        const Stage& s = stages[si];
        for (const CharacterAnimation& a : characterAnimations()) {
            QString dir = root + "/" + s.folder + a.folder;
            // Created here, before queueing, so the frame jobs can write without creating folders
            // themselves.
            mkdirs(dir);
            for (int f = 0; f < a.frames; ++f)
                jobs.push_back([&s, &a, f, dir, &kitchen = kitchens[si], &store] {
                    store.save(renderCharacterFrame(s, kitchen, a, f), dir + "/" + frameName(f, "jpg"));
                });
        }
        for (const QString& sp : spriteFolderNames())
            jobs.push_back([&s, sp, &root] { writeSprite(s, root, sp); });
    }
    jobs.push_back([&root] {
        for (const Icon& icon : renderIcons())
            saveImage(icon.image, root + "/" + icon.file, "png");
        for (const Icon& icon : renderGalleryArt())
            saveImage(icon.image, root + "/" + icon.file, "png");
    });
    jobs.push_back([&root] {
        for (const Icon& icon : renderShareArt())
            saveImage(icon.image, root + "/" + icon.file, "png");
    });
    jobs.push_back([&root] {
        for (const Icon& art : renderPromoArt()) {
            const bool jpeg = art.file.endsWith(".jpg");
            saveImage(art.image, root + "/" + art.file, jpeg ? "jpg" : "png", jpeg ? kJpegQuality : -1);
        }
    });
    jobs.push_back([&root] {
        // The news art goes into this subfolder, so it must exist before the first save.
        mkdirs(root + "/VXResources.bundle/images");
        for (const Icon& art : renderNewsArt())
            saveImage(art.image, root + "/" + art.file, art.file.endsWith(".jpg") ? "jpg" : "png", art.file.endsWith(".jpg") ? kJpegQuality : -1);
        for (const Icon& art : renderGridArt())
            saveImage(art.image, root + "/" + art.file, art.file.endsWith(".jpg") ? "jpg" : "png", art.file.endsWith(".jpg") ? kJpegQuality : -1);
    });
    runJobs(jobs, threads);

    // Runs after all other jobs have finished, because the sheets read the written frames back
    // from disk.
    if (!qEnvironmentVariableIsSet("ASSETGEN_NO_SHEETS")) {
        std::vector<std::function<void()>> sheets;
        for (const Stage& s : stages)
            sheets.push_back([&s, &root] {
                writeContactSheet(s, root);
                if (!writeTalkLevelStrip(s, root) || !writeSeamSheet(s, root))
                    fail("cannot write the talk strip or the seam sheet of " + s.folder);
            });
        runJobs(sheets, threads);
    }

    std::printf("assetgen: bundle written to %s in %.1f s on %d threads\n", qPrintable(root), clock.elapsed() / 1000.0, threads);
    // Returns 1 if any job reported a failure, even though everything else was still written.
    return g_failed ? 1 : 0;
}
