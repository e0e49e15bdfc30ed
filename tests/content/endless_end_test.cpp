// The end of an endless run, played from the menu in the real scene 2: the interstitial counter,
// the best scores of the word list and of each custom word, pause, the back key in each state,
// the rings of a new best and the ways on (restart, the level map, the menu).
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "content/endless_fixture.h"
#include "content/letters/raster.h"
#include "engine/audio_mixer.h"
#include "engine/census.h"
#include "engine/render/renderer.h"
#include "game/ads/ad_full_screen.h"
#include "game/ads/ads_platform.h"
#include "game/core/unit_class.h"
#include "game/gameplay/particle_system_celebration.h"
#include "game/levels/game_manager.h"
#include "platform/ads/fake_ads.h"

namespace {

using M = MainMenuScript;

class EndlessEnd : public EndlessRun {
 protected:
  // The menu alone (ENDLESS not pressed yet), over a stored best of `best`, with the game's ads
  // SDK scripted: no interstitial fills unless a test says so.
  void openMenu(int best = 0) {
    UserClass u;
    u.askToLogin = 1;
    u.highScore = best;
    prefs->setString(PrefsX::playerPrefKey, u.toUserString());
    newWorld();
    scriptAds();
    content::registerScenes(*world);
    openFirstScene();
  }
  // ENDLESS on the menu; the run plays once its white screen has gone.
  void pressEndless() {
    click("EndlessBtn");
    waitForRun();
  }
  void waitForRun() {
    for (int f = 0; f < 60 && !(HeartScript::instance && hs().allowLoadingScene); ++f) frames(1);
    ASSERT_TRUE(HeartScript::instance);
    ASSERT_TRUE(hs().allowLoadingScene) << "the white screen is gone";
    ASSERT_TRUE(Player::runGame);
  }
  // A custom-word run as the words panel starts it, over a fresh game on the same store.
  void customRun(const std::string& word) {
    world.reset();
    startRun(word);
    waitForRun();
  }

  // The last heart goes (the rocket's report of an enemy hit with no heart left).
  void lastHeartWithScore(int score) {
    player().score = score;
    hs().heartNum = 0;
    hs().decreaseHeart();
  }
  // The rocket touches the spikes.
  void spikesWithScore(int score) {
    player().score = score;
    hs().endInfLvl(false, true);
  }
  // A new run from the end screen's restart button.
  void restartFromEndScreen() {
    HeartScript* old = HeartScript::instance.get();
    click("RestartButton");
    for (int f = 0; f < 60 && HeartScript::instance.get() == old; ++f) frames(1);
    waitForRun();
  }

  int scene2Count() const {
    auto idx = world->loadedBuildIndices();
    return static_cast<int>(std::count(idx.begin(), idx.end(), M::infIndex));
  }
  bool shows(const char* name) { return obj(name).activeInHierarchy(); }
  int playedRuns() const { return prefs->getInt(PrefsX::numPlayedInf, -1); }
  int storedBest() const { return UserClass::loadFromPref().highScore; }
  // How many voices of `clip` the mixer has going (one-shots hold still while the game pauses).
  int voicesOf(int clip) {
    const std::string& name = MainMenuScript::instance->audioClips.at(clip)->name();
    int n = 0;
    for (const auto& v : eng::AudioMixer::current().voices()) n += v.clip == name && v.playing;
    return n;
  }
  bool highScoreLoop() {
    return MainMenuScript::instance->audioComponentArray.at(M::SOUND_HIGH_SCORE)->isPlaying();
  }
  float zOf(const char* name) { return obj(name).transform().localEulerAngles().z; }

