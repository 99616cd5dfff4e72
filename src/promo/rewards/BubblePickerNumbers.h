#pragma once

#include "promo/rewards/NumberStrip.h"

#include <QHash>
#include <QImage>
#include <vector>

// The number pictures of the reward bubble, cut from a strip of fifteen cells: the digits 1 to 9
// and 0, then a dot, an unused wider cell, plus, minus and times. Numbers from 0 to 1,000,000; a
// number that cannot be drawn gives a null image. Main thread.

namespace zolto {

inline constexpr const char* kBubbleNumbersStripPhone = "percents-forRaising.png";
inline constexpr const char* kBubbleNumbersStripTablet = "percents-forRaisingIpad.png";

class BubblePickerNumbers {
public:
    enum Symbol { Dot = 10, Unused = 11, Plus = 12, Minus = 13, Times = 14 };
    static constexpr int kCellCount = 15;

    BubblePickerNumbers();

    QImage getImageForNumber(int value) const;
    QImage getImageForPlusSign() const { return m_imagesArray[Plus]; }
    // "+v", or "-|v|" for a negative v.
    QImage getImageForNumberWithPlusPrefix(int value) const;
    QImage getImageForNumberWithPlusPrefixAndDotDotDot(int value) const;
    // "v×", answered from its cache when it can.
    QImage getImageForNumberWithX(int value);
    // "v+".
    QImage getImageForNumberWithPlus(int value);
    QImage mergeImage(const QImage& a, const QImage& b) const;
    QImage mergeImage(const QImage& a, const QImage& b, int spacing) const;

    const std::vector<QImage>& imagesArray() const { return m_imagesArray; }
    bool isRetina() const { return m_strip.isRetina(); }
    // 56 points on a tablet, 28 on a phone.
    int imageHeight() const;

private:
    NumberStrip m_strip;
    std::vector<QImage> m_imagesArray;
    QHash<int, QImage> m_withXCache;
    QHash<int, QImage> m_withPlusCache;
};

}
