/*
 * Test doubles for the reward flow: a catalogue with three item types and a few packs, a character
 * status that records every hook call, a screen, and an application context. Tests set public
 * fields such as the pending rewards, the push flag, the top screen and the visibility answer,
 * then read back the recorded lists and counters. Item pictures are found only when imageFolder is
 * set and drawItemImages has drawn into that folder, because both use the same item<type>.png
 * naming.
 */
#pragma once

// A character's reward status and catalogue for tests: a few packs and item types, every hook
// recorded, and an application context with a push flag and a top screen.

#include "promo/rewards/CharacterStatus.h"
#include "promo/rewards/PurchasePack.h"
#include "promo/rewards/PurchasePacks.h"
#include "promo/rewards/RewardAppContext.h"
#include "promo/rewards/RewardsViewController.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QStringList>
#include <QWidget>

namespace zolto::test {

// Item pictures drawn into a folder, one per type.
class TestCatalogue : public PurchasePacks {
public:
    // Empty by default, so getItemImagePath returns an empty path until a test points it at a
    // folder.
    static inline QString imageFolder;

    QMap<QString, int> getPurchaseItemsTypes() const override
    {
        return { { "seeds", 1 }, { "crackers", 2 }, { "cherries", 3 } };
    }
    Packs getAllEmptyPacks() const override
    {
        Packs packs;
        // Each pack starts empty from packWithId and gets items only through
        // fillDefaultsForPurchasePack.
        for (const char* id : { "seedPack", "goldPack", "push", "firstInstallPack", "gridPack" })
            packs[id] = PurchasePack::packWithId(id);
        return packs;
    }
    void fillDefaultsForPurchasePack(PurchasePack& pack) const override
    {
        // Ids are appended in call order and duplicates are kept, so a test can count how often
        // each pack was filled.
        filled << pack.packId();
        pack.addItem("seeds", 5);
    }
    Packs gridPurchasePacks() const override
    {
        // This gridPack is separate from the empty one in getAllEmptyPacks and holds 3 cherries
        // and 2 crackers, which are types 3 and 2.
        auto pack = PurchasePack::packWithId("gridPack");
        pack->addItem("cherries", 3);
        pack->addItem("crackers", 2);
        return { { "gridPack", pack } };
    }
    QString getItemImagePath(int type) const override
    {
        // With folder "/tmp/x" and type 2 this gives "/tmp/x/item2.png", the name drawItemImages
        // saves under.
        return imageFolder.isEmpty() ? QString() : QStringLiteral("%1/item%2.png").arg(imageFolder).arg(type);
    }

    mutable QStringList filled;
};

// Draws the three item pictures (48 points on a phone, 96 on a tablet) into folder.
inline void drawItemImages(const QString& folder, int size)
{
    QDir().mkpath(folder);
    const QColor colors[] = { QColor(230, 180, 60), QColor(200, 120, 50), QColor(210, 30, 60) };
    // Types 1 to 3 match getPurchaseItemsTypes, and colors[type - 1] picks each fill. The pen
    // scales with the picture, so size 48 gives a width of 2.
    for (int type = 1; type <= 3; ++type) {
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(colors[type - 1]);
        p.setPen(QPen(Qt::black, size / 24.0));
        if (type == 1)
            p.drawEllipse(QRectF(size * 0.2, size * 0.1, size * 0.6, size * 0.8));
        else if (type == 2)
            p.drawRoundedRect(QRectF(size * 0.1, size * 0.25, size * 0.8, size * 0.5), size * 0.1, size * 0.1);
        else {
            p.drawEllipse(QRectF(size * 0.1, size * 0.45, size * 0.4, size * 0.4));
            p.drawEllipse(QRectF(size * 0.5, size * 0.45, size * 0.4, size * 0.4));
        }
        // Painting must be finished before the image is saved.
        p.end();
        image.save(QStringLiteral("%1/item%2.png").arg(folder).arg(type));
    }
}

class RecordingStatus : public CharacterStatus {
public:
    using CharacterStatus::CharacterStatus;

    void didPurchasePack(const std::shared_ptr<PurchasePack>& pack) override { credited << pack->packId(); }
    void saveNewStatusNow() override { ++saves; }
    // Returns pending as it stands. After clearPendingRewards it yields nullopt.
    std::optional<std::vector<AppCircleReward>> getPendingRewards() override { return pending; }
    void showRewardsBubble(const std::vector<AppCircleReward>& rewards, QWidget* view) override
    {
        // Records the reward count and the target view for each bubble shown.
        shown.push_back({ int(rewards.size()), view });
    }
    void clearPendingRewards() override { pending.reset(); }

    QStringList credited;
    int saves = 0;
    std::optional<std::vector<AppCircleReward>> pending;
    std::vector<std::pair<int, QWidget*>> shown;
};

class TestScreen : public RewardsViewController {
public:
    QWidget* rewardsView() const override { return view; }
    // When answers is false this returns nullopt, which means the visibility is unknown and is not
    // the same as visible being false.
    std::optional<bool> isViewVisibleForRewards() const override { return answers ? std::optional<bool>(visible) : std::nullopt; }
    void didHideRewardsBubble() override { ++hidden; }

    QWidget* view = nullptr;
    bool answers = true;
    bool visible = true;
    int hidden = 0;
};

class TestAppContext : public RewardAppContext {
public:
    bool didReceivePushNotification() const override { return push; }
    // Only clearing is possible here, so a test must set push to true again before each new
    // notification.
    void clearDidReceivePushNotification() override { push = false; }
    RewardsViewController* topViewController() const override { return top; }

    bool push = false;
    RewardsViewController* top = nullptr;
};

}
