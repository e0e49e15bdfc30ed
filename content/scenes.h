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
// back key). It stands as scene 0 until the menu exists.
void buildEngineTestScene(eng::Scene& scene);

}  // namespace content
