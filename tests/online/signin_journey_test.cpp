// A desktop player's sign-in as the headless runner plays it through the script driver, against
// the reference server on 127.0.0.1: the first start opens the first level and asks to sign in,
// the player gives a name and an e-mail address in the game's own dialog and keeps the progress
// of this computer, then a completed level reaches the server's record.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../app/temp_dir.h"
#include "app/app.h"
#include "app/driver.h"
#include "app/engine_hooks.h"
#include "app/game_hooks.h"
#include "engine/reachability.h"
#include "engine/render/image.h"
#include "engine/world.h"
#include "game/core/prefs_x.h"
#include "game/gameplay/player.h"
#include "game/menu/main_menu_script.h"
#include "menu_server_fixture.h"
#include "platform/signin/desktop_signin.h"

namespace {

using Json = nlohmann::ordered_json;

class SignInJourney : public ::testing::Test {
 protected:
  SignInJourney() {
    eng::setReachabilityOverride(eng::NetworkReachability::ReachableViaLocalAreaNetwork);
  }
  ~SignInJourney() override {
    driver.reset();
    game.reset();
    eng::setReachabilityOverride(std::nullopt);
  }

  void start(const std::string& extraSettings, const UserClass& user) {
    const auto file = dir.path / "settings.toml";
    std::ofstream(file) << "[server]\nurl = \"" << server.base() << "/android/kesh/\"\n"
                        << "images_url = \"" << server.base() << "/images/users/kesh/\"\n"
                        << extraSettings;
    app::Options o;
    o.headless = true;
    o.dataDir = dir.path / "data";
    o.settingsFile = file;
    o.seed = 1;
    game = std::make_unique<app::App>(o);
    game->prefs().setString(PrefsX::playerPrefKey, user.toUserString());
    driver = std::make_unique<app::ScriptDriver>(game->world(), out);
    app::installEngineHooks(*driver, game->world());
    app::installGameHooks(*driver);
    auto op = game->requestFirstScene();
    for (int i = 0; i < 10 && !op->isDone; ++i)
      game->world().step(app::ScriptDriver::FRAME_SECONDS);
    ASSERT_TRUE(op->isDone);
  }
  std::vector<Json> run(const std::string& script) {
    std::istringstream in(script);
    driver->run(in);
    std::vector<Json> answers;
    std::istringstream lines(out.str());
    out.str("");
    for (std::string line; std::getline(lines, line);) answers.push_back(Json::parse(line));
    return answers;
  }
  Json state() { return run("state\n").at(0); }
  void ok(const std::string& line) {
    Json a = run(line + "\n").at(0);
    EXPECT_TRUE(a["ok"].get<bool>()) << line << ": " << a.dump();
  }
  // Steps until `done` holds on the state, giving the server's thread real time.
  bool stepUntil(const std::function<bool(const Json&)>& done, int rounds = 400) {
    for (int i = 0; i < rounds; ++i) {
      if (done(state())) return true;
      ok("step 2");
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done(state());
  }
  // A computer where the game was played before signing in was ever offered.
  static UserClass progressOnThisComputer() {
    UserClass u;
    u.astroNum = 44;
    u.highScore = 17;
    return u;
  }

  testnet::ReferenceServer server;
  TempDir dir;
  std::unique_ptr<app::App> game;
  std::ostringstream out;
  std::unique_ptr<app::ScriptDriver> driver;
};

TEST_F(SignInJourney, LocalIdentityKeepsTheProgressAndACompletedLevelFollowsOnTheServer) {
  start("", progressOnThisComputer());
  ASSERT_TRUE(stepUntil([](const Json& s) { return s["currentLevel"] == 4; }));
  ASSERT_TRUE(stepUntil([](const Json& s) { return s["localIdentityDialog"] == true; }));
  ok("step 60");  // the level's white flash fades first
  // A name and an address that is no address: the dialog stays.
  ok("click LocalNameField");
  ok("type Ana Kovac");
  ok("step 1");
  ok("click LocalEmailField");
  ok("type ana-at-home");
  ok("step 1");
  ok("click LocalIdentityOkBtn");
  ok("step 2");
  EXPECT_EQ(state()["localIdentityDialog"], true);
  ok("click LocalEmailField");
  ok("type \b\b\b\b\b\b\b\b\b\b\b\b");  // Backspace, twelve times
  ok("type ana@example.org");
  ok("step 1");
  ok("click LocalIdentityOkBtn");
  ASSERT_TRUE(stepUntil([](const Json& s) { return s["user"]["isLoggedIn"] == 1; }));
  Json s = state();
  EXPECT_EQ(s["localIdentityDialog"], false);
  EXPECT_TRUE(s["errorDialog"].is_null()) << s.dump();
  EXPECT_EQ(s["user"]["nickname"].get<std::string>().empty(), false);
  EXPECT_EQ(s["user"]["loginMethod"], 1);
  EXPECT_EQ(s["user"]["astroNum"], 44);
  const int id = s["user"]["id"].get<int>();
  ASSERT_GT(id, 0);
  auto record = server.storage().user(id);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->mail, "ana@example.org");
  EXPECT_EQ(record->astroNum, 44);
  EXPECT_EQ(record->unlockedLvl, 4);
  // Kept for the next time the game asks.
  EXPECT_EQ(game->prefs().getString(signin::LocalIdentity::EMAIL_KEY), "ana@example.org");

