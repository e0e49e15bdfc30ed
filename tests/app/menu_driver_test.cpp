// The main menu played through the script driver, as bots and tools play it.
#include <gtest/gtest.h>

#include "game/core/prefs_x.h"
#include "game/core/user_class.h"

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "../content/content_world.h"
#include "app/driver.h"
#include "app/engine_hooks.h"
#include "app/game_hooks.h"
#include "content/scenes.h"
#include "driver_session.h"
#include "engine/audio_mixer.h"
#include "engine/prefs.h"
#include "engine/reachability.h"
#include "engine/world.h"

namespace {

using Json = nlohmann::ordered_json;

// Plays the menu by feeding script text to a driver over a live world and checking the JSON
// answers. Saved preferences go in before start(), which builds the world, registers the scenes,
// attaches the driver and loads the first scene; run() then plays a script. Each script line gives
// one answer, so a[n] belongs to line n counted from zero, and adding a line shifts every later
// index.
class MenuDriver : public contenttest::ContentWorld {
 protected:
  ~MenuDriver() override {
    // The driver was built on a reference to the world, so it has to go first.
    driver.reset();
    world.reset();
  }

  void start(bool withEndless = false) {
    newWorld();
    content::registerScenes(*world);
    // The stub takes index 2, the endless scene's, and holds one bare object, so these tests see
    // the menu's way into the run without playing it.
    if (withEndless)
      world->registerScene(2, "EndlessStub", [](eng::Scene& s) { s.createObject("Endless"); });
    driver = std::make_unique<app::ScriptDriver>(*world, out);
    app::installEngineHooks(*driver, *world);
    app::installGameHooks(*driver);
    world->loadSceneAsync(content::FIRST_SCENE);
    // The load is asynchronous; this frame lets it proceed before a script starts.
    world->step(app::ScriptDriver::FRAME_SECONDS);
  }

  // Returns the answers of this script only, so a second call in the same test counts from a[0]
  // again.
  std::vector<Json> run(const std::string& script) {
    return drivertest::readAnswers(*driver, out, script);
  }

