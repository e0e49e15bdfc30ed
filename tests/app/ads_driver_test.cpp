// Advertising as a player of the free edition meets it, through the script driver and the game's
// own start-up (the house advertisements of the desktop and headless runs): the skip offer's
// rewarded card and the interstitial card between levels, with `state`'s "ad" and the close
// button "AdCloseBtn".
#include <gtest/gtest.h>

#include <string>

#include "driver_session.h"
#include "game/core/user_class.h"
#include "game/gameplay/player.h"
#include "game/levels/game_manager.h"

namespace {

using drivertest::Json;

class AdsDriver : public drivertest::DriverSession {
 protected:
  // Level 8 is the highest open level and the rocket dies on it three times; back on the map the
  // badge sits on level 9's button.
  void threeDeathsOnTheTopLevel(const std::string& settings) {
    UserClass u;
    u.askToLogin = 1;
    u.unlockedLvl = 8;
    start(settings, u);
    ok("click PlayBtn");
    ok("step 40");
    ok("click LevelBtn4");
    ok("step 40");
    ASSERT_EQ(state()["currentLevel"], 8);
    for (int i = 0; i < 3; ++i) {
      GameManager::instance->againDead(false);
      GameManager::instance->RestartLevel(false);
      ok("step 30");
    }
    EXPECT_EQ(state()["user"]["numOfDeathOnLvl"], 3);
    ok("click Settings");
    ok("step 30");
    ok("click All Levels");
    ok("step 30");
    ASSERT_EQ(state()["currentLevel"], 3);
    ok("click LevelBtn5");  // the skip badge's level
    EXPECT_TRUE(state()["loadingDialog"].get<bool>());
  }
};

TEST_F(AdsDriver, TheRewardedCardWatchedToTheEndUnlocksTheNextLevel) {
  threeDeathsOnTheTopLevel("[ads]\nhouse_rewarded_seconds = 4\n");
  ok("step 40");  // half a second's load
  Json s = state();
  EXPECT_FALSE(s["loadingDialog"].get<bool>());
  ASSERT_TRUE(s["ad"].is_object()) << s.dump();
  EXPECT_EQ(s["ad"]["kind"], "rewarded");
  EXPECT_GT(s["ad"]["secondsLeft"].get<double>(), 3);
  EXPECT_EQ(s["timeScale"], 0);
  EXPECT_FALSE(run("click AdCloseBtn\n")[0]["ok"].get<bool>()) << "no close before the end";
  EXPECT_FALSE(run("click LevelBtn0\n")[0]["ok"].get<bool>()) << "the map under it takes no touch";
  ok("step 250");
  EXPECT_EQ(state()["ad"]["secondsLeft"], 0);
  ok("click AdCloseBtn");
  ok("step 2");
  s = state();
  EXPECT_TRUE(s["ad"].is_null());
  EXPECT_EQ(s["user"]["unlockedLvl"], 9);
  EXPECT_EQ(s["timeScale"], 1);
  ok("click LevelBtn5");
  ok("step 40");
  EXPECT_EQ(state()["currentLevel"], 9);
}

TEST_F(AdsDriver, TheRewardedCardClosedEarlyWithTheBackKeyUnlocksNothing) {
  threeDeathsOnTheTopLevel("[ads]\nhouse_rewarded_seconds = 4\n");
  ok("step 100");
  ASSERT_EQ(state()["ad"]["kind"], "rewarded");
  ok("back");
  ok("step 5");
  Json s = state();
  EXPECT_TRUE(s["ad"].is_null());
  EXPECT_EQ(s["user"]["unlockedLvl"], 8);
  EXPECT_EQ(s["currentLevel"], 3) << "the back key closed the card and did not leave the map";
  EXPECT_EQ(s["scenes"], Json::array({0, 3}));
}

TEST_F(AdsDriver, NoHouseAdvertisementShowsTheErrorDialogAndTheMapTakesTouchesAgain) {
  threeDeathsOnTheTopLevel("[ads]\nhouse_fill_percent = 0\n");
  ok("step 40");
  Json s = state();
  EXPECT_EQ(s["errorDialog"], "There isn't available ads at the moment. Try again later.");
  EXPECT_FALSE(s["loadingDialog"].get<bool>());
  EXPECT_TRUE(s["ad"].is_null());
  ok("click ErrorDialogOkBtn");
  ok("click LevelBtn0");
  ok("step 40");
  EXPECT_EQ(state()["currentLevel"], 4);
}

TEST_F(AdsDriver, AfterTheFirstCompletionOfLevel11TheInterstitialCardLeadsOnToLevel12) {
  UserClass u;
  u.askToLogin = 1;
  u.unlockedLvl = 11;
  start("[ads]\nhouse_interstitial_seconds = 2\n", u);
  ok("click PlayBtn");
  ok("step 60");  // the map asks for an interstitial at its start
  ok("click LevelBtn7");
  ok("step 60");
  ASSERT_EQ(state()["currentLevel"], 11);
  Player::instance->nextLevel();  // the rocket caught the level's last token
  ok("step 40");
  Json s = state();
  ASSERT_TRUE(s["ad"].is_object()) << s.dump();
  EXPECT_EQ(s["ad"]["kind"], "interstitial");
  EXPECT_EQ(s["scenes"], Json::array({0, 3, 11})) << "the next level waits under the card";
  ok("step 130");
  ok("click AdCloseBtn");
  ok("step 60");
  s = state();
  EXPECT_TRUE(s["ad"].is_null());
  EXPECT_EQ(s["currentLevel"], 12);
  EXPECT_EQ(s["scenes"], Json::array({0, 3, 12}));
  EXPECT_EQ(s["user"]["unlockedLvl"], 12);
}

}  // namespace
