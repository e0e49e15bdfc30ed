// Advertising in level mode through the real menu and map: the skip offer's rewarded
// advertisement from the badge to the unlock, the interstitial between levels under its counters,
// the requests of every call site, and no request at all in the premium edition or offline.
#include "level_fixture.h"

#include "game/ads/ad_full_screen.h"
#include "game/ads/ad_reward.h"
#include "game/core/unit_class.h"
#include "game/core_test_support.h"

namespace {

using ads::AdFormat;
using leveltest::LevelMode;
using leveltest::tokensByLevel;

class LevelAds : public LevelMode {
 protected:
  ~LevelAds() override { UnitClass::isPremium = savedPremium; }

  // Three deaths on level 8, the highest one open: the badge sits on level 9's button.
  void threeDeathsOnTheTopLevel() {
    storeUser(8);
    start();
    play(8);
    for (int i = 0; i < 3; ++i) die(true);
    gm().loadAllLevels(true);
    seconds(0.2);
    ASSERT_TRUE(gm().SkipLvlImgExist);
    ASSERT_TRUE(gm().SkipLvlImgExist->activeInHierarchy());
    ASSERT_EQ(gm().SkipLvlImgExist->parent()->name, "LevelBtn5");
  }
  bool dialogShown(const char* name) { return obj(name).activeInHierarchy(); }
  std::string errorText() { return MainMenuScript::instance->errorMsg->text; }