  // Declared before the driver, which writes into it, so it is also destroyed after it.
  std::ostringstream out;
  std::unique_ptr<app::ScriptDriver> driver;
};

TEST_F(MenuDriver, StateComesFromTheLiveMenuAndSettingsKeepTheVolumes) {
  // A returning player: a first start would go straight on into the first level.
  UserClass returning;
  returning.askToLogin = 1;
  prefs->setString(PrefsX::playerPrefKey, returning.toUserString());
  start();
  auto a =
      run("step 3\nstate\nclick SettingsBtn\nstep 20\nstate\nback\nstep 2\nstate\nprefs\n"
          "click ErrorDialogOkBtn\n");
  ASSERT_EQ(a.size(), 10u);
  // 0 is the main page; further down, 1 is the settings page and 2 the custom words panel.
  EXPECT_EQ(a[1]["whatIsShowing"], 0);
  EXPECT_EQ(a[1]["loadingDialog"], false);
  EXPECT_EQ(a[1]["errorDialog"], nullptr);
  EXPECT_EQ(a[1]["user"]["askToLogin"], 1) << "the first start counted";
  EXPECT_EQ(a[1]["runGame"], nullptr);
  EXPECT_EQ(a[2]["ok"], true) << a[2].dump();
  EXPECT_EQ(a[4]["whatIsShowing"], 1);
  EXPECT_EQ(a[7]["whatIsShowing"], 0);
  EXPECT_EQ(a[8]["prefs"]["musicVolume"], 0.5);
  EXPECT_EQ(a[8]["prefs"]["soundVolume"], 0.5);
  EXPECT_EQ(a[9]["ok"], false) << "the error dialog is hidden";
}

TEST_F(MenuDriver, BuysAndChoosesRocketsThroughTheFactory) {
  // 59 is one short of the 60 that Rocket3 needs but covers the 40 of Rocket2, leaving 19.
  prefs->setString("playerPrefKey", R"({"astroNum":59,"askToLogin":1})");
  start();
  auto a = run(
      "click FactoryBtn\nstep 20\nclick Rocket3\nstep 15\nget ToastText\nclick Rocket2\nstep 15\n"
      "get ToastText\nclick playImg\nstep 20\nstate\n");
  ASSERT_EQ(a.size(), 11u);
  EXPECT_EQ(a[4]["text"], "You need 60 astronauts to fly this rocket");
  EXPECT_EQ(a[7]["text"], "Rocket is ready!\nUse 40 astronauts?");
  EXPECT_EQ(a[10]["whatIsShowing"], 0);
  EXPECT_EQ(a[10]["user"]["astroNum"], 19);
  EXPECT_EQ(a[10]["user"]["chosenRocket"], 2);
  // One flag for each rocket, counted from zero: buying rocket 2 sets the third and leaves the
  // skipped rocket 1 at 0.
  EXPECT_EQ(a[10]["user"]["rockets"], "1_0_1");
}

TEST_F(MenuDriver, TwoTapsOnTheBuyButtonInOneFrameBuyOnce) {
  prefs->setString("playerPrefKey", R"({"astroNum":100,"askToLogin":1})");
  start();
  // No step stands between the two clicks on playImg, so both land in the same frame. A second
  // purchase would leave 20 astronauts instead of 60.
  auto a = run(
      "click FactoryBtn\nstep 20\nclick Rocket2\nstep 15\nclick playImg\nclick playImg\nstep 20\n"
      "state\n");
  ASSERT_EQ(a.size(), 8u);
  EXPECT_EQ(a[4]["ok"], true);
  EXPECT_EQ(a[7]["user"]["astroNum"], 60) << "one purchase per toast";
  EXPECT_EQ(a[7]["user"]["chosenRocket"], 2);
  EXPECT_EQ(a[7]["user"]["rockets"], "1_0_1");
  // The saved record is checked too, not just the live one that state reports.
  EXPECT_EQ(UserClass::fromJsonText(prefs->getString(PrefsX::playerPrefKey))->astroNum, 60);
}

TEST_F(MenuDriver, TwoQuickTapsOnEndlessLoadOneScene) {
  prefs->setString("playerPrefKey", R"({"askToLogin":1})");
  start(true);
  auto a = run("click EndlessBtn\nclick EndlessBtn\nstep 10\nstate\n");
  ASSERT_EQ(a.size(), 4u);
  EXPECT_EQ(a[1]["ok"], true);
  // The menu's scene 0 stays loaded beneath, and scene 2 is listed once despite two taps. The page
  // number is -1 while the run is up.
  EXPECT_EQ(a[3]["scenes"], Json::array({0, 2}));
  EXPECT_EQ(a[3]["whatIsShowing"], -1);
}

TEST_F(MenuDriver, ACustomWordTypedInThePanelStartsItsRun) {
  prefs->setString("playerPrefKey", R"({"askToLogin":1})");
  start(true);
  auto a =
      run("click CustomWordsBtn\nstep 20\nstate\nclick CustomWordField0\ntype cat1\nstep 1\n"
          "get CustomWordText0\nclick CustomPlayBtn0\nstep 10\nstate\nprefs\n");
  ASSERT_EQ(a.size(), 11u);
  EXPECT_EQ(a[2]["whatIsShowing"], 2);
  // The field drops the digit and raises the letters, so cat1 becomes CAT.
  EXPECT_EQ(a[6]["text"], "CAT") << a[6].dump();
  EXPECT_EQ(a[7]["ok"], true);
  EXPECT_EQ(a[9]["scenes"], Json::array({0, 2}));
  EXPECT_EQ(a[9]["whatIsShowing"], -1);
  // The flag and the word are how the choice reaches the endless scene; the next test sets the
  // same two by hand.
  EXPECT_EQ(a[10]["prefs"]["custom"], 1);
  EXPECT_EQ(a[10]["prefs"]["customWord"], "CAT");
  EXPECT_EQ(a[10]["prefs"]["infCustomWordsKey"], "AwMAAA==|CAT");
}

}  // namespace

