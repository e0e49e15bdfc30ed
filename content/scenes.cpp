#include "content/scenes.h"

#include <string>

#include "content/endless_scene.h"
#include "content/level_scene.h"
#include "content/levels.h"
#include "content/profile_gifts_ui.h"

namespace content {

void registerScenes(eng::World& world) {
  world.registerScene(FIRST_SCENE, "MainMenu", buildMainMenuScene);
  world.registerScene(PROFILE_SCENE, "Profile", buildProfileScene);
  world.registerScene(MAP_SCENE, "LevelMap", buildMapScene);
  world.registerScene(ENDLESS_SCENE, "Endless", buildEndlessSceneFor);
  world.registerScene(ENGINE_TEST_SCENE, "EngineTest", buildEngineTestScene);
  // The table is checked here, so a broken one stops the game at start-up, naming its faults.
  for (const LevelDef& def : levels()) {
    world.registerScene(def.level, "Level" + std::to_string(def.level) + " " + def.label,
                        buildLevelSceneFor);
  }
  // So is the wheel's prize list: a prize of nothing would never end the count-up.
  requireWheelPrizes(wheelPrizes());
}

}  // namespace content
