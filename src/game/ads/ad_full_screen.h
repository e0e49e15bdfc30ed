// The interstitial controller: loads a full-screen advertisement ahead of time, shows it between
// plays when one is ready, and tells the screen underneath when it closed.
#pragma once

#include <memory>

#include "engine/behaviour.h"
#include "engine/ref.h"
#include "game/core/game_state.h"
#include "platform/ads/ads_sdk.h"

class adFullScreen final : public eng::Behaviour {
  NIMBRA_COMPONENT(adFullScreen)
 public:
  static inline Currenton<&GameState::fullScreen> instance{GAME_STATE};

  // The current interstitial, none when nothing is loading or loaded.
  std::unique_ptr<ads::InterstitialAd> fullScreenAd;

  adFullScreen() = default;
  adFullScreen(const adFullScreen& o) : Behaviour(o) {}

  void start() override;
  void onDestroy() override;

  // Asks for an interstitial unless one is ready (one still loading is replaced); nothing without
  // an interstitial ad unit id.
  void loadAd();
  bool canShowAd() const;
  // Shows the ready one and says so; its end then comes only through HandleOnAdClosed.
  bool tryToShowAd();
  // The user closed it: it is dropped, and level mode (else the endless run) goes on.
  void HandleOnAdClosed();
};
