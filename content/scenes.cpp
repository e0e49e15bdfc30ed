#include "content/scenes.h"

namespace content {

void registerScenes(eng::World& world) {
  world.registerScene(FIRST_SCENE, "MainMenu", buildMainMenuScene);
  world.registerScene(ENGINE_TEST_SCENE, "EngineTest", buildEngineTestScene);
}

}  // namespace content
