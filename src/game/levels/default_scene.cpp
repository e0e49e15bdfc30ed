#include "game/levels/default_scene.h"

#include "engine/world.h"

void DefaultScene::awake() {
  instance = this;
  // A build without the profile scene logs that and carries on with the menu alone.
  world().loadSceneAsync(PROFILE_SCENE);
}

void DefaultScene::onDestroy() {
  instance.release(this);
}
