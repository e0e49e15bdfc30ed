#include "app/game_hooks.h"

#include "app/driver.h"

#include <cmath>
#include <cstdint>

#include "engine/prefs.h"
#include "game/ads/ads_platform.h"
#include "game/endless/heart_script.h"
#include "game/gameplay/player.h"
#include "game/levels/game_manager.h"
#include "game/menu/main_menu_script.h"
#include "platform/ads/stand_in_sdk.h"

namespace app {

namespace {

// The run as a bot sees it: score and best (the word's own best in a custom run), hearts, the
// letter the rocket is in, the word, and whether the run is over.
nlohmann::ordered_json endlessState(const HeartScript& hs) {
  nlohmann::ordered_json e;
  const Player* p = hs.plScript.get();
  e["score"] = p ? p->score : 0;
  int best = 0;
  const std::string word = hs.isCustomInf && !hs.wordBank.empty() ? hs.wordBank[0] : "";
  if (hs.isCustomInf) {
    if (eng::Prefs* prefs = eng::Prefs::current()) best = prefs->getInt(word, 0);
  } else if (MainMenuScript* menu = MainMenuScript::instance.get()) {
    best = menu->userMain.highScore;
  }
  e["highScore"] = best;
  e["hearts"] = hs.heartNum;
  const eng::Object* letter = hs.curLetter.get();
  e["letter"] = letter ? nlohmann::ordered_json(letter->name) : nlohmann::ordered_json(nullptr);
  e["custom"] = hs.isCustomInf;
  e["word"] = hs.isCustomInf ? nlohmann::ordered_json(word) : nlohmann::ordered_json(nullptr);
  e["over"] = hs.runEnded;
  return e;
}

}  // namespace

void installGameHooks(ScriptDriver& driver) {
  driver.fillState = [](nlohmann::ordered_json& state) {
    // "runGame" and "currentLevel" stay null until the rocket and the level controller exist.
    if (Player::instance) state["runGame"] = static_cast<bool>(Player::runGame);
    if (GameManager* gm = GameManager::instance.get()) state["currentLevel"] = gm->currentLevel;
    if (HeartScript* hs = HeartScript::instance.get()) state["endless"] = endlessState(*hs);
    // What the game's ads SDK has on screen, when it is one of ours (a phone's SDK cannot tell).
    if (auto* sdk =
            dynamic_cast<const ads::StandInSdk*>(static_cast<ads::AdsSdk*>(AdsPlatform::sdk))) {
      if (auto on = sdk->onScreen()) {
        // Tenths of a second, and whole seconds without a fraction, as the driver prints numbers.
        const auto tenths = static_cast<std::int64_t>(std::ceil(on->secondsLeft * 10 - 1e-6));
        nlohmann::ordered_json left = tenths / 10.0;
        if (tenths % 10 == 0) left = tenths / 10;
        state["ad"] = {{"kind", ads::formatName(on->format)}, {"secondsLeft", left}};
      }
    }
    MainMenuScript* menu = MainMenuScript::instance.get();
    if (!menu) return;
    state["whatIsShowing"] = menu->whatIsShowing;
    if (menu->errorMsgDialog && menu->errorMsgDialog->activeInHierarchy())
      state["errorDialog"] = menu->errorMsg ? menu->errorMsg->text : std::string();
    else
      state["errorDialog"] = nullptr;
    state["loadingDialog"] = menu->loadingDialog && menu->loadingDialog->activeInHierarchy();
    state["localIdentityDialog"] =
        menu->localIdentityDialog && menu->localIdentityDialog->activeInHierarchy();
    state["user"] = menu->userMain.toJson();
  };
}

}  // namespace app
