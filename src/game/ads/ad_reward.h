// The rewarded controller: loads a rewarded advertisement on request, shows it as soon as it has
// loaded, and tells the asking screen (level mode's skip offer, the profile's wheel) whether the
// user earned the reward.
#pragma once

#include <memory>

#include "engine/behaviour.h"
#include "engine/ref.h"
#include "game/core/game_state.h"
#include "platform/ads/ads_sdk.h"

class adReward final : public eng::Behaviour {
  NIMBRA_COMPONENT(adReward)
 public:
  static inline Currenton<&GameState::reward> instance{GAME_STATE};
  static inline const std::string NO_ADS_TEXT =
      "There isn't available ads at the moment. Try again later.";

  // The current rewarded advertisement.
  std::unique_ptr<ads::RewardedAd> rewardedAd;
  // The SDK said the user earned the reward for the current advertisement.
  bool hasWonPrice = false;

  adReward() = default;
  adReward(const adReward& o) : Behaviour(o), hasWonPrice(o.hasWonPrice) {}

  void start() override;
  void onDestroy() override;

  // A fresh advertisement every time (the one before is dropped), the reward cleared. The callers
  // show the loading dialog first.
  void loadAd();

  void HandleRewardedAdLoaded();
  void HandleRewardedAdFailedToLoad(const ads::AdErrorEventArgs& args);
  void HandleRewardedAdOpening();
  void HandleRewardedAdFailedToShow(const ads::AdErrorEventArgs& args);
  void HandleUserEarnedReward(const ads::Reward& reward);
  void HandleRewardedAdClosed();

 private:
  void showNoAdsDialog();
};
