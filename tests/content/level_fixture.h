// Level mode played headless: the real menu (scene 0) and level map (scene 3) over small
// hand-made level scenes — a rocket, its screen frame, a token template and the three hints —
// so that the controller's bookkeeping can be driven and read back frame by frame.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <string>

#include "content/scenes.h"
#include "content_world.h"
#include "engine/animator.h"
#include "engine/audio_mixer.h"
#include "engine/physics.h"
#include "engine/prefs.h"
#include "engine/reachability.h"
#include "engine/ui/ui.h"
#include "engine/world.h"
#include "game/ads/ads_platform.h"
#include "game/core/prefs_x.h"
#include "game/gameplay/move_letter_token.h"
#include "game/gameplay/player.h"
#include "game/levels/fade_in_out_script.h"
#include "game/levels/game_manager.h"
#include "game/menu/main_menu_script.h"
#include "platform/ads/fake_ads.h"

namespace leveltest {

// Tokens a hand-made level asks for, by level number (3 unless set).
inline std::map<int, int>& tokensByLevel() {
  static std::map<int, int> m;
  return m;
}

inline void buildSmallLevel(eng::Scene& scene) {
  const int level = scene.buildIndex();
  eng::Object& letter = scene.createObject("Letter_" + std::to_string(level));
  letter.tag = "Letter";

  eng::Object& frame = scene.createObject("ParentObjTpl");
  for (const char* n : {"LeftColParent", "RightColParent", "TopColParent", "DownColParent"}) {
    eng::Object& w = scene.createObject(n, &frame);
    w.addComponent<eng::BoxCollider2D>();
  }
  eng::Object& limit = scene.createObject("EnemyLimitCol", &frame);
  limit.addComponent<eng::PolygonCollider2D>().setIsTrigger(true);
  frame.setActive(false);

  eng::Object& token = scene.createObject("TokenTpl");
  auto& trb = token.addComponent<eng::Rigidbody2D>();
  trb.setGravityScale(0);
  token.addComponent<eng::CircleCollider2D>().setIsTrigger(true);
  token.addComponent<MoveLetterToken>();
  token.setActive(false);

  eng::Object& rocket = scene.createObject("Player");
  rocket.transform().setLocalPosition({0, -2, 0});
  auto& rb = rocket.addComponent<eng::Rigidbody2D>();
  rb.setGravityScale(0);
  rocket.addComponent<eng::CircleCollider2D>().setRadius(0.2f);
  scene.createObject("circlePlayer", &rocket).setActive(false);
  auto& p = rocket.addComponent<Player>();
  p.parentObj = &frame;
  p.letterClass.letter = &token;
  auto it = tokensByLevel().find(level);
  p.letterClass.tokenNumReq = it == tokensByLevel().end() ? 3 : it->second;

  eng::Object& overlay = scene.createObject("Overlay");
  overlay.addComponent<eng::ui::RectTransform>();
  overlay.addComponent<eng::ui::Canvas>().sortingOrder = 5;
  for (int i = 1; i <= 3; ++i) {
    eng::Object& h = scene.createObject("NextLetterImg" + std::to_string(i), &overlay);
    h.addComponent<eng::ui::RectTransform>();
    h.addComponent<eng::ui::Image>();
    h.addComponent<eng::Animator>();
    h.addComponent<FadeInOutScript>();
  }
}

class LevelMode : public contenttest::ContentWorld {
 protected:
  ~LevelMode() override {
    world.reset();
    fakeAds.reset();
    tokensByLevel().clear();
  }

  void storeUser(int unlockedLvl, int diedOn = 0, int deaths = 0) {
    UserClass u;
    u.askToLogin = 1;
    u.unlockedLvl = unlockedLvl;
    u.diedOnWhatLvl = diedOn;
    u.numOfDeathOnLvl = deaths;
    prefs->setString(PrefsX::playerPrefKey, u.toUserString());
  }

  // The menu, then the map; with `realLevels` false every level is a small hand-made one.
  void start(bool openMap = true, bool realLevels = false) {
    newWorld();
    scriptAds();
    content::registerScenes(*world);
    if (!realLevels)
      for (int l = 4; l <= 86; ++l)
        world->registerScene(l, "Small" + std::to_string(l), buildSmallLevel);
    openFirstScene();
    if (HasFatalFailure()) return;
    if (openMap) {
      MainMenuScript::instance->loadCustomScene(MainMenuScript::allLvlsIndex);
      frames(4);
      ASSERT_TRUE(GameManager::instance);
    }
  }

  GameManager& gm() { return *GameManager::instance; }
  UserClass& user() { return MainMenuScript::instance->userMain; }
  Player& player() { return *Player::instance; }
  bool loaded(int scene) const { return world->sceneByBuildIndex(scene) != nullptr; }
  // Starts level n from the map and waits until it plays.
  void play(int n) {
    gm().ButtonClicked(n, true);
    seconds(0.6);
    ASSERT_TRUE(loaded(n)) << n;
    ASSERT_TRUE(Player::instance);
  }
  // Catches the token once it flies (the rocket's trigger contact with it).
  void catchToken() {
    seconds(1.6);
    ASSERT_TRUE(player().letterObj);
    ASSERT_TRUE(player().collideToken);
    player().onTriggerWith(*player().letterObj);
  }
  // A death of the rocket, as its contact with a harmful object would report it.
  void die(bool touchedBefore) {
    player().touched = touchedBefore;
    gm().againDead(!touchedBefore);
    gm().RestartLevel(false);
    seconds(0.3);
  }
};

}  // namespace leveltest
