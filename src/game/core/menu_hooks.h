// What the user record needs from the main menu controller, which sits above this folder: the
// price of a rocket position (the menu's own `rocketPosMultiplier` is the same value) and the
// silent server update, which the menu points `updateDB` at when it starts; and what the menu
// needs from the profile screen after a sign-in change. All are the current game's
// (game_state.h).
#pragma once

#include "game/core/game_state.h"

struct MenuHooks {
  // Astronauts per rocket position: rocket p costs p * rocketPosMultiplier.
  static inline GameField<&GameState::rocketPosMultiplier> rocketPosMultiplier{GAME_STATE};
  // Asked for by saveToPref(true) on a signed-in record, with the argument 0 (a silent update).
  // Unset (no menu yet, or a test): nothing is sent.
  static inline GameField<&GameState::updateDB> updateDB{GAME_STATE};
  // Set by the profile screen while it is open: its contents afresh (openProfileContent(false))
  // and the wheel of fortune's state (checkWheelStatus()). Unset: nothing to refresh.
  static inline GameField<&GameState::refreshProfile> refreshProfile{GAME_STATE};
  static inline GameField<&GameState::refreshWheel> refreshWheel{GAME_STATE};
};
