// The main menu played headless with the real scene 0, on a store that outlives the worlds
// made on it: what the menu's own tests share.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>

#include "content/scenes.h"
#include "content_world.h"
#include "engine/audio_mixer.h"
#include "engine/input.h"
#include "engine/prefs.h"
#include "engine/reachability.h"
#include "engine/ui/ui.h"
#include "engine/world.h"
#include "game/core/prefs_x.h"
#include "game/core/user_class.h"
#include "game/menu/main_menu_script.h"

namespace menutest {

using M = MainMenuScript;

// A store that outlives the worlds made on it, so a second start sees what the first saved.
class MenuScene : public contenttest::ContentWorld {
 protected:
  // A returning player unless the test says otherwise: the first-start path is tested alone.
  void storeUser(int astroNum, int askToLogin = 1, const std::string& rockets = "1_0") {
    UserClass u;
    u.astroNum = astroNum;
    u.askToLogin = askToLogin;
    u.rockets = rockets;
    prefs->setString(PrefsX::playerPrefKey, u.toUserString());
  }

  void start(std::initializer_list<int> stubScenes = {}) {
    newWorld();
    content::registerScenes(*world);
    for (int s : stubScenes)
      world->registerScene(s, "Stub" + std::to_string(s),
                           [](eng::Scene& sc) { sc.createObject("StubRoot"); });
    openFirstScene();
  }

  M& menu() { return *M::instance; }
  eng::AudioSource& src(int i) { return *menu().audioComponentArray.at(i); }
  std::string spriteOf(const eng::ui::Image& img) { return img.sprite; }
  std::string spriteName(const M::SpriteRef& s) { return s ? s->texture()->name() : ""; }
};

}  // namespace menutest
