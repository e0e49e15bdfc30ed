// The life of a level through the real menu and map: the first start, tokens and hints,
// completion and unlocking, the advertisement counters, deaths and restarts, pause.
#include <functional>
#include <vector>

#include "engine/random.h"
#include "level_fixture.h"

namespace {

using leveltest::LevelMode;
using leveltest::tokensByLevel;

TEST_F(LevelMode, AFreshStoreLandsInLevelFourOnTheFirstStart) {
  start(false);
  frames(10);
  ASSERT_TRUE(GameManager::instance);
  EXPECT_EQ(gm().currentLevel, 4);
  EXPECT_TRUE(loaded(4));
  EXPECT_EQ(prefs->getInt("autoLoadLvl"), 0);
  EXPECT_TRUE(obj("LevelUI").activeSelf());
  EXPECT_FALSE(obj("ScrollArea").activeSelf());
  EXPECT_TRUE(Player::runGame);
}

TEST_F(LevelMode, HintsFollowTheTokensAndTheLastCatchCompletesOnce) {
  struct Case {
    int level, tokens;
    // Calls each hint has seen after each catch: "" none, "-" a fade, "+" the pop.
    std::vector<std::array<const char*, 3>> after;
  };
  const std::vector<Case> cases = {
      {4, 1, {{"+", "", ""}}},
      {4, 2, {{"-", "", ""}, {"+", "+", ""}}},
      {4, 3, {{"-", "", ""}, {"-", "-", ""}, {"+", "+", "+"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tokens);
    tokensByLevel()[c.level] = c.tokens;
    storeUser(4);
    start();
    play(c.level);
    for (std::size_t k = 0; k < c.after.size(); ++k) {
      catchToken();
      for (int h = 0; h < 3; ++h) {
        auto& hint =
            *obj(("NextLetterImg" + std::to_string(h + 1)).c_str()).getComponent<FadeInOutScript>();
        std::string want = c.after[k][h];
        // A hint that was faded or popped is no longer in its first state; the pop also
        // wakes its animator for the scale-up.
        EXPECT_EQ(!hint.firstTime, !want.empty()) << "catch " << k << " hint " << h;
        bool popped = hint.animator && hint.animator->enabled();
        EXPECT_EQ(popped, want == "+") << "catch " << k << " hint " << h;
      }
      EXPECT_EQ(player().letterBr, static_cast<int>(k + 1));
    }
    EXPECT_FALSE(Player::runGame);
    EXPECT_FALSE(player().collideEnemy);
    EXPECT_EQ(user().unlockedLvl, 5);
    EXPECT_EQ(user().astroNum, c.tokens);
    // A second touch during the shrink is ignored.
    player().onTriggerWith(*player().letterObj);
    EXPECT_EQ(player().letterBr, c.tokens);
    seconds(1.2);
    EXPECT_EQ(gm().currentLevel, 5);
    EXPECT_TRUE(loaded(5));
    EXPECT_FALSE(loaded(4));
    EXPECT_TRUE(Player::runGame);
    EXPECT_EQ(user().unlockedLvl, 5);
  }
}

TEST_F(LevelMode, ReplayingAnOpenLevelUnlocksNothing) {
  storeUser(10);
  start();
  tokensByLevel()[6] = 1;
  play(6);
  catchToken();
  EXPECT_FALSE(gm().userUnlockedNewLvl);
  EXPECT_EQ(user().unlockedLvl, 10);
  seconds(1.2);
  EXPECT_EQ(gm().currentLevel, 7);
}

TEST_F(LevelMode, LastLevelOfAPlanetReturnsToTheMapOnTheNextPlanet) {
  storeUser(29);
  start();
  tokensByLevel()[29] = 1;
  play(29);
  EXPECT_FALSE(gm().normal) << "29 is dark";
  catchToken();
  seconds(1.5);
  EXPECT_EQ(gm().currentLevel, 3);
  EXPECT_FALSE(loaded(29));
  EXPECT_TRUE(obj("ScrollArea").activeSelf());
  EXPECT_EQ(gm().selectedPlanet, 3);
  EXPECT_TRUE(gm().normal);
  EXPECT_EQ(user().unlockedLvl, 30);
}

TEST_F(LevelMode, NoInterstitialReadyGoesStraightOn) {
  storeUser(10);
  start();
  play(6);
  gm().CompleteLevel();
  seconds(0.6);
  EXPECT_EQ(gm().currentLevel, 7);
  EXPECT_FALSE(PrefsX::GetBool(PrefsX::loadAdAtNextLevel));
}

TEST_F(LevelMode, DeathBookkeepingAndTheSkipCandidate) {
  storeUser(8);
  start();
  play(8);
  die(true);
  EXPECT_EQ(user().diedOnWhatLvl, 8);
  EXPECT_EQ(user().numOfDeathOnLvl, 1);
  die(true);
  die(true);
  EXPECT_EQ(user().numOfDeathOnLvl, 3);
  EXPECT_TRUE(loaded(8));
  EXPECT_EQ(gm().skipCandidate(), 9);

  // Lower levels leave the count alone; a higher one restarts it there.
  gm().loadAllLevels(true);
  seconds(0.2);
  play(5);
  die(true);
  EXPECT_EQ(user().diedOnWhatLvl, 8);
  EXPECT_EQ(user().numOfDeathOnLvl, 3);
  EXPECT_EQ(UserClass::fromJsonText(prefs->getString(PrefsX::playerPrefKey))->numOfDeathOnLvl, 3);

  // The map shows the badge on level 9's button.
  gm().loadAllLevels(true);
  seconds(0.2);
  ASSERT_TRUE(gm().SkipLvlImgExist);
  EXPECT_TRUE(gm().SkipLvlImgExist->activeInHierarchy());
  EXPECT_EQ(gm().SkipLvlImgExist->parent()->name, "LevelBtn5");

  // The reward raises the unlock by exactly one and takes the badge away.
  gm().endAdListenerSkipLvl(true);
  EXPECT_EQ(user().unlockedLvl, 9);
  EXPECT_EQ(gm().skipCandidate(), 0);
  EXPECT_FALSE(gm().SkipLvlImgExist->activeInHierarchy());
}

TEST_F(LevelMode, ThreeIdleDeathsOpenThePauseMenuAndATouchResetsTheCount) {
  storeUser(5);
  start();
  play(5);
  die(false);
  die(true);
  EXPECT_EQ(gm().deadWOTouch, 0);
  die(false);
  die(false);
  EXPECT_FALSE(obj("PauseMenu").activeSelf());
  die(false);
  EXPECT_TRUE(obj("PauseMenu").activeSelf());
  EXPECT_FALSE(Player::runGame);
  EXPECT_EQ(world->timeScale(), 0);
  EXPECT_EQ(gm().deadWOTouch, 0);

  // Resume runs on real time.
  gm().hidePauseMenu();
  frames(30);
  EXPECT_FALSE(obj("PauseMenu").activeSelf());
  EXPECT_TRUE(Player::runGame);
  EXPECT_EQ(world->timeScale(), 1);
}

TEST_F(LevelMode, PauseButtonSpinsBackKeyResumesAllLevelsAndMainMenuLeave) {
  storeUser(5);
  start();
  play(5);
  click("Settings");
  frames(1);
  EXPECT_TRUE(obj("PauseMenu").activeSelf());
  EXPECT_FALSE(obj("AstroImg").activeSelf());
  EXPECT_FALSE(gm().allowLoadingScene) << "the button is still turning";
  frames(20);
  EXPECT_TRUE(gm().allowLoadingScene);
  input->pressBack();
  frames(30);
  EXPECT_FALSE(obj("PauseMenu").activeSelf());
  EXPECT_TRUE(Player::runGame);

  input->pressBack();
  frames(20);
  EXPECT_TRUE(obj("PauseMenu").activeSelf());
  click("RestartButton");
  frames(2);
  EXPECT_NE(obj("RestartButton").transform().localRotation(), eng::Quat{});
  frames(10);
  EXPECT_EQ(obj("RestartButton").transform().localRotation(), eng::Quat{});
  EXPECT_TRUE(loaded(5));
  EXPECT_EQ(user().numOfDeathOnLvl, 0) << "a restart by hand is no death";

  click("Settings");
  frames(20);
  click("All Levels");
  frames(5);
  EXPECT_EQ(gm().currentLevel, 3);
  EXPECT_FALSE(loaded(5));
  EXPECT_TRUE(obj("ScrollArea").activeSelf());
  EXPECT_EQ(world->timeScale(), 1);

  input->pressBack();
  frames(5);
  EXPECT_FALSE(loaded(3));
  EXPECT_TRUE(obj("MenuCanvas").activeSelf());
}

TEST_F(LevelMode, ProgressSurvivesARestartOfTheGame) {
  storeUser(4);
  start();
  tokensByLevel()[4] = 1;
  play(4);
  catchToken();
  seconds(1.2);
  start();
  EXPECT_EQ(user().unlockedLvl, 5);
  EXPECT_EQ(user().astroNum, 1);
}

}  // namespace

namespace {

using leveltest::LevelMode;

// The real level scenes: a new player lands in level 4, whose tokens complete it and open 5.
TEST_F(LevelMode, RealLevelFourPlaysThroughToLevelFive) {
  start(false, true);
  frames(10);
  ASSERT_TRUE(GameManager::instance);
  ASSERT_TRUE(loaded(4));
  ASSERT_TRUE(Player::instance);
  EXPECT_NE(world->findIncludingHidden("ParentObj"), nullptr);
  EXPECT_GT(player().scbX, 2.7f);
  EXPECT_NEAR(player().scbY, 5.0f, 1e-3f);
  const int tokens = player().letterClass.tokenNumReq;
  for (int k = 0; k < tokens; ++k) {
    catchToken();
    if (k == 0) {
      auto* t = player().letterObj->getComponent<MoveLetterToken>();
      ASSERT_NE(t, nullptr);
      EXPECT_EQ(t->howIsAstroTokenMoving, MoveLetterToken::MOVE_ONLY_RIGHT);
      EXPECT_FLOAT_EQ(t->letterSpeed, 1.2f);
    }
  }
  EXPECT_EQ(user().unlockedLvl, 5);
  seconds(1.5);
  EXPECT_EQ(gm().currentLevel, 5);
  EXPECT_TRUE(loaded(5));
  EXPECT_FALSE(loaded(4));
}

}  // namespace

namespace {

using leveltest::LevelMode;

// The level scenes loaded now, in the order they were loaded.
std::vector<int> levelScenes(const eng::World& world) {
  std::vector<int> levels;
  for (int i = 0; i < world.sceneCount(); ++i)
    if (const eng::Scene* s = world.sceneAt(i); s && s->buildIndex() > GameManager::MAP_SCENE)
      levels.push_back(s->buildIndex());
  return levels;
}

void press(eng::Object& button) {
  auto* b = button.getComponent<eng::ui::Button>();
  ASSERT_NE(b, nullptr) << button.name;
  b->onClick.invoke();
}

// A won level opens the next one by itself. Whatever comes meanwhile is refused: a level chosen
// on the map (its button's own click), a start of a level as a script makes it, the rocket's
// restart (a black hole finishing its swallow after the last catch), the pause button. The
// player ends in the next level, once, playing.
TEST_F(LevelMode, AWonLevelOpensTheNextOnceWhateverComesMeanwhile) {
  struct Case {
    const char* what;
    std::function<void()> act;
  };
  const std::vector<Case> cases = {
      {"the map's button of level 5", [&] { press(obj("LevelBtn1")); }},
      {"the map's button of level 4", [&] { press(obj("LevelBtn0")); }},
      {"a scripted start of level 5", [&] { gm().ButtonClicked(5, true); }},
      {"the rocket's restart", [&] { gm().RestartLevel(false); }},
      {"the pause button", [&] { press(obj("Settings")); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    eng::seedAll(3);
    storeUser(5);
    start(true, true);
    click("LevelBtn0");
    seconds(0.6);
    ASSERT_EQ(levelScenes(*world), std::vector<int>{4});
    player().nextLevel();  // the last token caught
    const auto nextIsUp = [&] {
      return levelScenes(*world) == std::vector<int>{5} && gm().allowLoadingScene;
    };
    for (int f = 0; f < 240 && !nextIsUp(); ++f) {
      c.act();
      frames(1);
    }
    seconds(1.5);
    EXPECT_EQ(levelScenes(*world), std::vector<int>{5});
    EXPECT_EQ(gm().currentLevel, 5);
    ASSERT_TRUE(Player::instance);
    EXPECT_EQ(player().object().scene()->buildIndex(), 5);
    EXPECT_TRUE(Player::runGame);
    EXPECT_EQ(eng::Time::timeScale(), 1.0f);
    EXPECT_FALSE(obj("PauseMenu").activeSelf());
    EXPECT_FALSE(obj("WImgMenu").activeSelf());
    EXPECT_FALSE(obj("ScrollArea").activeSelf());
    EXPECT_TRUE(gm().allowLoadingScene);
    EXPECT_EQ(user().unlockedLvl, 5);
    // It steers: the rocket follows a drag.
    const eng::Vec3 before = player().transform().position();
    const eng::Vec2 at = world->camera().worldToScreen({before.x, before.y - 0.5f});
    input->touchBegin(at);
    frames(2);
    input->touchMove({at.x + 120, at.y});
    frames(6);
    input->touchEnd();
    frames(1);
    EXPECT_GT(player().transform().position().x, before.x + 0.1f);
  }
}

}  // namespace
