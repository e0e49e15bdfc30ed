// The ads SDK stand-ins: the event hand-over, the tests' scriptable fake, and the desktop's house
// advertisements drawn over a real world (countdown, close button, back key, pause, no input to
// the game underneath).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio_mixer.h"
#include "engine/ui/ui.h"
#include "engine/world.h"
#include "platform/ads/event_queue.h"
#include "platform/ads/fake_ads.h"
#include "platform/ads/house_ads.h"

namespace {

using ads::AdFormat;

// Everything a rewarded advertisement reported, in order.
struct Heard {
  // One entry per callback, with an error's message after a colon, so a single vector comparison
  // checks order, count and text together.
  std::vector<std::string> events;
  // The handlers capture this, so the Heard must stay where it is and outlive the ad's last event.
  // Listening to a second ad appends to the same list.
  void listen(ads::RewardedAd& ad) {
    ad.onAdLoaded = [this] { events.push_back("loaded"); };
    ad.onAdFailedToLoad = [this](const ads::AdErrorEventArgs& a) {
      events.push_back("failedToLoad:" + a.message);
    };
    ad.onAdOpening = [this] { events.push_back("opening"); };
    ad.onAdFailedToShow = [this](const ads::AdErrorEventArgs& a) {
      events.push_back("failedToShow:" + a.message);
    };
    ad.onUserEarnedReward = [this](const ads::Reward&) { events.push_back("reward"); };
    ad.onAdClosed = [this] { events.push_back("closed"); };
  }
};

TEST(AdsEventQueue, EventsFromAnyThreadGoOutOnlyWhenPumpedAndInOrder) {
  ads::EventQueue q;
  std::vector<int> got;
  // The thread is joined before anything is pumped, and the handlers run inside pump() on the
  // test's thread, so got needs no lock.
  std::thread other([&] {
    for (int i = 0; i < 3; ++i) q.post([&got, i] { got.push_back(i); });
  });
  other.join();
  // The second argument holds an event back by that many pumps: with 1 it misses the first pump
  // and goes out in the second.
  q.post([&got] { got.push_back(9); }, 1);
  EXPECT_TRUE(got.empty()) << "nothing reaches the game before the pump";
  // A handler that posts again is answered at the next pump, not in the middle of this one.
  q.post([&] { q.post([&got] { got.push_back(7); }); });
  q.pump();
  // The handler that posts again also ran in this pump, but it adds nothing to got itself; its 7
  // is only queued now.
  EXPECT_EQ(got, (std::vector<int>{0, 1, 2}));
  q.pump();
  // The 9 comes before the 7 because it was posted earlier, although both go out in the same pump.
  EXPECT_EQ(got, (std::vector<int>{0, 1, 2, 9, 7}));
  EXPECT_EQ(q.pending(), 0u);
}

class FakeSdk : public ::testing::Test {
 protected:
  // Loads make requests only after initialize(), so the fixture does it for every test; the test
  // with a cold SDK shows the difference.
  FakeSdk() { sdk.initialize({}); }
  // The caller owns the ad, but each ad made here reports into the one shared heard, so a test
  // that makes several must clear it in between.
  std::unique_ptr<ads::RewardedAd> rewarded(const std::string& id = "unit") {
    auto ad = sdk.createRewarded(id);
    heard.listen(*ad);
    return ad;
  }
  // One pump counts as one frame for the delays given to scriptLoad and delayEvents.
  void pumps(int n) {
    for (int i = 0; i < n; ++i) sdk.pumpEvents();
  }
  ads::FakeAds sdk;
  Heard heard;
};

TEST_F(FakeSdk, RewardedPathsEndAsScripted) {
  struct Case {
    const char* name;
    ads::FakeAds::LoadScript load;
    ads::FakeAds::ShowScript show;
    // Empty for the two failing cases, where nothing gets on screen and there is nothing to
    // finish.
    std::optional<bool> watched;  // how the test ends what is on screen
    std::vector<std::string> want;
  };
  const std::vector<Case> cases = {
      {"watched to the end", {}, {}, true, {"loaded", "opening", "reward", "closed"}},
      {"closed early", {}, {}, false, {"loaded", "opening", "closed"}},
      {"load fails", {false, "No fill here."}, {}, std::nullopt, {"failedToLoad:No fill here."}},
      {"show fails",
       {},
       {"Screen is busy."},
       std::nullopt,
       {"loaded", "failedToShow:Screen is busy."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    heard.events.clear();
    // Both scripts are set again for every case, before the load, so that a failure scripted for
    // one case does not leak into the next.
    sdk.scriptLoad(AdFormat::Rewarded, c.load);
    sdk.scriptShow(c.show);
    auto ad = rewarded();
    ad->loadAd(ads::AdRequest::empty());
    // One pump follows each stage (load, show, end), so the events of a stage have gone out before
    // the list is compared.
    pumps(1);
    // A failed load leaves isLoaded() false and the show is skipped, which is why that case
    // expects the load failure alone.
    if (ad->isLoaded()) ad->show();
    pumps(1);
    if (c.watched) {
      // The argument says whether the ad was watched to its end: true puts a reward before closed,
      // false gives closed alone.
      EXPECT_TRUE(sdk.finishShowing(*c.watched));
    }
    pumps(1);
    EXPECT_EQ(heard.events, c.want);
    EXPECT_FALSE(ad->isLoaded()) << "an advertisement goes on screen once";
  }
}

TEST_F(FakeSdk, LoadsAndEventsWaitTheScriptedFrames) {
  // The load takes 3 frames and its event 2 more: isLoaded() turns true at pump 3, while "loaded"
  // is heard at pump 3 + 2 = 5.
  sdk.scriptLoad(AdFormat::Rewarded, {true, "", 3});
  sdk.delayEvents(2);
  auto ad = rewarded();
  ad->loadAd(ads::AdRequest::empty());
  pumps(2);
  EXPECT_FALSE(ad->isLoaded());
  pumps(1);
  EXPECT_TRUE(ad->isLoaded()) << "loaded after three frames";
  EXPECT_TRUE(heard.events.empty()) << "its event is still on the way";
  pumps(1);
  EXPECT_TRUE(heard.events.empty());
  pumps(1);
  EXPECT_EQ(heard.events, std::vector<std::string>{"loaded"}) << "two frames after the load";
}

TEST_F(FakeSdk, NothingGoesOutWithoutAnIdOrBeforeTheStartAndADroppedAdFallsSilent) {
  auto noId = rewarded("");
  noId->loadAd(ads::AdRequest::empty());
  pumps(1);
  ASSERT_EQ(heard.events.size(), 1u);
  // rfind with position 0 is a starts-with test, so the wording of the message stays free.
  EXPECT_EQ(heard.events[0].rfind("failedToLoad:", 0), 0u);
  // loadCount counts the calls to loadAd, requestCount only those that went on to ask for an ad; a
  // load without an id raises the first and not the second.
  EXPECT_EQ(sdk.loadCount(AdFormat::Rewarded), 1);
  EXPECT_EQ(sdk.requestCount(AdFormat::Rewarded), 0) << "no request without an ad unit id";

  ads::FakeAds cold;  // never initialised
  auto early = cold.createInterstitial("unit");
  early->loadAd(ads::AdRequest::empty());
  // One pump is enough for an unscripted load on an initialised SDK, so an ad still unloaded after
  // it was not merely slow.
  cold.pumpEvents();
  EXPECT_FALSE(early->isLoaded());
  EXPECT_EQ(cold.requestCount(AdFormat::Interstitial), 0);

  heard.events.clear();
  sdk.delayEvents(1);
  auto dropped = rewarded();
  dropped->loadAd(ads::AdRequest::empty());
  dropped.reset();  // its loaded event is queued
  // Three pumps outlast the event delay of one, so the silence means the event was discarded and
  // not that it is late.
  pumps(3);
  EXPECT_TRUE(heard.events.empty());
}

// A world with a host scene (an event system in it, as the game's first scene has) for the
// house advertisements to draw in, and a stand-in for the game reading the input.
class HouseCards : public ::testing::Test {
 protected:
  // In order: a load takes 0.5 seconds, fill is 100 (0 fails every load), an interstitial shows
  // its close button after 2 seconds and a rewarded card after 3. The waits in the tests are
  // chosen against these numbers.
  explicit HouseCards(ads::HouseAdSettings s = {0.5, 100, 2, 3}) {
    // The current mixer is shared by the whole process, so the one replaced here is kept for the
    // destructor to put back.
    previousMixer = eng::AudioMixer::setCurrent(mixer);
    // Not full volume, so a card that restores the old value can be told from one that just sets
    // 1.
    mixer->setMasterVolume(0.8f);
    world.input().setBackend(input);
    world.camera().setScreenSize(1080, 1920);
    world.registerScene(0, "host", [](eng::Scene& scene) {
      scene.createObject("EventSystem").addComponent<eng::ui::EventSystem>();
    });
    world.loadSceneAsync(0);
    // The load is asynchronous; this step lets it go through before the house ads are built on the
    // world.
    world.step();
    house = std::make_unique<ads::HouseAds>(
        world, s, std::vector<ads::HouseAdCreative>{{"Endless mode", "Fly on", ""}});
    house->initialize({});
  }
  ~HouseCards() override {
    // Released by hand so that it goes while the test's mixer is still current; left to member
    // destruction it would go after the old mixer is back.
    house.reset();
    eng::AudioMixer::setCurrent(previousMixer);
  }
  // Runs 60 frames a second, rounded to the nearest frame so that floating-point error does not
  // drop one: 3.05 seconds give 183 frames.
  void seconds(double s) {
    for (int i = 0; i < static_cast<int>(s * 60 + 0.5); ++i) world.step(1.0 / 60);
  }
  bool cardUp() const {
    eng::Object* o = world.find(ads::AD_CANVAS);
    return o != nullptr;
  }
  bool closeButtonShown() const { return world.find(ads::AD_CLOSE_BUTTON) != nullptr; }

  eng::World world;
  std::shared_ptr<eng::ScriptedInput> input = std::make_shared<eng::ScriptedInput>();
  std::shared_ptr<eng::AudioMixer> mixer = std::make_shared<eng::SimulatedMixer>();
  std::shared_ptr<eng::AudioMixer> previousMixer;
  std::unique_ptr<ads::HouseAds> house;
  Heard heard;
};

TEST_F(HouseCards, RewardedCardPaysOnlyWhenItsCountdownRanOut) {
  auto ad = house->createRewarded("unit");
  heard.listen(*ad);
  ad->loadAd(ads::AdRequest::empty());
  seconds(0.4);
  EXPECT_FALSE(ad->isLoaded()) << "a load takes half a second";
  // 24 frames and now 12 more make 0.6 seconds, just past the load time of 0.5.
  seconds(0.2);
  ASSERT_TRUE(ad->isLoaded());
  ad->show();
  world.step(1.0 / 60);
  ASSERT_TRUE(cardUp());
  EXPECT_EQ(world.timeScale(), 0) << "the game under a card is paused";
  EXPECT_EQ(mixer->masterVolume(), 0) << "and silent";
  EXPECT_TRUE(world.input().held());
  ASSERT_TRUE(house->onScreen());
  EXPECT_EQ(house->onScreen()->format, AdFormat::Rewarded);
  // The tolerance covers the one frame already counted down, about 0.017 seconds.
  EXPECT_NEAR(house->onScreen()->secondsLeft, 3, 0.05);
  EXPECT_FALSE(closeButtonShown()) << "no close button while it counts down";
  EXPECT_FALSE(eng::ui::click(world, ads::AD_CLOSE_BUTTON).ok);

  // The world's time scale is 0 here and the countdown still ends, so a card must count real frame
  // time and not game time. The extra 0.05 seconds leave three frames to spare.
  seconds(3.05);
  ASSERT_TRUE(closeButtonShown());
  ASSERT_TRUE(eng::ui::click(world, ads::AD_CLOSE_BUTTON).ok);
  // The click is taken up by the next step; only then are the card gone and time, sound and input
  // given back.
  world.step(1.0 / 60);
  EXPECT_FALSE(cardUp());
  EXPECT_EQ(world.timeScale(), 1);
  EXPECT_FLOAT_EQ(mixer->masterVolume(), 0.8f);
  EXPECT_FALSE(world.input().held());
  EXPECT_EQ(heard.events, (std::vector<std::string>{"loaded", "opening", "reward", "closed"}));
}

TEST_F(HouseCards, TheBackKeyClosesACardEarlyWithoutPayAndNeverReachesTheGame) {
  auto ad = house->createRewarded("unit");
  heard.listen(*ad);
  ad->loadAd(ads::AdRequest::empty());
  seconds(0.6);
  world.setTimeScale(0.5f);  // whatever the game had, it gets back
  ad->show();
  // One second of the three, so the countdown is unfinished and no reward may be paid.
  seconds(1);
  input->pressBack();
  bool gameSawBack = false;
  // Reads the key at a stage where game code runs, and keeps any sighting over both frames below,
  // so a press leaking through in the frame after the close is caught too. The hook refers to a
  // local, so the world must not step once the test body has ended.
  world.addFrameHook(eng::FrameStage::Animate,
                     [&] { gameSawBack = gameSawBack || world.input().backKeyDown(); });
  world.step(1.0 / 60);
  world.step(1.0 / 60);
  EXPECT_FALSE(gameSawBack);
  EXPECT_FALSE(cardUp());
  EXPECT_FLOAT_EQ(static_cast<float>(world.timeScale()), 0.5f);
  EXPECT_EQ(heard.events, (std::vector<std::string>{"loaded", "opening", "closed"}));
}

TEST_F(HouseCards, TouchesGoToTheCardAndTheGameGetsThemBackOnceTheFingerLifts) {
  auto ad = house->createInterstitial("unit");
  int closed = 0;
  ad->onAdClosed = [&] { ++closed; };
  ad->loadAd(ads::AdRequest::empty());
  seconds(0.6);
  ad->show();
  // Just past the 2 seconds after which an interstitial can be closed.
  seconds(2.1);
  ASSERT_TRUE(closeButtonShown());
  // A finger on the close button, as the desktop's mouse would press it.
  auto* rt = world.find(ads::AD_CLOSE_BUTTON)->getComponent<eng::ui::RectTransform>();
  // screenCenter() depends on the layout, so it is brought up to date before the finger is placed.
  eng::ui::layout(world);
  input->touchBegin(rt->screenCenter());
  world.step(1.0 / 60);
  EXPECT_EQ(world.input().touchCount(), 0) << "the game reads no touch while a card is up";
  input->touchEnd();
  world.step(1.0 / 60);
  // The checks wait for two frames after the lift, so closing the card and releasing the input
  // need not fall in the same one.
  world.step(1.0 / 60);
  EXPECT_EQ(closed, 1);
  EXPECT_FALSE(cardUp());
  EXPECT_FALSE(world.input().held());
}

TEST_F(HouseCards, AnInterstitialThatCannotGoOnScreenClosesAtOnceSoTheGameGoesOn) {
  auto first = house->createRewarded("unit");
  heard.listen(*first);
  auto second = house->createInterstitial("unit");
  int closed = 0;
  second->onAdClosed = [&] { ++closed; };
  first->loadAd(ads::AdRequest::empty());
  second->loadAd(ads::AdRequest::empty());
  seconds(0.6);
  first->show();
  second->show();  // one card at a time
  world.step(1.0 / 60);
  // The refused interstitial reports closed although it never opened, while the rewarded card
  // stays up. A game that resumes in onAdClosed would otherwise wait forever.
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(house->onScreen()->format, AdFormat::Rewarded);
  // A destroyed interstitial says nothing, whatever was on its way.
  auto third = house->createInterstitial("unit");
  third->onAdClosed = [&] { ++closed; };
  third->loadAd(ads::AdRequest::empty());
  third->destroy();
  // Longer than the load of 0.5 seconds that destroy() interrupted. All the interstitials share
  // one counter, so it must stay at the 1 left by the second ad.
  seconds(0.6);
  EXPECT_FALSE(third->isLoaded());
  EXPECT_EQ(closed, 1);
}

class EmptyNetwork : public HouseCards {
 protected:
  // Fill 0 makes every load fail, after 0.2 seconds; the two countdowns are as in the base
  // fixture.
  EmptyNetwork() : HouseCards({0.2, 0, 2, 3}) {}
};

TEST_F(EmptyNetwork, NoFillFailsEveryRewardedLoadAndLeavesInterstitialsUnloaded) {
  auto ad = house->createRewarded("unit");
  heard.listen(*ad);
  auto full = house->createInterstitial("unit");
  ad->loadAd(ads::AdRequest::empty());
  full->loadAd(ads::AdRequest::empty());
  seconds(0.5);
  EXPECT_FALSE(full->isLoaded());
  // Only the rewarded ad is listened to, so the single event is its own.
  ASSERT_EQ(heard.events.size(), 1u);
  EXPECT_EQ(heard.events[0].rfind("failedToLoad:", 0), 0u);
  EXPECT_FALSE(house->onScreen());
}

TEST_F(HouseCards, TheBannerIsAStripAlongTheBottomWhileShown) {
  auto banner = house->createBannerView("unit", ads::AdSize::Banner, ads::AdPosition::Bottom);
  banner->loadAd(ads::AdRequest::empty());
  // Hidden while the load is still running, so finishing the load must not bring the banner up by
  // itself.
  banner->hide();
  seconds(0.6);
  EXPECT_FALSE(house->onScreen()) << "loaded but hidden";
  banner->show();
  world.step(1.0 / 60);
  ASSERT_TRUE(house->onScreen());
  EXPECT_EQ(house->onScreen()->format, AdFormat::Banner);
  auto* strip = world.find("HouseAdBanner")->getComponent<eng::ui::RectTransform>();
  eng::ui::layout(world);
  // Screen y grows upwards from 0 at the bottom edge; corner 0 is one of the strip's lower
  // corners, checked to within a pixel.
  EXPECT_NEAR(strip->screenCorners()[0].y, 0, 1) << "it sits on the bottom edge";
  banner->destroy();
  world.step(1.0 / 60);
  EXPECT_FALSE(house->onScreen());
  EXPECT_EQ(world.find(ads::AD_BANNER_CANVAS), nullptr);
}

}  // namespace
