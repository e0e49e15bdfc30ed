#include "game/core/game_state.h"

#include "engine/world.h"

GameState& GameState::outsideAnyGame() {
  // No world, so no game: only plain records run so (their tests); they get one state between
  // them, never a game's.
  static GameState state;
  return state;
}
