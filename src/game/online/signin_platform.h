// The sign-in packages of the running game. Whoever makes the game installs them (the desktop
// player its own browser flow or local identity, a test its fakes); none means that provider is
// not offered.
#pragma once

#include "game/core/game_state.h"
#include "platform/signin/signin_sdk.h"

struct SignInPlatform {
  static inline GameField<&GameState::facebookSdk> facebook{GAME_STATE};
  // The Google plugin's default instance.
  static inline GameField<&GameState::googleSignIn> google{GAME_STATE};
};
