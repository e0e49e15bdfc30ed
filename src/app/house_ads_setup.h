// The ads SDK the desktop player and the headless runner give the game: house advertisements with
// the deployment settings' load time, fill and countdowns, telling of the game's own rockets and
// features.
#pragma once

#include <memory>

#include "game/core/deployment_settings.h"
#include "platform/ads/house_ads.h"

namespace eng {
class World;
}

namespace app {

std::unique_ptr<ads::HouseAds> makeHouseAds(eng::World& world, const DeploymentSettings& settings);

}  // namespace app
