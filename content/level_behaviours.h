// The game's behaviours on a built level scene: the rocket's controller with its templates and
// settings and comet pool from the level table, the comets' own behaviours, the token's flight on
// the token template, the UFOs and their lasers, the next-letter hints.
#pragma once

#include <string>
#include "content/level_scene.h"

#include "content/levels.h"
#include "engine/world.h"

namespace content {

void attachLevelBehaviours(eng::Scene& scene, const LevelSceneParts& parts, const LevelDef& def);

// The store's comet template `name`, carrying its behaviour and its eyes theirs (added once;
// every scene shares the store).
eng::Object& cometTemplate(eng::World& world, const std::string& name);

}  // namespace content
