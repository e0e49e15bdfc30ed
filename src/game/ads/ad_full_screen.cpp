/*
 * Holds one interstitial from loading to closing. loadAd fills the slot, tryToShowAd uses it once
 * it is loaded, and the close callback empties it and hands control back to the mode being played.
 */
#include "game/ads/ad_full_screen.h"

#include "game/ads/ads_platform.h"
#include "game/core/unit_class.h"
#include "game/gameplay/endless_link.h"
#include "game/levels/game_manager.h"

void adFullScreen::start() {
  instance = this;
}

void adFullScreen::onDestroy() {
  instance.release(this);
}

void adFullScreen::loadAd() {
  if (canShowAd()) return;
  const std::string id = UnitClass::getfullScreenAdId();
  if (id.empty()) return;
  ads::AdsSdk* sdk = AdsPlatform::sdk;
  if (!sdk) return;
  if (fullScreenAd) fullScreenAd->destroy();
  fullScreenAd = sdk->createInterstitial(id);
  fullScreenAd->loadAd(ads::AdRequest::empty());
}

bool adFullScreen::canShowAd() const {
  return fullScreenAd && fullScreenAd->isLoaded();
}

bool adFullScreen::tryToShowAd() {
  if (!canShowAd()) {
    UnitClass::logMessage("tryToShowAd 0");
    return false;
  }
  fullScreenAd->show();
  // The callback holds a Ref instead of a bare pointer, so a close that arrives after the
  // controller is destroyed does nothing.
  eng::Ref<adFullScreen> self(this);
  fullScreenAd->onAdClosed = [self] {
    if (self) self->HandleOnAdClosed();
  };
  UnitClass::logMessage("tryToShowAd 1");
  return true;
}

void adFullScreen::HandleOnAdClosed() {
  // Dropped before the mode is told, so canShowAd is already false when endAdListener runs.
  if (fullScreenAd) {
    fullScreenAd->destroy();
    fullScreenAd.reset();
  }
  if (GameManager* gm = GameManager::instance.get())
    gm->endAdListener();
  else if (EndlessLink* endless = EndlessLink::current)
    endless->endAdListener();
  UnitClass::logMessage("HandleOnAdClosed destroyyClosed");
}
