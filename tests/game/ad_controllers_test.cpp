// The three advertisement controllers over the scriptable ads SDK: what they ask the SDK for,
// what they log, and whom they tell how an advertisement ended (here the endless run and the
// profile's wheel; level mode is played in the content tests).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core_test_support.h"
#include "engine/world.h"
#include "game/ads/ad_banner.h"
#include "game/ads/ad_full_screen.h"
#include "game/ads/ad_reward.h"
#include "game/ads/ads_platform.h"
#include "game/gameplay/endless_link.h"
#include "platform/ads/fake_ads.h"

namespace {

using ads::AdFormat;

// Stands in for the endless run. Only endAdListener matters here, and it counts how often the end
// of an advertisement was reported; the other overrides just satisfy the interface.
struct EndlessRun : EndlessLink {
  int adsEnded = 0;
  eng::Vec2 containerVelocity() const override { return {}; }
  float velocityUp() const override { return 0; }
  eng::Vec2 getXYpos(eng::Object*) const override { return {}; }
  void increaseHeart() override {}
  void decreaseHeart() override {}
  void endInfLvl(bool, bool) override {}
  void endAdListener() override { ++adsEnded; }
};

// Writes down each call in order, with the reward flag as text, so that one comparison covers
// which calls came, how many and in what sequence.
struct Wheel : ProfileAdLink {
  std::vector<std::string> heard;
  void adIsLoaded() override { heard.push_back("adIsLoaded"); }
  void endAdListener(bool hasWonPrice) override {
    heard.push_back(hasWonPrice ? "end:true" : "end:false");
  }
};

class AdControllers : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    // These switches are static. They are changed only after CoreTest::SetUp has saved their old
    // values, which CoreTest::TearDown puts back.
    UnitClass::isDev = true;
    UnitClass::isPremium = false;
    sdk.initialize({});
    world = std::make_unique<eng::World>();
    // This game's platform and screens (they belong to the world just made).
    AdsPlatform::sdk = &sdk;
    EndlessLink::current = &endless;
    ProfileAdLink::current = &wheel;
    world->registerScene(0, "ads", [](eng::Scene& scene) {
      eng::Object& holder = scene.createObject("AdControllers");
      scene.createObject("adBanner", &holder).addComponent<adBanner>();
      scene.createObject("adFullScreen", &holder).addComponent<adFullScreen>();
      scene.createObject("adReward", &holder).addComponent<adReward>();
    });
    world->loadSceneAsync(0);
    // loadSceneAsync only asks for the scene. The steps bring it up and start the controllers,
    // whose instance pointers the accessors below dereference.
    frames(2);
    sdk.attachTo(*world);
  }
  void TearDown() override {
    // The world goes first, while the SDK, the two listeners and the preferences store its
    // controllers may use still exist.
    world.reset();
    CoreTest::TearDown();
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) world->step(1.0 / 60);
  }
  adFullScreen& full() { return *adFullScreen::instance; }
  adReward& reward() { return *adReward::instance; }
  adBanner& banner() { return *adBanner::instance; }

  // The controllers reach these objects through static pointers, so they are declared ahead of the
  // world and destroyed after it.
  ads::FakeAds sdk;
  EndlessRun endless;
  Wheel wheel;
  LogCapture log;
  std::unique_ptr<eng::World> world;
};

// Compares the whole line, prefix included, and only at debug level; a line that merely contains
// the text does not count.
bool logged(const LogCapture& log, const std::string& line) {
  return log.has(eng::LogLevel::Debug, "vuvuruDeve_tagTest: " + line);
}

// The premium build (-DNIMBRA_IS_PREMIUM=ON) is this switch; the level mode tests show that with
// it set no advertisement is ever requested.
TEST(AdEdition, TheBuildOptionSetsThePremiumSwitch) {
  // The first check must come before the switch is touched, as it compares the value set by the
  // build. This test has no fixture, so it saves and restores the switch itself.
  EXPECT_EQ(UnitClass::isPremium, NIMBRA_IS_PREMIUM != 0);
  const bool saved = UnitClass::isPremium;
  UnitClass::isPremium = true;
  EXPECT_EQ(UnitClass::getBannerAdId(), "");
  EXPECT_EQ(UnitClass::getfullScreenAdId(), "");
  EXPECT_EQ(UnitClass::getRewardAdId(), "");
  UnitClass::isPremium = saved;
}

