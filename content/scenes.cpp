#include "content/scenes.h"

namespace content {

void registerScenes(eng::World& world) {
  world.registerScene(FIRST_SCENE, "EngineTest", buildEngineTestScene);
}

}  // namespace content
