#pragma once

#include "promo/util/CountedActivityIndicator.h"

// The app's own activity indicator, counted apart from the promotion library's; the app delegate
// only initialises it.

namespace zolto {

struct NetworkActivityIndicatorTag;
using NetworkActivityIndicator = CountedActivityIndicator<NetworkActivityIndicatorTag>;

}
