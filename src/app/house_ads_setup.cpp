/*
 * Builds the house-ad provider for a world from two sources: timing and fill come from the
 * deployment settings, creatives and look from the content functions; the caller owns the result.
 */
#include "app/house_ads_setup.h"

#include "content/house_ads.h"

namespace app {

std::unique_ptr<ads::HouseAds> makeHouseAds(eng::World& world, const DeploymentSettings& settings) {
  ads::HouseAdSettings s;
  s.loadSeconds = settings.houseAdLoadSeconds;
  s.fillPercent = settings.houseAdFillPercent;
  s.interstitialSeconds = settings.houseAdInterstitialSeconds;
  s.rewardedSeconds = settings.houseAdRewardedSeconds;
  return std::make_unique<ads::HouseAds>(world, s, content::houseAdCreatives(),
                                         content::houseAdLook());
}

}  // namespace app