  void fillInterstitials(bool fill) {
    fakeAds->scriptLoad(ads::AdFormat::Interstitial, {fill, "No fill."});
  }
  int interstitials(int (ads::StandInSdk::*count)(ads::AdFormat) const) const {
    return (fakeAds.get()->*count)(ads::AdFormat::Interstitial);
  }
};

// Four runs in a row, restarted from the end screen, with interstitials filling from a given
// run on.
TEST_F(EndlessEnd, InterstitialCounterOverFourRuns) {
  using ads::StandInSdk;
  struct Case {
    const char* what;
    bool newBestEveryRun;
    int fillFromRun;  // the advertisements asked for from this run's start on fill
    std::vector<int> counterAfterRun;
    int shownAtRun;  // 0: never
    int loads;       // asked for by the runs' starts
  };
  const Case cases[] = {
      {"no best, one ready: the third end shows it and the count starts again",
       false,
       1,
       {1, 2, 0, 1},
       3,
       0},
      {"a new best every run: never an ad, the count stays at 2", true, 1, {1, 2, 2, 2}, 0, 0},
      {"none ready at the third end: the count stays, the next start preloads, the next end "
       "shows it",
       false,
       4,
       {1, 2, 2, 0},
       4,
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    prefs->deleteAll();
    openMenu();
    if (c.fillFromRun == 1) {
      fillInterstitials(true);
      adFullScreen::instance->loadAd();
      frames(1);
      ASSERT_TRUE(adFullScreen::instance->canShowAd());
    }
    const int loadsBefore = interstitials(&StandInSdk::loadCount);
    pressEndless();
    for (int run = 1; run <= 4; ++run) {
      SCOPED_TRACE("run " + std::to_string(run));
      if (run == c.fillFromRun) fillInterstitials(true);
      if (run > 1) restartFromEndScreen();
      EXPECT_EQ(scene2Count(), 1);
      const int shownBefore = interstitials(&StandInSdk::showCount);
      lastHeartWithScore(c.newBestEveryRun ? run * 10 : 0);
      seconds(0.5);
      EXPECT_EQ(playedRuns(), c.counterAfterRun[static_cast<std::size_t>(run - 1)]);
      const bool shownNow = interstitials(&StandInSdk::showCount) > shownBefore;
      EXPECT_EQ(shownNow, run == c.shownAtRun);
      EXPECT_TRUE(shows("EndLevelMenu")) << "the end screen waits under an advertisement too";
      EXPECT_EQ(eng::Time::timeScale(), 0) << "the game stays paused";
      if (shownNow) {
        fakeAds->finishShowing(false);
        frames(1);
        EXPECT_TRUE(shows("EndLevelMenu")) << "and stays once it has closed";
        EXPECT_EQ(eng::Time::timeScale(), 0);
      }
    }
    EXPECT_EQ(interstitials(&StandInSdk::loadCount) - loadsBefore, c.loads);
    EXPECT_EQ(storedBest(), c.newBestEveryRun ? 40 : 0);
  }
}

// The premium edition never counts and never asks.
TEST_F(EndlessEnd, PremiumEditionNeverCountsRuns) {
  openMenu();
  fillInterstitials(true);
  adFullScreen::instance->loadAd();
  frames(1);
  prefs->setInt(PrefsX::numPlayedInf, 2);
  struct Premium {
    bool saved = UnitClass::isPremium;
    Premium() { UnitClass::isPremium = true; }
    ~Premium() { UnitClass::isPremium = saved; }
  } premium;
  const int loadsBefore = interstitials(&ads::StandInSdk::loadCount);
  pressEndless();
  lastHeartWithScore(0);
  seconds(0.5);
  EXPECT_EQ(playedRuns(), 2);
  EXPECT_EQ(interstitials(&ads::StandInSdk::loadCount), loadsBefore);
  EXPECT_EQ(interstitials(&ads::StandInSdk::showCount), 0);
  EXPECT_TRUE(shows("EndLevelMenu"));
}

TEST_F(EndlessEnd, PauseStoresABestAndTheLaterEndIsAPlainGameOver) {
  openMenu(5);
  pressEndless();
  player().score = 8;
  click("Settings");
  frames(1);
  EXPECT_EQ(eng::Time::timeScale(), 0);
  EXPECT_TRUE(shows("PauseMenu"));
  EXPECT_EQ(MainMenuScript::instance->userMain.highScore, 8);
  EXPECT_EQ(storedBest(), 8) << "kept on the device at once";
  EXPECT_FALSE(shows("EndLevelMenu")) << "a pause shows nothing of the end";
  EXPECT_FALSE(shows("r1HighScore"));
  EXPECT_FALSE(highScoreLoop());
  EXPECT_EQ(playedRuns(), -1) << "a pause is not an ended run";
  seconds(1);  // real time: the pause button has turned and the score spelled itself out
  EXPECT_EQ(obj("Score2Inf").getComponent<eng::ui::Text>()->text, "Score: 8");
  EXPECT_TRUE(hs().allowLoadingScene);

  click("StartButton");
  seconds(1);
  EXPECT_FALSE(shows("PauseMenu"));
  EXPECT_TRUE(shows("Score"));
  EXPECT_EQ(eng::Time::timeScale(), 1);

  spikesWithScore(8);
  frames(1);
  EXPECT_EQ(voicesOf(M::SOUND_GAME_OVER), 1);
  EXPECT_FALSE(highScoreLoop());
  EXPECT_FALSE(shows("r1HighScore")) << "no rings for a best already kept";
  EXPECT_FALSE(hs().playerHasHighScore);
  EXPECT_EQ(obj("LabelScore").getComponent<eng::ui::Text>()->text, "SCORE: 8\nHIGH SCORE: 8");
  EXPECT_FALSE(shows("LabelCustomWord"));
  EXPECT_FALSE(shows("LabelScoreCustomWord"));
}

TEST_F(EndlessEnd, EachCustomWordKeepsItsOwnBestAndTheListBestIsUntouched) {
  struct Run {
    const char* word;
    int score;
    int best;  // shown and stored after the run
    bool rings;
  };
  const Run runs[] = {{"CAT", 7, 7, true}, {"DOG", 3, 3, true}, {"CAT", 4, 7, false}};
  for (const Run& r : runs) {
    SCOPED_TRACE(std::string(r.word) + " " + std::to_string(r.score));
    customRun(r.word);
    ASSERT_TRUE(hs().isCustomInf);
    lastHeartWithScore(r.score);
    seconds(0.5);
    EXPECT_EQ(prefs->getInt(r.word, -1), r.best);
    EXPECT_EQ(obj("LabelCustomWord").getComponent<eng::ui::Text>()->text, r.word);
    EXPECT_EQ(obj("LabelScoreCustomWord").getComponent<eng::ui::Text>()->text,
              "Score for this word: " + std::to_string(r.score) +
                  "\nHigh score: " + std::to_string(r.best));
    EXPECT_FALSE(shows("LabelScore"));
    EXPECT_EQ(shows("r1HighScoreCustom"), r.rings);
    EXPECT_EQ(shows("r1HighScoreCustom2"), r.rings);
    EXPECT_FALSE(shows("r1HighScore"));
    EXPECT_EQ(voicesOf(M::SOUND_GAME_OVER), r.rings ? 0 : 1);
    EXPECT_EQ(MainMenuScript::instance->userMain.highScore, 0);
    EXPECT_EQ(storedBest(), 0);
  }
  EXPECT_EQ(prefs->getInt("CAT", -1), 7);
  EXPECT_EQ(prefs->getInt("DOG", -1), 3);

  // A pause in a custom run keeps the word's best, not the list's.
  customRun("DOG");
  player().score = 9;
  click("Settings");
  frames(1);
  EXPECT_EQ(prefs->getInt("DOG", -1), 9);
  EXPECT_EQ(storedBest(), 0);
}

TEST_F(EndlessEnd, BackKeyPausesResumesAndDoesNothingOnTheEndScreen) {
  openMenu();
  pressEndless();
  input->pressBack();
  frames(1);
  EXPECT_TRUE(shows("PauseMenu")) << "running: the back key pauses";
  EXPECT_EQ(eng::Time::timeScale(), 0);
  EXPECT_FALSE(Player::runGame);

  // While the pause button still turns, the gate is shut and the key changes nothing.
  input->pressBack();
  frames(1);
  EXPECT_TRUE(shows("PauseMenu"));
  EXPECT_EQ(eng::Time::timeScale(), 0);
  seconds(1);

  input->pressBack();
  frames(1);
  EXPECT_EQ(eng::Time::timeScale(), 1) << "on the pause menu: the back key resumes";
  seconds(1);
  EXPECT_FALSE(shows("PauseMenu"));
  EXPECT_TRUE(Player::runGame);

  spikesWithScore(3);
  frames(1);
  ASSERT_TRUE(shows("EndLevelMenu"));
  for (int i = 0; i < 3; ++i) {
    input->pressBack();
    seconds(0.5);
  }
  EXPECT_TRUE(shows("EndLevelMenu")) << "on the end screen the back key does nothing";
  EXPECT_FALSE(eng::ui::click(*world, "Settings").ok) << "nor can the pause button be reached";
  EXPECT_FALSE(shows("PauseMenu"));
  EXPECT_EQ(eng::Time::timeScale(), 0);
  EXPECT_EQ(scene2Count(), 1);
}

// The spikes stop the run at once; the last heart stops everything, lets the explosion play for
// 0.35 s and then pauses.
TEST_F(EndlessEnd, HowEachEndStopsTheRun) {
  openMenu();
  pressEndless();
  spikesWithScore(0);
  EXPECT_EQ(eng::Time::timeScale(), 0);
  EXPECT_FALSE(Player::runGame);

  restartFromEndScreen();
  lastHeartWithScore(0);
  EXPECT_EQ(hs().heartNum, -1);
  EXPECT_EQ(hs().rbObj->velocity(), (eng::Vec2{0, 0})) << "the letters stop rising";
  EXPECT_FALSE(player().allowMovePlayer);
  seconds(0.3);
  EXPECT_EQ(eng::Time::timeScale(), 1) << "the explosion still plays";
  seconds(0.1);
  EXPECT_EQ(eng::Time::timeScale(), 0);
}

// A fatal report after the run has ended (the spikes touched while the last hit explodes) ends
// nothing more: the run counts once and its end sounds once.
TEST_F(EndlessEnd, ARunEndsOnce) {
  openMenu();
  pressEndless();
  lastHeartWithScore(0);
  frames(5);
  spikesWithScore(0);
  seconds(0.5);
  EXPECT_EQ(playedRuns(), 1);
  EXPECT_EQ(voicesOf(M::SOUND_GAME_OVER), 1);
}

TEST_F(EndlessEnd, RingsAndConfettiGoOnWhileTheEndScreenPausesTheGame) {
  openMenu(2);
  pressEndless();
  lastHeartWithScore(12);
  seconds(0.5);
  ASSERT_EQ(eng::Time::timeScale(), 0);
  EXPECT_EQ(storedBest(), 12);
  EXPECT_TRUE(highScoreLoop());
  EXPECT_TRUE(shows("r1HighScore"));
  EXPECT_FALSE(shows("r1HighScoreCustom"));
  EXPECT_EQ(obj("LabelScore").getComponent<eng::ui::Text>()->text, "SCORE: 12\nHIGH SCORE: 12");
  ASSERT_TRUE(ParticleSystemCelebration::instance);
  EXPECT_TRUE(ParticleSystemCelebration::instance->ps->isPlaying());
  const float z0 = zOf("r1HighScore");
  frames(1);
  EXPECT_GT(hs().rotConst, 800);
  const float turn = z0 - zOf("r1HighScore");
  EXPECT_NEAR(std::fmod(turn + 360.f, 360.f), hs().rotConst / 60, 1) << "clockwise, real time";
  seconds(12);
  EXPECT_FLOAT_EQ(hs().rotConst, 249) << "the spin-down ends below 250";
  const float z1 = zOf("r1HighScore");
  frames(1);
  EXPECT_NEAR(std::fmod(z1 - zOf("r1HighScore") + 360.f, 360.f), 249.f / 60, 0.5f)
      << "and the ring keeps turning";

  // Leaving stops the celebration's loop.
  click("MainMenuButton");
  seconds(0.5);
  EXPECT_FALSE(highScoreLoop());
  EXPECT_EQ(scene2Count(), 0);
  EXPECT_EQ(MainMenuScript::instance->whatIsShowing, M::SHOWING_MAIN_MENU);
  EXPECT_EQ(eng::Time::timeScale(), 1);
}

// Restart twice in one frame (two fingers, or a tap and the menu's own reload): still one run.
TEST_F(EndlessEnd, RestartGivesOneRun) {
  openMenu();
  pressEndless();
  spikesWithScore(0);
  frames(1);
  eng::ui::RectTransform* button = obj("RestartButton").getComponent<eng::ui::RectTransform>();
  hs().RestartLevel(button);
  hs().RestartLevel(button);
  MainMenuScript::instance->reloadInfLvl();
  seconds(1);
  EXPECT_EQ(scene2Count(), 1);
  int controllers = 0;
  for (int idx : world->loadedBuildIndices())
    if (eng::Scene* s = world->sceneByBuildIndex(idx))
      for (const auto& o : s->rootObjects()) controllers += o->name == "HeartScript";
  EXPECT_EQ(controllers, 1);
  waitForRun();
  EXPECT_FALSE(shows("EndLevelMenu"));
  EXPECT_EQ(eng::Time::timeScale(), 1);
  EXPECT_FALSE(hs().runEnded);
  // And the new run ends and restarts like the first.
  spikesWithScore(0);
  restartFromEndScreen();
  EXPECT_EQ(scene2Count(), 1);
}

TEST_F(EndlessEnd, AllLevelsLeavesTheRunForTheMap) {
  openMenu(1);
  pressEndless();
  lastHeartWithScore(5);
  seconds(0.5);
  ASSERT_TRUE(highScoreLoop());
  click("All Levels");
  seconds(1);
  EXPECT_FALSE(highScoreLoop());
  EXPECT_EQ(scene2Count(), 0);
  ASSERT_TRUE(GameManager::instance);
  EXPECT_TRUE(shows("ScrollArea"));
  EXPECT_EQ(eng::Time::timeScale(), 1);
}

// The spikes warning stops when the run ends, not only at the pause after the last hit's
// explosion: a way out taken at once left it looping over the map or the next run, with the
// music ducked under it for good.
TEST_F(EndlessEnd, TheSpikesWarningEndsWithTheRunWhicheverWayIsTaken) {
  for (const char* way : {"All Levels", "RestartButton", "MainMenuButton"}) {
    SCOPED_TRACE(way);
    openMenu();
    pressEndless();
    eng::AudioSource* warning =
        MainMenuScript::instance->audioComponentArray.at(M::SOUND_INFINITY_WARNING).get();
    hs().heartNum = 1000;
    player().transform().setPosition({0, hs().spikesY - 1, 0});
    frames(1);
    ASSERT_TRUE(warning->isPlaying()) << "the rocket is near the spikes";
    lastHeartWithScore(0);
    frames(2);
    EXPECT_FALSE(warning->isPlaying()) << "the run is over";
    click(way);
    seconds(1.5);
    EXPECT_FALSE(warning->isPlaying());
    const std::vector<std::string> owners = eng::census(*world).routineOwners;
    EXPECT_EQ(std::count(owners.begin(), owners.end(), "BgMusic on BgMusic"), 0)
        << "the music is not held down";
  }
}

// Astronauts enough for the next rocket: the new-rocket message over the end screen leaves the
// run the way its menu button does (the celebration's loop stops) and opens the factory.
TEST_F(EndlessEnd, TheNewRocketMessageLeavesTheRunForTheFactory) {
  openMenu();
  pressEndless();
  MainMenuScript::instance->userMain.astroNum = M::rocketPosMultiplier;  // rocket 1's price
  lastHeartWithScore(4);
  seconds(0.5);
  ASSERT_TRUE(highScoreLoop());
  ASSERT_TRUE(shows("NewRocketCard"));
  click("NewRocketCard");
  seconds(1);
  EXPECT_FALSE(highScoreLoop());
  EXPECT_EQ(scene2Count(), 0);
  EXPECT_EQ(MainMenuScript::instance->whatIsShowing, M::SHOWING_ROCKET_FACTORY);
  EXPECT_FALSE(MainMenuScript::endlessOpenFactory) << "the run's way out went with it";
}

// The end screen as drawn: a 32-letter word and a seven-digit score fit their labels inside the
// panel. With NIMBRA_SCREENSHOT_DIR set, the picture is written there at half size.
TEST_F(EndlessEnd, TheLongestWordAndALongScoreFitTheEndScreen) {
  customRun("ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEF");
  lastHeartWithScore(1234567);
  seconds(1);
  std::string error;
  auto renderer = eng::Renderer::create(*world, {}, &error);
  if (!renderer) GTEST_SKIP() << "no renderer here: " << error;
  frames(1);
  const eng::Image img = renderer->readPixels();
  const eng::ui::Rect panel = obj("EndPanel").getComponent<eng::ui::RectTransform>()->screenRect();
  for (const char* name : {"LabelCustomWord", "LabelScoreCustomWord"}) {
    SCOPED_TRACE(name);
    auto* t = obj(name).getComponent<eng::ui::Text>();
    const eng::ui::Rect r = t->object().getComponent<eng::ui::RectTransform>()->screenRect();
    EXPECT_GE(r.x, panel.x);
    EXPECT_LE(r.x + r.width, panel.x + panel.width);
    const eng::Vec2 size = t->object().getComponent<eng::ui::RectTransform>()->rect().size();
    const int px = t->resolvedFontSize(size);
    const eng::Vec2 drawn = eng::ui::measureText(t->text, t->font, px, t->wrap ? size.x : 0);
    EXPECT_LE(drawn.x, size.x + 1) << px;
    EXPECT_LE(drawn.y, size.y + 1) << px;
    EXPECT_GE(px, 40) << "still readable";
  }
  if (const char* dir = std::getenv("NIMBRA_SCREENSHOT_DIR"); dir && *dir) {
    letters::RgbaImage full(img.width, img.height);
    full.pixels = img.rgba;
    letters::writePng((std::filesystem::path(dir) / "endless_end_custom.png").string(),
                      letters::downscale(full, 2));
  }
}

}  // namespace