namespace {

TEST_F(MenuDriver, StateTellsTheEndlessRunWhileItIsUp) {
  prefs->setString("playerPrefKey", R"({"askToLogin":1})");
  // No stub here: the real endless scene has to run for state to have something to tell.
  start();
  auto a = run("state\nclick EndlessBtn\nstep 10\nstate\n");
  ASSERT_EQ(a.size(), 4u);
  EXPECT_EQ(a[0]["endless"], nullptr);
  const Json& e = a[3]["endless"];
  ASSERT_TRUE(e.is_object()) << a[3].dump();
  EXPECT_EQ(e["score"], 0);
  EXPECT_EQ(e["highScore"], 0);
  EXPECT_EQ(e["hearts"], 1);
  EXPECT_TRUE(e["letter"].is_string());
  EXPECT_EQ(e["letter"].get<std::string>().size(), 1u);
  EXPECT_EQ(e["custom"], false);
  EXPECT_EQ(e["word"], nullptr);
  EXPECT_EQ(e["over"], false);
  // A custom word: its letters in order, and the word's own best score.
  prefs->setInt("CAT", 7);
  PrefsX::SetBool("custom", true);
  prefs->setString("customWord", "CAT");
  // The scene is unloaded and loaded again so that it starts afresh with the preferences just set.
  // The steps between let the unload finish; their answers are overwritten.
  world->unloadSceneAsync(2);
  a = run("step 3\n");
  world->loadSceneAsync(2);
  a = run("step 5\nstate\n");
  const Json& c = a[1]["endless"];
  ASSERT_TRUE(c.is_object()) << a[1].dump();
  EXPECT_EQ(c["custom"], true);
  EXPECT_EQ(c["word"], "CAT");
  EXPECT_EQ(c["letter"], "C");
  EXPECT_EQ(c["highScore"], 7);
}

}  // namespace

namespace {

// Scene 1's buttons through `click`, as a script plays them: the tabs, a dialog and the way back.
TEST_F(MenuDriver, TheProfileScreensButtonsAnswerToClick) {
  // With askToLogin at 2 the screen does not open the sign-in dialog by itself, so the script
  // meets it only after ProfImgBtn.
  prefs->setString(PrefsX::playerPrefKey, R"({"astroNum":7,"askToLogin":2})");
  start();
  auto a =
      run("click ProfileBtn\nstep 10\nstate\nget giftsContent\nclick menuProfileBtn\nstep 2\n"
          "get profileContent\nget numAstroProfileTxt\nclick ProfImgBtn\nstep 2\nget logInParent\n"
          "click LogInCancelBtn\nstep 2\nget loginOptions\nclick leaderboardBtn\nstep 2\n"
          "get leaderboardContent\nget profileContent\nclick backBtn\nstep 10\nstate\n");
  ASSERT_EQ(a.size(), 21u);
  // Every line must succeed, including the clicks, so a hidden or missing button fails here with
  // its own answer printed.
  for (const Json& j : a) EXPECT_EQ(j["ok"], true) << j.dump();
  EXPECT_EQ(a[2]["scenes"], Json::parse("[0,1]"));
  EXPECT_EQ(a[3]["active"], true) << "the gifts tab opens first";
  EXPECT_EQ(a[6]["active"], true);
  EXPECT_EQ(a[7]["text"], "7");
  EXPECT_EQ(a[10]["active"], true) << "signed out: the picture asks to sign in";
  EXPECT_EQ(a[13]["active"], false);
  EXPECT_EQ(a[16]["active"], true);
  EXPECT_EQ(a[17]["active"], false);
  EXPECT_EQ(a[20]["scenes"], Json::parse("[0]"));
  EXPECT_EQ(a[20]["whatIsShowing"], 0);
}

}  // namespace
