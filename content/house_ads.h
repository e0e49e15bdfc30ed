// What the desktop's house advertisements tell of: the game's own rockets and features, with the
// game's own pictures.
#pragma once

#include <vector>

#include "platform/ads/house_ads.h"

namespace content {

std::vector<ads::HouseAdCreative> houseAdCreatives();
// The pictures the cards are drawn with.
ads::HouseAdLook houseAdLook();

}  // namespace content
