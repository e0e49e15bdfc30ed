#include "app/game_hooks.h"

#include "app/driver.h"

#include <cmath>

#include "game/ads/ads_platform.h"
#include "game/gameplay/player.h"
#include "game/levels/game_manager.h"
#include "game/menu/main_menu_script.h"
#include "platform/ads/stand_in_sdk.h"

namespace app {

void installGameHooks(ScriptDriver& driver) {
  driver.fillState = [](nlohmann::ordered_json& state) {
    // "runGame" and "currentLevel" stay null until the rocket and the level controller exist.
    if (Player::instance) state["runGame"] = static_cast<bool>(Player::runGame);
    if (GameManager* gm = GameManager::instance.get()) state["currentLevel"] = gm->currentLevel;
    // What the game's ads SDK has on screen, when it is one of ours (a phone's SDK cannot tell).
    if (auto* sdk =
            dynamic_cast<const ads::StandInSdk*>(static_cast<ads::AdsSdk*>(AdsPlatform::sdk))) {
      if (auto on = sdk->onScreen())
        state["ad"] = {{"kind", ads::formatName(on->format)},
                       {"secondsLeft", std::ceil(on->secondsLeft * 10) / 10}};
    }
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
