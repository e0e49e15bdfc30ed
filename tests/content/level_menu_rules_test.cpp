// Level mode and the menu's overlays, played with the real menu, map and levels: the new-rocket
// message over a level (a tap opens the factory the way the level's own leaving does, a steering
// drag does not), taps and swipes on the map, the skip offer while no advertisement can come,
// and the way back to the menu while the night fade of a dark level runs.
#include "engine/random.h"
#include "level_fixture.h"

namespace {

using leveltest::LevelMode;
using M = MainMenuScript;

class LevelMenuRules : public LevelMode {
 protected:
  ~LevelMenuRules() override { GameManager::resetLiquid = nullptr; }

  void storeRecord(int unlockedLvl, int astroNum, int diedOn = 0, int deaths = 0) {
    UserClass u;
    u.askToLogin = 1;
    u.unlockedLvl = unlockedLvl;
    u.astroNum = astroNum;
    u.diedOnWhatLvl = diedOn;
    u.numOfDeathOnLvl = deaths;
    prefs->setString(PrefsX::playerPrefKey, u.toUserString());
  }
  M& menu() { return *M::instance; }
  eng::AudioSource& src(int i) { return *menu().audioComponentArray.at(static_cast<size_t>(i)); }
  eng::Vec2 centreOf(const char* name) {
    eng::ui::layout(*world);
    return obj(name).getComponent<eng::ui::RectTransform>()->screenCenter();
  }
  // Pauses and resumes by the overlay's buttons, as a player looks at the count.
  void pauseAndResume() {
    click("Settings");
    frames(30);
    click("StartButton");
    frames(30);
  }
  // Level 12 with its shield running and the new-rocket message showing over it: the first
  // token reveals the shield, and its catch makes 20 astronauts, rocket 1's price, which the
  // pause notices.
  eng::Object& shieldedLevelWithTheNewRocketMessage() {
    storeRecord(12, 19);
    eng::seedAll(12);
    start(true, true);
    play(12);
    // Nobody steers yet: no comet may end the attempt before the shield is taken.
    player().collideEnemy = false;
    catchToken();
    EXPECT_EQ(user().astroNum, 20);
    EXPECT_EQ(player().magic_0Objects.size(), 1u);
    frames(30);
    player().onTriggerWith(*player().magic_0Objects.at(0));
    EXPECT_TRUE(player().shieldActive);
    EXPECT_TRUE(src(M::SOUND_7SEC_SHIELD).isPlaying());
    pauseAndResume();
    eng::Object& card = obj("NewRocketCard");
    EXPECT_TRUE(card.activeInHierarchy()) << "the pause noticed the new rocket";
    frames(30);  // the resume click has sounded out
    EXPECT_FALSE(src(M::SOUND_TYPE_BTN_CLICK).isPlaying());
    return card;
  }
  // Starts level n by its button on the map of planet 2.
  void pressLevelButton(int n) {
    click("LevelBtn" + std::to_string(n - 4));
    for (int f = 0; f < 60 && !loaded(n); ++f) frames(1);
    ASSERT_TRUE(loaded(n)) << n;
  }
};

TEST_F(LevelMenuRules, ASteeringDragThatStartsOnTheNewRocketMessageStaysInTheLevel) {
  eng::Object& card = shieldedLevelWithTheNewRocketMessage();
  // A steering drag that starts on the message and comes back onto it.
  const eng::Vec2 on = centreOf("NewRocketCard");
  const eng::Vec3 before = player().transform().position();
  input->touchBegin(on);
  frames(2);
  for (int i = 1; i <= 10; ++i) {
    input->touchMove(on + eng::Vec2{-25.0f * i, -25.0f * i});
    frames(1);
  }
  for (int i = 9; i >= 0; --i) {
    input->touchMove(on + eng::Vec2{-25.0f * i, -25.0f * i});
    frames(1);
  }
  input->touchEnd();
  frames(3);
  ASSERT_TRUE(loaded(12) && Player::instance) << "a drag is steering, not a tap";
  EXPECT_GT((player().transform().position() - before).length(), 0.5f) << "the rocket steered";
  EXPECT_EQ(menu().whatIsShowing, M::SHOWING_NOTHING);
  EXPECT_TRUE(src(M::SOUND_7SEC_SHIELD).isPlaying());
  EXPECT_TRUE(card.activeInHierarchy());

  // Then a tap, a finger's few pixels of wobble included, opens the factory.
  input->touchBegin(on);
  frames(1);
  input->touchMove(on + eng::Vec2{3, -2});
  frames(1);
  input->touchEnd();
  frames(6);
  EXPECT_EQ(world->loadedBuildIndices(), std::vector<int>{0});
  EXPECT_EQ(menu().whatIsShowing, M::SHOWING_ROCKET_FACTORY);
}

TEST_F(LevelMenuRules, ATapOnTheNewRocketMessageLeavesTheLevelTheLevelsOwnWay) {
  eng::Object& card = shieldedLevelWithTheNewRocketMessage();
  int liquidResets = 0;
  GameManager::resetLiquid = [&liquidResets] { ++liquidResets; };
  click("NewRocketCard");
  EXPECT_FALSE(src(M::SOUND_7SEC_SHIELD).isPlaying()) << "the shield loop stops with the level";
  EXPECT_TRUE(src(M::SOUND_TYPE_BTN_CLICK).isPlaying());
  EXPECT_EQ(liquidResets, 1);
  EXPECT_FALSE(card.activeInHierarchy());
  frames(6);
  EXPECT_EQ(world->loadedBuildIndices(), std::vector<int>{0});
  EXPECT_EQ(menu().whatIsShowing, M::SHOWING_ROCKET_FACTORY);
  EXPECT_TRUE(obj("RocketFactoryPanel").activeSelf());
}

TEST_F(LevelMenuRules, OnTheMapATapOpensALevelAndASwipeAcrossTheButtonsOnlySlides) {
  storeRecord(86, 0);
  start(true, true);
  // A swipe to the left that starts on the first level button: the next planet, no level.
  const eng::Vec2 first = centreOf("LevelBtn0");
  input->touchBegin(first);
  frames(1);
  for (int i = 1; i <= 6; ++i) {
    input->touchMove(first + eng::Vec2{-50.0f * i, 0});
    frames(1);
  }
  input->touchEnd();
  seconds(0.6);
  EXPECT_EQ(gm().selectedPlanet, 3);
  EXPECT_EQ(gm().currentLevel, GameManager::MAP_SCENE);
  EXPECT_EQ(world->loadedBuildIndices(), (std::vector<int>{0, 3}));

  // A tap with a finger's wobble opens the level under it (planet 3's first, level 30).
  const eng::Vec2 btn = centreOf("LevelBtn0");
  input->touchBegin(btn);
  frames(1);
  input->touchMove(btn + eng::Vec2{4, 3});
  frames(1);
  input->touchEnd();
  seconds(0.6);
  EXPECT_EQ(gm().currentLevel, 30);
  EXPECT_TRUE(loaded(30));
}

TEST_F(LevelMenuRules, SkipOfferWithNoAdvertisementSaysSoAndLeavesTheMapUsable) {
  // Three deaths on level 8: level 9 (the map's sixth button) is the skip candidate.
  storeRecord(8, 0, 8, 3);
  start(true, true);
  fakeAds->scriptLoad(ads::AdFormat::Rewarded, {false, "No fill."});
  ASSERT_TRUE(gm().SkipLvlImgExist);
  ASSERT_EQ(gm().SkipLvlImgExist->parent()->name, "LevelBtn5");
  click("LevelBtn5");
  frames(2);
  EXPECT_FALSE(obj("LoadingDialog").activeInHierarchy());
  ASSERT_TRUE(obj("ErrorDialog").activeInHierarchy());
  EXPECT_EQ(menu().errorMsg->text, "There isn't available ads at the moment. Try again later.");
  EXPECT_TRUE(src(M::SOUND_TYPE_BTN_CLICK_ERROR).isPlaying());
  EXPECT_EQ(user().unlockedLvl, 8) << "the level stays locked";
  EXPECT_FALSE(loaded(9));

  click("ErrorDialogOkBtn");
  frames(2);
  EXPECT_FALSE(obj("ErrorDialog").activeInHierarchy());
  EXPECT_TRUE(gm().allowLoadingScene);
  pressLevelButton(8);
  EXPECT_EQ(gm().currentLevel, 8);

  // While an advertisement loads the offer waits for its answer under the loading dialog.
  fakeAds->scriptLoad(ads::AdFormat::Rewarded, {true, "", 600});
  seconds(0.6);  // the white flash of the level start has gone
  gm().loadAllLevels(true);
  seconds(0.3);
  click("LevelBtn5");
  frames(2);
  EXPECT_EQ(fakeAds->loadCount(ads::AdFormat::Rewarded), 2);
  EXPECT_TRUE(obj("LoadingDialog").activeInHierarchy());
  EXPECT_FALSE(obj("ErrorDialog").activeInHierarchy());
}

TEST_F(LevelMenuRules, BackToTheMenuWhileTheNightFadeRunsShowsTheDay) {
  storeRecord(29, 0);
  start(true, true);
  // The dark level 29 fades the menu's backgrounds to night as it opens; the player pauses at
  // once (the fade waits on game time, so it stands still) and leaves for the menu.
  pressLevelButton(29);
  frames(1);
  ASSERT_FALSE(gm().normal);
  ASSERT_TRUE(menu().bg3->object().activeSelf());
  ASSERT_TRUE(menu().bg1->activeSelf()) << "the fade has not reached its half yet";
  click("Settings");
  frames(30);
  click("MainMenuButton");
  seconds(1);
  ASSERT_EQ(world->loadedBuildIndices(), std::vector<int>{0});
  EXPECT_TRUE(menu().bg1->activeSelf());
  EXPECT_TRUE(menu().bg2->activeSelf());
  EXPECT_FALSE(menu().bg3->object().activeSelf());
  EXPECT_FALSE(menu().bg4->object().activeSelf());
  EXPECT_EQ(menu().bg3->color, (eng::Color{0.45f, 0.45f, 0.45f, 1}));

  // The next night comes as it should.
  menu().turnNightDay(false);
  seconds(0.5);
  EXPECT_TRUE(menu().bg3->object().activeSelf());
  EXPECT_FALSE(menu().bg1->activeSelf());
}

}  // namespace