  // The rocket catches the level's last token: the level is completed and the server follows.
  Player::instance->nextLevel();
  ASSERT_TRUE(stepUntil([&](const Json&) {
    auto r = server.storage().user(id);
    return r && r->unlockedLvl == 5;
  }));
  EXPECT_EQ(state()["user"]["unlockedLvl"], 5);
  EXPECT_TRUE(state()["errorDialog"].is_null());
}

TEST_F(SignInJourney, SettingsGiveTheIdentityAndTheServerBeingDownShowsTheDefaultMessage) {
  start("[signin]\nlocal_name = \"Desk Pilot\"\nlocal_email = \"desk@example.org\"\n",
        progressOnThisComputer());
  ASSERT_TRUE(stepUntil([](const Json& s) { return s["user"]["isLoggedIn"] == 1; }));
  EXPECT_EQ(state()["localIdentityDialog"], false);
  EXPECT_EQ(state()["user"]["mail"], "desk@example.org");

  // Signing in again with the server gone: the player hears of it, nothing changes.
  server.stop();
  MainMenuScript::instance->userMain.isLoggedIn = 0;
  MainMenuScript::instance->loginWithGoogle();
  ASSERT_TRUE(stepUntil([](const Json& s) { return s["errorDialog"].is_string(); }));
  EXPECT_EQ(state()["errorDialog"], MainMenuScript::DEFAULT_ERROR_TEXT);
  EXPECT_EQ(state()["loadingDialog"], false);
  EXPECT_EQ(state()["user"]["isLoggedIn"], 0);
}

// The first start asks to sign in over the first level. The dialog is drawn above the level's
// white flash and holds the level: no game time passes, nothing moves, a finger on it steers
// nothing and the back key is the dialog's CANCEL, not the level's pause. Then the level goes on
// where it was.
TEST_F(SignInJourney, TheIdentityDialogHoldsTheFirstLevelAndTheBackKeyCancelsIt) {
  start("", UserClass{});
  ASSERT_TRUE(stepUntil([](const Json& s) { return s["localIdentityDialog"] == true; }));
  eng::World& world = game->world();
  eng::Object* flash = world.findIncludingHidden("WImgMenu");
  ASSERT_TRUE(flash);
  EXPECT_TRUE(flash->activeInHierarchy()) << "the dialog comes while the flash is up";
  const auto shot = dir.path / "identity.png";
  const Json taken = run("screenshot " + shot.string() + "\n").at(0);
  if (taken["ok"] == true) {
    // The dialog's dark plate beside its fields, in the middle of the screen.
    const eng::Color plate = eng::loadImage(shot).pixel(100, 960);
    EXPECT_LT(plate.r + plate.g + plate.b, 1.2f) << plate.r << " " << plate.g << " " << plate.b;
  } else {
    ADD_FAILURE() << "no picture of the screen here: " << taken.dump();
  }

  ASSERT_TRUE(Player::instance);
  const double gameTime = world.time().time;
  const eng::Vec3 rocket = Player::instance->transform().position();
  ok("step 120");
  EXPECT_EQ(state()["runGame"], false);
  EXPECT_EQ(world.time().time, gameTime);
  ok("touch begin 540 300");
  ok("step 2");
  ok("touch move 900 500");
  ok("step 6");
  ok("touch end");
  ok("step 2");
  EXPECT_EQ(state()["localIdentityDialog"], true);
  EXPECT_EQ(Player::instance->transform().position().x, rocket.x);
  EXPECT_EQ(Player::instance->transform().position().y, rocket.y);
  EXPECT_EQ(world.time().time, gameTime);

  ok("back");
  ok("step 2");
  Json s = state();
  EXPECT_EQ(s["localIdentityDialog"], false);
  EXPECT_EQ(s["loadingDialog"], false);
  EXPECT_TRUE(s["errorDialog"].is_null()) << s.dump();
  EXPECT_EQ(s["user"]["isLoggedIn"], 0);
  EXPECT_EQ(s["currentLevel"], 4);
  EXPECT_EQ(s["runGame"], true) << "the back key went to the dialog, not to the level's pause";
  EXPECT_FALSE(world.findIncludingHidden("PauseMenu")->activeSelf());
  ok("step 60");
  EXPECT_NEAR(world.time().time, gameTime + 1.0, 0.1);
  EXPECT_FALSE(flash->activeInHierarchy()) << "the flash ends once the level goes on";
}

}  // namespace
