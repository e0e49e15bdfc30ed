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

// The back key over the identity dialog is its cancel: the dialog closes, nobody is signed in,
// and the level under it does not take the key as well (no pause menu).
TEST_F(SignInJourney, TheBackKeyCancelsTheIdentityDialog) {
  start("", progressOnThisComputer());
  ASSERT_TRUE(stepUntil([](const Json& s) { return s["currentLevel"] == 4; }));
  ASSERT_TRUE(stepUntil([](const Json& s) { return s["localIdentityDialog"] == true; }));
  ok("step 60");
  ok("back");
  ok("step 3");
  Json s = state();
  EXPECT_EQ(s["localIdentityDialog"], false);
  EXPECT_EQ(s["loadingDialog"], false);
  EXPECT_TRUE(s["errorDialog"].is_null()) << s.dump();
  EXPECT_EQ(s["user"]["isLoggedIn"], 0);
  EXPECT_EQ(s["currentLevel"], 4);
  EXPECT_EQ(run("get PauseMenu\n").at(0)["active"], false);
  EXPECT_EQ(server.requestsTo("loginUserSet.php") + server.requestsTo("registerUser.php"), 0);
  // The next back key reaches the level again.
  ok("back");
  ok("step 3");
  EXPECT_EQ(run("get PauseMenu\n").at(0)["active"], true);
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

}  // namespace
