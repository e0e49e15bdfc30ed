#include "game/levels/default_scene.h"

#include "engine/world.h"

void DefaultScene::awake() {
  instance = this;
  // Until the game has a profile scene the menu stands alone; asking for one that is not there
  // would only put an error line into every start.
  if (world().hasSceneBuilder(PROFILE_SCENE)) world().loadSceneAsync(PROFILE_SCENE);
}

void DefaultScene::onDestroy() {
  instance.release(this);
}
