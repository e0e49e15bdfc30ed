/*
 * Keeps at most one banner at the bottom of the screen: requestBanner replaces the view, while
 * show, hide and destroy switch it together with the controller's own object.
 */
#include "game/ads/ad_banner.h"

#include "game/ads/ads_platform.h"
#include "game/core/unit_class.h"

void adBanner::start() {
  instance = this;
}

void adBanner::onDestroy() {
  instance.release(this);
}

void adBanner::requestBanner(bool show) {
  const std::string id = UnitClass::getBannerAdId();
  if (id.empty()) return;
  ads::AdsSdk* sdk = AdsPlatform::sdk;
  if (!sdk) return;
  // Reached only with an ad unit id and an SDK in hand, so a request that stops earlier leaves the
  // existing banner as it was.
  if (bannerView) bannerView->destroy();
  bannerView = sdk->createBannerView(id, ads::AdSize::Banner, ads::AdPosition::Bottom);
  bannerView->loadAd(ads::AdRequest::empty());
  if (show)
    bannerView->show();
  else
    bannerView->hide();
}

void adBanner::show() {
  object().setActive(true);
  if (bannerView)
    bannerView->show();
  else
    requestBanner(true);
}

void adBanner::hide() {
  if (bannerView) bannerView->hide();
  object().setActive(false);
}

void adBanner::destroy() {
  if (bannerView) {
    bannerView->hide();
    bannerView->destroy();
    bannerView.reset();
  }
  object().setActive(false);
}
