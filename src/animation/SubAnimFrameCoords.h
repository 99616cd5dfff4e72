#pragma once

#include "animation/RectCoord.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <memory>
#include <vector>

// The coordinate tables of sprite animations, read once and kept: under a root folder, the folder
// named by a table key holds "coords.csv" (phone) or "coordsIpad.csv" (tablet), one line per frame.
// Every line-feed separated piece of the file is one entry, so a final line feed adds an all-zero
// rectangle. A missing, unreadable or too short file, a frame past the table and a key that is not
// a plain relative folder name all answer null; only tables that were read are kept. The shared
// instance is rooted at Documents/"Addons". Main thread only.

namespace zolto {

class AddOnItem;

class SubAnimFrameCoords {
public:
    static inline const QString kAddonsFolder = QStringLiteral("Addons");
    static inline const QString kPhoneFileName = QStringLiteral("coords.csv");
    static inline const QString kTabletFileName = QStringLiteral("coordsIpad.csv");
    static constexpr int kInitialCapacity = 200;
    // Shorter files hold no table.
    static constexpr int kMinimumFileLength = 5;
    // Longer ones are no table of ours either (add-on tables may come from downloaded data): a
    // megabyte is tens of thousands of frames.
    static constexpr qint64 kMaximumFileLength = 1024 * 1024;

    // The table a file's bytes hold, one entry per line-feed separated piece; null for a text
    // shorter than kMinimumFileLength.
    static std::shared_ptr<const std::vector<RectCoord>> parseTable(const QByteArray& bytes);

    // isIPad: read the tablet tables; otherwise the device decides.
    explicit SubAnimFrameCoords(const QString& addonsDir);
    SubAnimFrameCoords(const QString& addonsDir, bool isIPad);
    virtual ~SubAnimFrameCoords() = default;

    static SubAnimFrameCoords& sharedCoords();
    // Drops the shared instance (tests; a changed Documents folder or device).
    static void resetShared();

    // The rectangle of a frame, or null. The pointer stays valid until clearCache().
    const RectCoord* getCoordsForSubAnimKey(const QString& key, int frameIndex);
    // How many entries the table of key holds (reading it if needed); 0 without a table.
    int coordsCountForKey(const QString& key);
    void clearCache();

    // ---- add-ons: tables keyed "<animation>/<add-on>" ----
    // root/animation/subAnim/imageName.png; a null text when a name is not a plain folder or file name.
    QString getSubAnimImagePath(const QString& animation, const QString& subAnim, const QString& imageName) const;
    const RectCoord* getCoordsForAnim(const QString& animation, const QString& subAnim, int frameIndex);
    // Gives every add-on the stacking number its table sets for the frame (0 without one), then
    // orders them by their effective number, lowest first; equal numbers keep their order.
    void sortAddOnsByZIndex(std::vector<std::shared_ptr<AddOnItem>>& addOns, const QString& animation, int frameIndex);

    const QString& addonsDir() const { return m_addonsDir; }
    bool isIPad() const { return m_isIPad; }
    // How many times a table file was read (a missing table is looked for again on every call).
    int fileReadCount() const { return m_fileReadCount; }

private:
    const std::vector<RectCoord>* tableForKey(const QString& key);

    QHash<QString, std::shared_ptr<const std::vector<RectCoord>>> m_coordsCache;
    QString m_addonsDir;
    bool m_isIPad = false;
    int m_fileReadCount = 0;
};

}
