// The two things the user record needs from the main menu controller, which sits above this
// folder. The menu wires them when it starts: it aliases `rocketPosMultiplier` as its own static
// (`static inline int& rocketPosMultiplier = MenuHooks::rocketPosMultiplier;`) and points
// `updateDB` at its silent server update.
#pragma once

#include <functional>

struct MenuHooks {
  // Astronauts per rocket position: rocket p costs p * rocketPosMultiplier.
  static inline int rocketPosMultiplier = 20;
  // Asked for by saveToPref(true) on a signed-in record, with the argument 0 (a silent update).
  // Unset (no menu yet, or a test): nothing is sent.
  static inline std::function<void(int)> updateDB;
};
