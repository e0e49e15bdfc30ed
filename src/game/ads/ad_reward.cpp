/*
 * Runs one rewarded advertisement per request, driven by the SDK's callbacks. loadAd makes the
 * advertisement and hooks up the handlers; a finished load leads straight to showing it. An earned
 * reward is only noted in hasWonPrice, and closing passes that flag to GameManager or, without
 * one, to the profile link. Failures to load and to show end in the same dialog.
 */
#include "game/ads/ad_reward.h"

#include "game/ads/ads_platform.h"
#include "game/core/unit_class.h"
#include "game/levels/game_manager.h"
#include "game/menu/main_menu_script.h"

void adReward::start() {
  instance = this;
}

void adReward::onDestroy() {
  instance.release(this);
}

void adReward::loadAd() {
  // Cleared for each request, so a reward earned on an earlier advertisement cannot count for this
  // one.
  hasWonPrice = false;
  const std::string id = UnitClass::getRewardAdId();
  ads::AdsSdk* sdk = AdsPlatform::sdk;
  if (!sdk) {
    // A build without advertising answers as an empty network would, so the loading dialog the
    // caller opened does not stay for ever.
    rewardedAd.reset();
    HandleRewardedAdFailedToLoad({"This build has no ads SDK."});
    return;
  }
  rewardedAd = sdk->createRewarded(id);
  eng::Ref<adReward> self(this);
  rewardedAd->onAdLoaded = [self] {
    if (self) self->HandleRewardedAdLoaded();
  };
  rewardedAd->onAdFailedToLoad = [self](const ads::AdErrorEventArgs& a) {
    if (self) self->HandleRewardedAdFailedToLoad(a);
  };
  rewardedAd->onAdOpening = [self] {
    if (self) self->HandleRewardedAdOpening();
  };
  rewardedAd->onAdFailedToShow = [self](const ads::AdErrorEventArgs& a) {
    if (self) self->HandleRewardedAdFailedToShow(a);
  };
  rewardedAd->onUserEarnedReward = [self](const ads::Reward& r) {
    if (self) self->HandleUserEarnedReward(r);
  };
  rewardedAd->onAdClosed = [self] {
    if (self) self->HandleRewardedAdClosed();
  };
  // Comes after every handler is set, so even a result reported during this call finds its
  // handler.
  rewardedAd->loadAd(ads::AdRequest::empty());
}

void adReward::HandleRewardedAdLoaded() {
  UnitClass::logMessage("HandleRewardedAdLoaded event received");
  if (!rewardedAd || !rewardedAd->isLoaded()) return;
  // The waiting screen hears of the load before the advertisement is shown; GameManager takes
  // precedence when both exist.
  if (GameManager* gm = GameManager::instance.get())
    gm->adIsLoaded();
  else if (ProfileAdLink* profile = ProfileAdLink::current)
    profile->adIsLoaded();
  rewardedAd->show();
}

void adReward::HandleRewardedAdFailedToLoad(const ads::AdErrorEventArgs& args) {
  UnitClass::logMessage("HandleRewardedAdFailedToLoad event received with message: " +
                        args.message);
  showNoAdsDialog();
}

void adReward::HandleRewardedAdOpening() {
  UnitClass::logMessage("HandleRewardedAdOpening event received");
}

void adReward::HandleRewardedAdFailedToShow(const ads::AdErrorEventArgs& args) {
  UnitClass::logMessage("HandleRewardedAdFailedToShow event received with message: " +
                        args.message);
  showNoAdsDialog();
}

void adReward::HandleUserEarnedReward(const ads::Reward& /*reward*/) {
  UnitClass::logMessage("HandleRewardedAdRewarded event");
  // Nothing is granted here: the flag waits for HandleRewardedAdClosed, so closing without this
  // event reports false.
  hasWonPrice = true;
}

void adReward::HandleRewardedAdClosed() {
  UnitClass::logMessage("HandleRewardedAdClosed event received");
  if (GameManager* gm = GameManager::instance.get())
    gm->endAdListenerSkipLvl(hasWonPrice);
  else if (ProfileAdLink* profile = ProfileAdLink::current)
    profile->endAdListener(hasWonPrice);
}

void adReward::showNoAdsDialog() {
  // Without a main menu instance no dialog appears, and the failure is only in the log.
  if (MainMenuScript* m = MainMenuScript::instance.get()) m->turnOnErrorMsgDialog(NO_ADS_TEXT);
}
