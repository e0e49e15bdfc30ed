// The game's content played headless in a world of its own: an in-memory store that is current
// for the whole test (a second world made in it sees what the first saved), a simulated mixer, the
// network reachable and scripted touches; the game's advertising SDK scripted where a test wants
// it. What the menu, level, endless and wheel fixtures share.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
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
#include "game/ads/ads_platform.h"
#include "game/menu/main_menu_script.h"
#include "platform/ads/fake_ads.h"

namespace contenttest {

class ContentWorld : public ::testing::Test {
 protected:
  ContentWorld() {
    eng::Prefs::setCurrent(prefs.get());
    previousMixer = eng::AudioMixer::setCurrent(mixer);
    eng::setReachabilityOverride(eng::NetworkReachability::ReachableViaLocalAreaNetwork);
  }
  ~ContentWorld() override {
    world.reset();
    fakeAds.reset();
    eng::setReachabilityOverride(std::nullopt);
    eng::AudioMixer::setCurrent(previousMixer);
    eng::Prefs::setCurrent(nullptr);
  }

  // A fresh world with scripted touches (the old one goes first); its scenes are not registered.
  void newWorld() {
    world.reset();
    world = std::make_unique<eng::World>();
    input = std::make_shared<eng::ScriptedInput>();
    world->input().setBackend(input);
  }
  // The game's advertising SDK scripted in the new world: no interstitial ever fills unless the
  // test says so, so that a level or a run goes straight on.
  void scriptAds() {
    fakeAds = std::make_unique<ads::FakeAds>();
    fakeAds->attachTo(*world);
    fakeAds->scriptLoad(ads::AdFormat::Interstitial, {false, "No fill."});
    AdsPlatform::sdk = fakeAds.get();
  }
  // Loads the first scene (the menu) over the registered scenes and runs its first frames.
  void openFirstScene() {
    world->loadSceneAsync(content::FIRST_SCENE);
    frames(2);
    ASSERT_TRUE(MainMenuScript::instance);
  }

  void frames(int n) {
    for (int i = 0; i < n; ++i) world->step(1.0 / 60.0);
  }
  void seconds(double s) { frames(static_cast<int>(std::ceil(s * 60))); }
  eng::Object& obj(const char* name) {
    eng::Object* o = world->findIncludingHidden(name);
    EXPECT_NE(o, nullptr) << name;
    return *o;
  }
  void click(const std::string& name) {
    auto r = eng::ui::click(*world, name);
    ASSERT_TRUE(r.ok) << name << ": " << r.error;
  }

  std::unique_ptr<eng::Prefs> prefs = eng::Prefs::inMemory();
  std::shared_ptr<eng::AudioMixer> mixer = std::make_shared<eng::SimulatedMixer>();
  std::shared_ptr<eng::AudioMixer> previousMixer;
  std::unique_ptr<eng::World> world;
  std::shared_ptr<eng::ScriptedInput> input;
  std::unique_ptr<ads::FakeAds> fakeAds;
};

}  // namespace contenttest
