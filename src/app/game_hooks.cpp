#include "app/game_hooks.h"

#include "app/driver.h"
#include "game/gameplay/player.h"
#include "game/levels/game_manager.h"
#include "game/menu/main_menu_script.h"

namespace app {

void installGameHooks(ScriptDriver& driver) {
  driver.fillState = [](nlohmann::ordered_json& state) {
    // "runGame" and "currentLevel" stay null until the rocket and the level controller exist.
    if (Player::instance) state["runGame"] = static_cast<bool>(Player::runGame);
    if (GameManager* gm = GameManager::instance.get()) state["currentLevel"] = gm->currentLevel;
    MainMenuScript* menu = MainMenuScript::instance.get();
    if (!menu) return;
    state["whatIsShowing"] = menu->whatIsShowing;
    if (menu->errorMsgDialog && menu->errorMsgDialog->activeInHierarchy())
      state["errorDialog"] = menu->errorMsg ? menu->errorMsg->text : std::string();
    else
      state["errorDialog"] = nullptr;
    state["loadingDialog"] = menu->loadingDialog && menu->loadingDialog->activeInHierarchy();
    state["user"] = menu->userMain.toJson();
  };
}

}  // namespace app
