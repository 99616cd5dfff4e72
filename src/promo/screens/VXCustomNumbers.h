#pragma once

#include "promo/rewards/CustomNumbers.h"

// The apps grid's page numbers: the library's own digit strip ("percents-forRaising.png" on a phone,
// "percents-forRaisingIpad.png" on a tablet, digits 1 to 9 then 0 from the top), cut into ten
// digit pictures of 18 x 28 points (36 x 56 on a tablet) and merged into numbers with an overlap.
// Every number drawn is kept. Main thread.

namespace zolto {

class VXCustomNumbers : public CustomNumbers {
public:
    static inline const QString kPhoneStrip = QStringLiteral("percents-forRaising.png");
    static inline const QString kTabletStrip = QStringLiteral("percents-forRaisingIpad.png");

    VXCustomNumbers();
};

}
