#include "content/scenes.h"

namespace content {

void registerScenes(eng::World& world) {
  world.registerScene(FIRST_SCENE, "MainMenu", buildMainMenuScene);
  world.registerScene(MAP_SCENE, "LevelMap", buildMapScene);
  world.registerScene(ENGINE_TEST_SCENE, "EngineTest", buildEngineTestScene);
}

}  // namespace content
