#pragma once

#include "promo/news/VXNews.h"

// The app's news manager: the library's, installed as the single instance and connected to the
// shared grid (which hands it the "news" of fresh answers and asks it for the stored timestamp).
// Main thread.

namespace zolto {

class VorbexNews : public VXNews {
public:
    VorbexNews() = default;

    // The installed manager; when none is installed, creates and installs this class. Either way
    // the manager is made the grid's news source and a receiver of its answers.
    static VXNews& sharedNews();
};

}
