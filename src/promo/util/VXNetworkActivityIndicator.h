#pragma once

#include "promo/util/CountedActivityIndicator.h"

// The activity indicator of the promotion library's HTTP client.

namespace zolto {

struct VXNetworkActivityIndicatorTag;
using VXNetworkActivityIndicator = CountedActivityIndicator<VXNetworkActivityIndicatorTag>;

}
