// The banner controller. No screen of the game asks for a banner; the operations are there for
// the scenes that may.
#pragma once

#include <memory>

#include "engine/behaviour.h"
#include "engine/ref.h"
#include "game/core/game_state.h"
#include "platform/ads/ads_sdk.h"

class adBanner final : public eng::Behaviour {
  NIMBRA_COMPONENT(adBanner)
 public:
  static inline Currenton<&GameState::banner> instance{GAME_STATE};

  // The banner, none until first requested (a copy of the controller starts without one).
  std::unique_ptr<ads::BannerView> bannerView;

  adBanner() = default;
  adBanner(const adBanner& o) : Behaviour(o) {}

  void start() override;
  void onDestroy() override;

  // Makes, loads and shows or hides a banner; nothing without a banner ad unit id.
  void requestBanner(bool show);
  void show();
  void hide();
  void destroy();
};