TEST_F(AdControllers, EachPublishesItselfWhenItsObjectStarts) {
  ASSERT_TRUE(adBanner::instance);
  ASSERT_TRUE(adFullScreen::instance);
  ASSERT_TRUE(adReward::instance);
  EXPECT_EQ(adReward::instance->object().name, "adReward");
  // Destroying the world destroys the scene and its objects. The instance pointer must then test
  // false and not keep pointing at the removed component.
  world.reset();
  EXPECT_FALSE(adFullScreen::instance) << "gone with its object";
}

TEST_F(AdControllers, AnInterstitialIsReadyOnlyOnceLoadedAndOnlyUntilItCloses) {
  // With this script a load needs three steps. One step after the first request nothing is ready;
  // the second request replaces the first, and its advertisement is ready three steps later.
  sdk.scriptLoad(AdFormat::Interstitial, {true, "", 3});
  EXPECT_FALSE(full().tryToShowAd()) << "before any load";
  EXPECT_TRUE(logged(log, "tryToShowAd 0"));
  full().loadAd();
  frames(1);
  EXPECT_FALSE(full().canShowAd());
  EXPECT_FALSE(full().tryToShowAd()) << "while it loads";
  full().loadAd();  // still loading: a fresh one replaces it
  EXPECT_EQ(sdk.createdCount(AdFormat::Interstitial), 2);
  frames(3);
  ASSERT_TRUE(full().canShowAd());
  full().loadAd();  // loaded: nothing happens
  // Still two: the replaced advertisement and its successor. A third would mean that loadAd had
  // thrown away one that was ready to show.
  EXPECT_EQ(sdk.createdCount(AdFormat::Interstitial), 2);
  EXPECT_EQ(sdk.loadCount(AdFormat::Interstitial), 2);

  // Drops the lines of the earlier attempts, so that the checks below see only what showing and
  // closing logged.
  log.lines.clear();
  ASSERT_TRUE(full().tryToShowAd());
  EXPECT_TRUE(logged(log, "tryToShowAd 1"));
  EXPECT_EQ(sdk.onScreen()->format, AdFormat::Interstitial);
  EXPECT_EQ(endless.adsEnded, 0) << "its end comes only through the close";
  sdk.finishShowing(false);
  frames(1);
  EXPECT_EQ(endless.adsEnded, 1) << "no level controller: the endless run hears of it";
  EXPECT_TRUE(logged(log, "HandleOnAdClosed destroyyClosed"));
  // Closing also lets go of the advertisement. A shown one cannot be used again, so canShowAd
  // stays false until another loadAd has finished.
  EXPECT_EQ(full().fullScreenAd, nullptr);
  EXPECT_FALSE(full().canShowAd());
  full().loadAd();
  EXPECT_FALSE(full().canShowAd()) << "not before the next load is over";
  frames(3);
  EXPECT_TRUE(full().canShowAd());
}

TEST_F(AdControllers, WithoutAnAdUnitIdNothingIsRequestedAndNoInterstitialIsEverReady) {
  struct Case {
    const char* name;
    bool premium;
    const char* platform;
  };
  // The two causes are tried apart: first premium on the android platform, then the normal edition
  // on desktop. Both cases share one world and one SDK, so the zero counts cover everything
  // requested so far. CoreTest::TearDown restores the default settings.
  for (const Case& c :
       {Case{"premium edition", true, "android"}, Case{"off the phone", false, "desktop"}}) {
    SCOPED_TRACE(c.name);
    UnitClass::isPremium = c.premium;
    DeploymentSettings s;
    s.platform = c.platform;
    UnitClass::applySettings(s);
    full().loadAd();
    // The banner is asked for directly and then through show(), which can also make a request, so
    // both ways must leave the SDK untouched.
    banner().requestBanner(true);
    banner().show();
    frames(2);
    EXPECT_FALSE(full().tryToShowAd());
    EXPECT_EQ(sdk.createdCount(AdFormat::Interstitial), 0);
    EXPECT_EQ(sdk.createdCount(AdFormat::Banner), 0);
    EXPECT_EQ(banner().bannerView, nullptr);
  }
}