  bool savedPremium = UnitClass::isPremium;
};

TEST_F(LevelAds, TheSkipOfferWatchedToTheEndUnlocksTheNextLevel) {
  threeDeathsOnTheTopLevel();
  fakeAds->scriptLoad(AdFormat::Rewarded, {true, "", 3});
  click("LevelBtn5");
  frames(1);
  EXPECT_TRUE(dialogShown("LoadingDialog"));
  EXPECT_FALSE(gm().SkipLvlImgExist->activeSelf()) << "the badge goes while the offer runs";
  EXPECT_TRUE(gm().allowLoadingScene) << "the map is not locked meanwhile";
  frames(3);
  EXPECT_FALSE(dialogShown("LoadingDialog")) << "closed once the advertisement has loaded";
  ASSERT_TRUE(fakeAds->onScreen());
  EXPECT_EQ(fakeAds->onScreen()->format, AdFormat::Rewarded);
  EXPECT_EQ(user().unlockedLvl, 8);
  fakeAds->finishShowing(true);
  frames(1);
  EXPECT_EQ(user().unlockedLvl, 9);
  EXPECT_EQ(UserClass::fromJsonText(prefs->getString(PrefsX::playerPrefKey))->unlockedLvl, 9);
  EXPECT_FALSE(gm().SkipLvlImgExist && gm().SkipLvlImgExist->activeInHierarchy())
      << "no further skip until a death on the new top level";
  click("LevelBtn5");
  seconds(0.6);
  EXPECT_TRUE(loaded(9));
}

TEST_F(LevelAds, ClosedEarlyOrNotAvailableTheLevelStaysLockedAndTheMapTakesTouches) {
  struct Case {
    const char* name;
    ads::FakeAds::LoadScript load;
    ads::FakeAds::ShowScript show;
    bool errorDialog;
  };
  const Case cases[] = {
      {"closed early", {}, {std::nullopt, true, false}, false},
      {"no advertisement", {false, "No fill."}, {}, true},
      {"cannot be shown", {}, {"Screen gone."}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    threeDeathsOnTheTopLevel();
    fakeAds->scriptLoad(AdFormat::Rewarded, c.load);
    fakeAds->scriptShow(c.show);
    click("LevelBtn5");
    frames(3);
    EXPECT_EQ(user().unlockedLvl, 8);
    EXPECT_FALSE(dialogShown("LoadingDialog"));
    EXPECT_EQ(dialogShown("ErrorDialog"), c.errorDialog);
    if (c.errorDialog) {
      EXPECT_EQ(errorText(), "There isn't available ads at the moment. Try again later.");
      click("ErrorDialogOkBtn");
      frames(1);
    }
    EXPECT_FALSE(fakeAds->onScreen());
    // The badge comes back with the next drawing of the planet, and an open level still starts.
    gm().changePlanet(gm().selectedPlanet, true);
    EXPECT_TRUE(gm().SkipLvlImgExist->activeInHierarchy());
    click("LevelBtn0");
    seconds(0.6);
    EXPECT_TRUE(loaded(4));
  }
}

TEST_F(LevelAds, InterstitialDecisionAndCountersAfterCompletedLevels) {
  UnitClass::isDev = true;
  LogCapture log;
  storeUser(86);
  start();
  auto tries = [&] {
    int n = 0;
    for (const auto& l : log.lines)
      if (l.text.find("tryToShowAd ") != std::string::npos) ++n;
    log.lines.clear();
    return n;
  };
  auto setFill = [&](bool fill) {
    fakeAds->scriptLoad(AdFormat::Interstitial, {fill, "No fill."});
    if (fill) adFullScreen::instance->loadAd();
  };
  auto complete = [&](int level, bool firstTime) {
    // The level that came after the last completion has opened (a level is won once it plays).
    for (int i = 0; i < 120 && !gm().allowLoadingScene; ++i) frames(1);
    gm().currentLevel = level;
    user().unlockedLvl = firstTime ? level : 86;
    tries();
    gm().CompleteLevel();
    seconds(0.55);
  };
  setFill(false);
  adFullScreen::instance->loadAd();
  // First completions: only the listed levels try; a miss is owed to the next completion.
  complete(12, true);
  EXPECT_EQ(tries(), 0);
  complete(11, true);
  EXPECT_EQ(tries(), 1);
  EXPECT_TRUE(PrefsX::GetBool(PrefsX::loadAdAtNextLevel));
  complete(12, true);
  EXPECT_EQ(tries(), 1) << "the owed advertisement is tried at any level";
  setFill(true);
  complete(13, true);
  EXPECT_EQ(fakeAds->showCount(AdFormat::Interstitial), 1);
  EXPECT_FALSE(PrefsX::GetBool(PrefsX::loadAdAtNextLevel));
  setFill(false);
  fakeAds->finishShowing(false);
  frames(1);

  // Replays: stored 0, 1, 2 -> nothing; 3 -> try; keeps trying until one shows.
  for (int want : {1, 2, 3}) {
    complete(8, false);
    EXPECT_EQ(tries(), 0);
    EXPECT_EQ(prefs->getInt(PrefsX::numOfPlayedUnlockedLvls), want);
  }
  complete(8, false);
  EXPECT_EQ(tries(), 1);
  EXPECT_EQ(prefs->getInt(PrefsX::numOfPlayedUnlockedLvls), 3);
  setFill(true);
  complete(8, false);
  EXPECT_EQ(tries(), 1);
  EXPECT_EQ(prefs->getInt(PrefsX::numOfPlayedUnlockedLvls), 0);
  EXPECT_EQ(fakeAds->showCount(AdFormat::Interstitial), 2);
}

TEST_F(LevelAds, TheNextLevelWaitsUnderTheInterstitialUntilItCloses) {
  storeUser(11);
  start();
  fakeAds->scriptLoad(AdFormat::Interstitial, {});
  tokensByLevel()[11] = 1;
  play(11);
  ASSERT_TRUE(adFullScreen::instance->canShowAd()) << "asked for by the level button";
  catchToken();
  seconds(1.5);
  ASSERT_TRUE(fakeAds->onScreen());
  EXPECT_EQ(fakeAds->onScreen()->format, AdFormat::Interstitial);
  EXPECT_TRUE(loaded(11));
  EXPECT_FALSE(loaded(12));
  fakeAds->finishShowing(false);
  seconds(1.2);
  EXPECT_FALSE(loaded(11));
  EXPECT_TRUE(loaded(12));
  EXPECT_EQ(gm().currentLevel, 12);
  EXPECT_EQ(adFullScreen::instance->fullScreenAd != nullptr, true) << "the next one is on its way";
}

TEST_F(LevelAds, EveryCallSiteAsksForAnInterstitialWhileNoneIsReady) {
  struct Step {
    const char* name;
    std::function<void()> act;
  };
  storeUser(10);
  start();
  fakeAds->scriptLoad(AdFormat::Interstitial, {false, "No fill."});
  int before = fakeAds->loadCount(AdFormat::Interstitial);
  EXPECT_EQ(before, 1) << "the map's start";
  const Step steps[] = {
      {"level button", [this] { click("LevelBtn1"); }},
      {"restart", [this] { gm().RestartLevel(true); }},
      {"pause", [this] { gm().pauseClicked(nullptr); }},
      {"back to the map", [this] { gm().loadAllLevels(true); }},
      {"next level",
       [this] {
         play(6);
         gm().endAdListener();
       }},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    s.act();
    seconds(0.6);
    const int now = fakeAds->loadCount(AdFormat::Interstitial);
    EXPECT_GE(now, before + 1);
    before = now;
  }
  // Ready: nobody asks again.
  fakeAds->scriptLoad(AdFormat::Interstitial, {});
  gm().RestartLevel(true);
  seconds(0.6);
  const int ready = fakeAds->loadCount(AdFormat::Interstitial);
  ASSERT_TRUE(adFullScreen::instance->canShowAd());
  gm().RestartLevel(true);
  seconds(0.6);
  EXPECT_EQ(fakeAds->loadCount(AdFormat::Interstitial), ready);
}

TEST_F(LevelAds, OfflineOrPremiumNoInterstitialIsAskedFor) {
  for (bool premium : {false, true}) {
    SCOPED_TRACE(premium ? "premium edition" : "offline");
    UnitClass::isPremium = premium;
    eng::setReachabilityOverride(premium ? eng::NetworkReachability::ReachableViaLocalAreaNetwork
                                         : eng::NetworkReachability::NotReachable);
    storeUser(12);
    start();
    fakeAds->scriptLoad(AdFormat::Interstitial, {});
    ASSERT_EQ(MainMenuScript::instance->isOnline, premium);
    tokensByLevel()[11] = 1;
    play(11);
    gm().RestartLevel(true);
    seconds(0.6);
    catchToken();
    seconds(1.5);
    EXPECT_TRUE(loaded(12)) << "straight on to the next level";
    EXPECT_EQ(fakeAds->requestCount(AdFormat::Interstitial), 0);
    EXPECT_FALSE(fakeAds->onScreen());
  }
}

// The switch the premium build sets (-DNIMBRA_IS_PREMIUM=ON) keeps every advertisement away: no
// banner or interstitial is made, and the skip offer's rewarded advertisement has no ad unit id,
// so nothing goes out to the network and the player gets the game's own dialog.
TEST_F(LevelAds, ThePremiumEditionNeverRequestsAnAdvertisement) {
  UnitClass::isPremium = true;
  threeDeathsOnTheTopLevel();  // the map's start, a level button, restarts, back to the map
  fakeAds->scriptLoad(AdFormat::Interstitial, {});
  click("LevelBtn5");  // the skip offer
  frames(3);
  EXPECT_TRUE(dialogShown("ErrorDialog"));
  EXPECT_EQ(errorText(), adReward::NO_ADS_TEXT);
  click("ErrorDialogOkBtn");
  tokensByLevel()[4] = 1;
  play(4);
  gm().pauseClicked(nullptr);
  seconds(0.3);
  gm().hidePauseMenu();
  seconds(0.4);
  catchToken();
  seconds(1.5);
  EXPECT_TRUE(loaded(5)) << "a completed level goes straight on";
  for (AdFormat f : {AdFormat::Banner, AdFormat::Interstitial, AdFormat::Rewarded})
    EXPECT_EQ(fakeAds->requestCount(f), 0) << ads::formatName(f);
  EXPECT_EQ(fakeAds->createdCount(AdFormat::Interstitial), 0);
  EXPECT_EQ(fakeAds->createdCount(AdFormat::Banner), 0);
  EXPECT_FALSE(fakeAds->onScreen());
}

}  // namespace
