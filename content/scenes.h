// The game's scenes by build number: what the world can load.
#pragma once

#include "engine/scene.h"
#include "engine/world.h"

namespace content {

// Build number of the first scene, the one the game starts with.
inline constexpr int FIRST_SCENE = 0;

// Registers the builder of every scene the game has.
void registerScenes(eng::World& world);

// A small scene that exercises the engine (touch steering, timed routines, a hidden object, the
// back key) for the driver's own tests; no game scene uses its build number.
inline constexpr int ENGINE_TEST_SCENE = 99;
void buildEngineTestScene(eng::Scene& scene);

// Scene 0: the main menu with the sound board, the music and the bootstrap.
void buildMainMenuScene(eng::Scene& scene);

// Scene 1: the profile screen (profile, leaderboard, gifts) over the menu.
inline constexpr int PROFILE_SCENE = 1;
void buildProfileScene(eng::Scene& scene);

// Scene 3: the level map with the level controller and the in-level overlay.
inline constexpr int MAP_SCENE = 3;
void buildMapScene(eng::Scene& scene);

}  // namespace content
