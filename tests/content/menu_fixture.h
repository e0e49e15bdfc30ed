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
class MenuScene : public ::testing::Test {
 protected:
  MenuScene() {
    eng::Prefs::setCurrent(prefs.get());
    previousMixer = eng::AudioMixer::setCurrent(mixer);
    eng::setReachabilityOverride(eng::NetworkReachability::ReachableViaLocalAreaNetwork);
  }
  ~MenuScene() override {
    world.reset();
    eng::setReachabilityOverride(std::nullopt);
    eng::AudioMixer::setCurrent(previousMixer);
    eng::Prefs::setCurrent(nullptr);
  }

  // A returning player unless the test says otherwise: the first-start path is tested alone.
  void storeUser(int astroNum, int askToLogin = 1, const std::string& rockets = "1_0") {
    UserClass u;
    u.astroNum = astroNum;
    u.askToLogin = askToLogin;
    u.rockets = rockets;
    prefs->setString(PrefsX::playerPrefKey, u.toUserString());
  }

  void start(std::initializer_list<int> stubScenes = {}) {
    world.reset();
    world = std::make_unique<eng::World>();
    input = std::make_shared<eng::ScriptedInput>();
    world->input().setBackend(input);
    content::registerScenes(*world);
    for (int s : stubScenes)
      world->registerScene(s, "Stub" + std::to_string(s),
                           [](eng::Scene& sc) { sc.createObject("StubRoot"); });
    world->loadSceneAsync(content::FIRST_SCENE);
    frames(2);
    ASSERT_TRUE(M::instance);
  }

  void frames(int n) {
    for (int i = 0; i < n; ++i) world->step(1.0 / 60.0);
  }
  void seconds(double s) { frames(static_cast<int>(std::ceil(s * 60))); }

  M& menu() { return *M::instance; }
  eng::AudioSource& src(int i) { return *menu().audioComponentArray.at(i); }
  eng::Object& obj(const char* name) {
    eng::Object* o = world->findIncludingHidden(name);
    EXPECT_NE(o, nullptr) << name;
    return *o;
  }
  void click(const char* name) {
    auto r = eng::ui::click(*world, name);
    ASSERT_TRUE(r.ok) << name << ": " << r.error;
  }
  std::string spriteOf(const eng::ui::Image& img) { return img.sprite; }
  std::string spriteName(const M::SpriteRef& s) { return s ? s->texture()->name() : ""; }

  std::unique_ptr<eng::Prefs> prefs = eng::Prefs::inMemory();
  std::shared_ptr<eng::AudioMixer> mixer = std::make_shared<eng::SimulatedMixer>();
  std::shared_ptr<eng::AudioMixer> previousMixer;
  std::unique_ptr<eng::World> world;
  std::shared_ptr<eng::ScriptedInput> input;
};

}  // namespace menutest
