// The game's behaviours on a built level scene: the rocket's controller with its templates and
// settings and comet pool from the level table, the comets' own behaviours, the token's flight on
// the token template, the UFOs and their lasers, the next-letter hints.
#pragma once

#include "content/level_scene.h"
#include "content/levels.h"

namespace content {

void attachLevelBehaviours(eng::Scene& scene, const LevelSceneParts& parts, const LevelDef& def);

}  // namespace content
