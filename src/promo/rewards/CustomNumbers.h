#pragma once

#include "promo/rewards/NumberStrip.h"

#include <QHash>
#include <QImage>
#include <QString>
#include <vector>

// A number renderer over any digit strip (1, 2, ..., 9, 0 from the top) with the digit size and the
// step between cells given at creation; numbers from 0 to 1,000,000, each drawn once and cached.
// Main thread.

namespace zolto {

class CustomNumbers {
public:
    CustomNumbers(const QString& numbersImage, int width, int height, int spacing);
    CustomNumbers(NumberStrip strip, int width, int height, int spacing);

    // Null below 0, above 1,000,000 or when the strip is missing.
    QImage getImageForNumber(int value);
    // Overlap 17 points on a tablet, 9 on a phone; the result is imgHeight() high.
    QImage mergeImage(const QImage& a, const QImage& b) const;

    const std::vector<QImage>& imagesArray() const { return m_imagesArray; }
    int imgHeight() const { return m_imgHeight; }
    bool isRetina() const { return m_strip.isRetina(); }

private:
    NumberStrip m_strip;
    std::vector<QImage> m_imagesArray;
    QHash<QString, QImage> m_imagesCache;
    int m_imgHeight;
};

}
