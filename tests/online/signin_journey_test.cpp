// A desktop player's sign-in as the headless runner plays it through the script driver, against
// the reference server on 127.0.0.1: the first start opens the first level and asks to sign in,
// the player gives a name and an e-mail address in the game's own dialog and keeps the progress
// of this computer, then a completed level reaches the server's record.
#include <gtest/gtest.h>

#include <string>

#include "../app/driver_session.h"
#include "engine/render/image.h"
#include "engine/world.h"
#include "game/gameplay/player.h"
#include "game/menu/main_menu_script.h"
#include "menu_server_fixture.h"
#include "platform/signin/desktop_signin.h"

namespace {

using drivertest::Json;

class SignInJourney : public testnet::WithReferenceServer, public drivertest::DriverSession {
 protected:
  // The game against this server, with `extraSettings` after the server's table.
  void start(const std::string& extraSettings, const UserClass& user) {
    DriverSession::start(server.settings() + extraSettings, user);
  }
  // A computer where the game was played before signing in was ever offered.
  static UserClass progressOnThisComputer() {
    UserClass u;
    u.astroNum = 44;
    u.highScore = 17;
    return u;
  }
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
  // The level's opening (flash, "get ready") was held under the dialog too; once it is over,
  // the next back key reaches the level again.
  ASSERT_TRUE(stepUntil([](const Json& s) { return s["runGame"] == true; }));
  ok("step 120");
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
