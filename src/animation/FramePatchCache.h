#pragma once

#include <QHash>
#include <QImage>
#include <QRect>
#include <QSet>
#include <QString>
#include <memory>
#include <vector>

// Character frames kept decoded as the rectangle where each differs from a base picture. The
// parrot's frames are full-screen pictures that differ from its still pose in a small area (eyes that
// blink, a hand at the beak), and the idle animations play them again and again: keeping whole frames
// would cost megabytes each, and reading them again costs a JPEG decode per frame. A frame is made
// from the base and its patch, into memory a released frame left (see ImageLoader::withPatch).
// Patches are shared between frames with the same pixels (animations repeat frames under other
// names) and kept until the byte budget is used up; a frame whose patch does not fit any more, or of
// another size or format than the base, is read from its file each time. Main thread.

namespace zolto {

class FramePatchCache {
public:
    // base is the picture patches are taken against; byteBudget bounds the patches' pixels.
    FramePatchCache(const QImage& base, qsizetype byteBudget);

    // The frame at path, at the given scale (see ImageLoader::load); a null image when unreadable.
    QImage load(const QString& path, double scale = 1.0);

    qsizetype bytes() const { return m_bytes; }
    qsizetype byteBudget() const { return m_budget; }
    int patchCount() const { return int(m_patches.size()); }
    // How many files were read and decoded so far.
    int reads() const { return m_reads; }

private:
    struct Patch {
        QRect rect; // where the frame differs from the base; empty for a frame equal to it
        QImage pixels;
        qsizetype bytes = 0;
        size_t hash = 0;
    };
    using PatchPtr = std::shared_ptr<Patch>;

    QImage read(const QString& path, double scale);
    // A kept patch with the same pixels, or a new one (null when it does not fit).
    PatchPtr keep(const QRect& rect, const QImage& frame);

    QImage m_base;
    qsizetype m_budget;
    qsizetype m_bytes = 0;
    int m_reads = 0;
    std::vector<PatchPtr> m_patches;
    QHash<QString, PatchPtr> m_byPath;
    QSet<QString> m_readEachTime; // frames that are not kept
};

}