TEST_F(AdControllers, ARewardCountsOnlyForTheAdvertisementItCameWith) {
  // Holds the SDK's events back by a step, so the test has to step on before it sees the effect of
  // a load or a close. This gives the second loadAd below time to replace an advertisement whose
  // events have not arrived.
  sdk.delayEvents(1);
  reward().loadAd();
  frames(2);
  ASSERT_EQ(sdk.onScreen()->format, AdFormat::Rewarded) << "shown as soon as it loaded";
  EXPECT_EQ(wheel.heard, std::vector<std::string>{"adIsLoaded"});
  sdk.finishShowing(true);
  frames(2);
  EXPECT_TRUE(reward().hasWonPrice);
  EXPECT_EQ(wheel.heard.back(), "end:true") << "the reward came before the close";

  // Asked twice in a row: the first advertisement is dropped before it could load, and the
  // reward of the one before never carries over.
  reward().loadAd();
  // The flag is cleared by the request itself, before a step has run, so a win from the last
  // advertisement cannot be reported for this one.
  EXPECT_FALSE(reward().hasWonPrice);
  reward().loadAd();
  // Three in all: the one that was won, the one dropped at once and the one that replaced it. Only
  // the last adds another "adIsLoaded" below.
  EXPECT_EQ(sdk.createdCount(AdFormat::Rewarded), 3);
  frames(3);
  EXPECT_EQ(wheel.heard, (std::vector<std::string>{"adIsLoaded", "end:true", "adIsLoaded"}));
  sdk.finishShowing(false);  // closed early
  frames(2);
  EXPECT_EQ(wheel.heard.back(), "end:false");
  EXPECT_FALSE(reward().hasWonPrice);
  for (const char* line :
       {"HandleRewardedAdLoaded event received", "HandleRewardedAdOpening event received",
        "HandleRewardedAdRewarded event", "HandleRewardedAdClosed event received"})
    EXPECT_TRUE(logged(log, line)) << line;
}

TEST_F(AdControllers, FailuresAreLoggedWithTheSdksMessageAndEndNothing) {
  sdk.scriptLoad(AdFormat::Rewarded, {false, "Network down."});
  reward().loadAd();
  frames(1);
  EXPECT_TRUE(
      logged(log, "HandleRewardedAdFailedToLoad event received with message: Network down."));
  // Puts the load script back to its defaults so that the next load succeeds and the failure falls
  // on the showing instead.
  sdk.scriptLoad(AdFormat::Rewarded, {});
  sdk.scriptShow({"Activity gone."});
  reward().loadAd();
  frames(2);
  EXPECT_TRUE(
      logged(log, "HandleRewardedAdFailedToShow event received with message: Activity gone."));
  // The single "adIsLoaded" comes from the second request. Neither the failed load nor the failed
  // show calls endAdListener, so the wheel gets no result for them.
  EXPECT_EQ(wheel.heard, std::vector<std::string>{"adIsLoaded"}) << "no end after a failure";
  EXPECT_FALSE(sdk.onScreen());
}

TEST_F(AdControllers, TheBannerIsRequestedOnceAndMadeAfreshAfterItWasDestroyed) {
  // No banner was requested beforehand: show() makes one itself when there is none. hide() only
  // switches the object off and keeps the banner, while destroy() lets go of it, which is why the
  // count rises to 2 only at the last show().
  banner().show();
  frames(1);
  EXPECT_EQ(sdk.createdCount(AdFormat::Banner), 1);
  EXPECT_EQ(sdk.onScreen()->format, AdFormat::Banner);
  banner().hide();
  EXPECT_FALSE(banner().object().activeSelf());
  EXPECT_FALSE(sdk.onScreen());
  banner().show();
  EXPECT_EQ(sdk.createdCount(AdFormat::Banner), 1) << "the same banner shows again";
  EXPECT_TRUE(sdk.onScreen());
  banner().destroy();
  EXPECT_EQ(banner().bannerView, nullptr);
  EXPECT_FALSE(sdk.onScreen());
  banner().show();
  EXPECT_EQ(sdk.createdCount(AdFormat::Banner), 2);
}

}  // namespace
