// The endless run as the player gets it: the real menu (scene 0) and ENDLESS pressed, scene 2
// loaded on top, stepped headless at 60 frames a second.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "content/scenes.h"
#include "content_world.h"
#include "engine/audio_mixer.h"
#include "engine/input.h"
#include "engine/prefs.h"
#include "engine/random.h"
#include "engine/reachability.h"
#include "engine/ui/ui.h"
#include "engine/world.h"
#include "game/core/prefs_x.h"
#include "game/core/user_class.h"
#include "game/endless/heart_script.h"
#include "game/gameplay/player.h"
#include "game/menu/main_menu_script.h"

class EndlessRun : public contenttest::ContentWorld {
 protected:
  EndlessRun() {
    eng::seedAll(7);
    UserClass u;
    u.askToLogin = 1;  // a returning player: a first start would go into the first level
    prefs->setString(PrefsX::playerPrefKey, u.toUserString());
  }
  ~EndlessRun() override {
    world.reset();
    eng::unseedAll();
  }

  // The menu, then ENDLESS (with `word`, a run started from the custom words panel).
  void startRun(const std::string& word = "") {
    newWorld();
    content::registerScenes(*world);
    openFirstScene();
    if (word.empty()) {
      click("EndlessBtn");
    } else {
      // The custom words panel: typed into its first field and played from there.
      click("CustomWordsBtn");
      frames(20);
      click("CustomWordField0");
      // What the field held before goes first (a letter at a time, as a keyboard does it).
      ASSERT_TRUE(eng::ui::type(*world, std::string(32, '\b') + word)) << word;
      click("CustomPlayBtn0");
    }
    frames(3);
    ASSERT_TRUE(HeartScript::instance) << "scene 2 is up";
    frames(1);
  }

  // Keeps the rocket low on the screen (off the spikes) with hearts to spare, so the letters go on
  // coming for as long as a test needs them.
  void riseSafely(double s) {
    hs().heartNum = 1000;
    for (int i = 0; i < static_cast<int>(std::ceil(s * 60)); ++i) {
      player().transform().setPosition({0, -3, 0});
      frames(1);
    }
  }

  // The letter shapes and copies under the container that carry `name`.
  std::vector<eng::Object*> shapesNamed(const std::string& name) {
    std::vector<eng::Object*> out;
    for (const auto& c : obj("LettersCont").children())
      if (c->name == name) out.push_back(c.get());
    return out;
  }

  HeartScript& hs() { return *HeartScript::instance; }
  Player& player() { return *Player::instance; }
};
