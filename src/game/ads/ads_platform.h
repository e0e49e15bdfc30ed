// Where the advertisement controllers meet the rest of the game: the ads SDK of the running game
// (whoever makes the game installs it: the desktop player and the headless runner their house
// advertisements, a test its fake; none means no advertising in this build), and the screens that
// hear how a rewarded advertisement ended besides level mode.
#pragma once

#include "game/core/game_state.h"
#include "platform/ads/ads_sdk.h"

// The profile screen's wheel of fortune as the rewarded controller sees it; the profile
// controller registers itself in `current` while it lives.
class ProfileAdLink {
 public:
  virtual ~ProfileAdLink() = default;
  // The advertisement has loaded and goes on screen now.
  virtual void adIsLoaded() = 0;
  // It closed; the reward was earned exactly when `hasWonPrice`.
  virtual void endAdListener(bool hasWonPrice) = 0;

  static inline GameField<&GameState::profileAdLink> current{GAME_STATE};
};

struct AdsPlatform {
  static inline GameField<&GameState::adsSdk> sdk{GAME_STATE};

  // The main menu starts the SDK when it is created; its completion is ignored.
  static void initialize();
};
