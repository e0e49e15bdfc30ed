// The wheel of fortune of the gifts tab, played headless over the real main menu: a small screen
// holds the tab exactly as the gifts builder makes it, a wheel, the tab contents and a profile
// button, with the device clock and the advertisements scripted.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "content/kit/pieces.h"
#include "content/profile_gifts_ui.h"
#include "content/scenes.h"
#include "content_world.h"
#include "engine/audio_mixer.h"
#include "engine/input.h"
#include "engine/physics.h"
#include "engine/prefs.h"
#include "engine/random.h"
#include "engine/reachability.h"
#include "engine/render/renderer.h"
#include "engine/render/sprite_renderer.h"
#include "engine/ui/ui.h"
#include "engine/world.h"
#include "game/ads/ad_reward.h"
#include "game/ads/ads_platform.h"
#include "game/core/prefs_x.h"
#include "game/core/unit_class.h"
#include "game/core/user_class.h"
#include "game/menu/main_menu_script.h"
#include "game/online/profile_wheel.h"
#include "platform/ads/fake_ads.h"

namespace {

using M = MainMenuScript;
using W = ProfileWheel;
constexpr int WHEEL_SCREEN = 97;
constexpr std::int64_t T = 1'800'000'000;  // a Unix time in 2027

// The profile screen's share of the wheel: it sets the wheel up, opens the tab, checks the state.
class WheelScreen final : public eng::Behaviour {
  NIMBRA_COMPONENT(WheelScreen)
 public:
  ProfileWheelParts parts;
  eng::Ref<ProfileWheel> wheel;
  void start() override {
    wheel->setUp(parts);
    wheel->openGifts();
    wheel->checkWheelStatus();
  }
};

void buildWheelScreen(eng::Scene& scene, const std::vector<std::int32_t>& prizes) {
  using content::kit::uiNode;
  eng::Object& canvas = content::kit::rootCanvas(scene, "ProfileCanvas", 40, true);
  auto tab = [&](const char* name) -> eng::Object& {
    eng::Object& o = uiNode(scene, &canvas, name, {0.5f, 0.5f}, {0, 0}, {0, 0});
    o.getComponent<eng::ui::RectTransform>()->stretch();
    return o;
  };
  eng::Object& profile = tab("profileContent");
  eng::Object& leaderboard = tab("leaderboardContent");
  eng::Object& gifts = tab("giftsContent");
  eng::Object& profileBtn =
      uiNode(scene, &canvas, "menuProfileBtn", {0.5f, 1}, {-300, -120}, {200, 120});
  eng::Object& giftsObject = scene.createObject("giftsObject");

  eng::Object& host = scene.createObject("ProfileHost");
  auto& wheel = host.addComponent<ProfileWheel>();
  auto& screen = host.addComponent<WheelScreen>();
  screen.wheel = &wheel;
  eng::Ref<ProfileWheel> ref(&wheel);
  screen.parts = content::buildGiftsTab(scene, gifts, giftsObject,
                                        {[ref] {
                                           if (ref) ref->spinIt();
                                         },
                                         {}},
                                        prizes);
  for (eng::Object* o : {&profile, &leaderboard, &profileBtn}) screen.parts.take(o->name, *o);
}

class Wheel : public contenttest::ContentWorld {
 protected:
  ~Wheel() override {
    world.reset();
    fakeAds.reset();
    UnitClass::isPremium = savedPremium;
    eng::unseedAll();
  }

  void storeUser(int astroNum, int wheelStatus = 0, std::int64_t spinned = 0) {
    UserClass u;
    u.askToLogin = 1;
    u.astroNum = astroNum;
    u.wheelStatus = wheelStatus;
    u.spinnedWheelSeconds = spinned;
    prefs->setString(PrefsX::playerPrefKey, u.toUserString());
  }

  // The menu, then the wheel's screen over it.
  void start(std::vector<std::int32_t> prizes = content::wheelPrizes(), std::uint64_t seed = 7) {
    world.reset();
    eng::seedAll(seed);
    newWorld();
    scriptAds();
    W::clock = [this] { return deviceNow; };
    content::registerScenes(*world);
    world->registerScene(WHEEL_SCREEN, "WheelScreen",
                         [prizes](eng::Scene& s) { buildWheelScreen(s, prizes); });
    openFirstScene();
    if (HasFatalFailure()) return;
    world->loadSceneAsync(WHEEL_SCREEN);
    frames(3);
    ASSERT_NE(findWheel(), nullptr);
  }

  W* findWheel() {
    eng::Object* host = world->findIncludingHidden("ProfileHost");
    return host ? host->getComponent<W>() : nullptr;
  }
  W& wheel() { return *findWheel(); }
  UserClass& user() { return M::instance->userMain; }
  UserClass stored() { return *UserClass::fromJsonText(prefs->getString(PrefsX::playerPrefKey)); }
  bool shown(const char* name) {
    eng::Object* o = world->findIncludingHidden(name);
    EXPECT_NE(o, nullptr) << name;
    return o && o->activeInHierarchy();
  }
  std::string textOf(const char* name) {
    eng::Object* o = world->findIncludingHidden(name);
    return o && o->getComponent<eng::ui::Text>() ? o->getComponent<eng::ui::Text>()->text : "?";
  }
  void tapWheel() {
    auto r = eng::ui::click(*world, "wheelBtn");
    ASSERT_TRUE(r.ok) << r.error;
  }
  float wheelAngle() { return wheel().wheelFortune->localEulerAngles().z; }
  float arrowSwing() { return std::remainder(wheel().arrow->transform().eulerAngles().z, 360.0f); }
  // Lets a spin run out: 6 s of turning, the count-up (1.5 s, or a frame an astronaut) and the
  // half second after.
  void spinOut() {
    seconds(9);
    ASSERT_FALSE(wheel().spinning);
  }
  // The free spin (the period starts now).
  void freeSpin() {
    ASSERT_TRUE(wheel().freeSpinAvailable());
    tapWheel();
    ASSERT_TRUE(wheel().spinning);
    spinOut();
  }
  // Tapped again after the free spin, the advertisement on screen once it has loaded.
  void askForTheSecondSpin() {
    tapWheel();
    frames(2);
    ASSERT_FALSE(shown("LoadingDialog")) << "closed once the advertisement has loaded";
    ASSERT_TRUE(fakeAds->onScreen());
    ASSERT_EQ(fakeAds->onScreen()->format, ads::AdFormat::Rewarded);
  }

  std::int64_t deviceNow = T;
  bool savedPremium = UnitClass::isPremium;
};

TEST_F(Wheel, SetUpSplitsTheWheelFitsItHangsTheArrowAndShowsTheHint) {
  struct Case {
    std::vector<std::int32_t> prizes;
    float anglePerItem;
  };
  // Integer degrees: seven prizes make 51, not 51.43.
  for (const Case& c : {Case{content::wheelPrizes(), 45}, Case{{1, 2, 3, 4, 5, 6, 7}, 51}}) {
    SCOPED_TRACE(c.prizes.size());
    for (std::uint64_t seed : {1, 2, 3}) {
      // The wheel's own picture only has eight sectors: a list of seven is set up by hand.
      storeUser(0);
      start(content::wheelPrizes(), seed);
      ProfileWheelParts parts = wheel().parts;
      parts.prize = c.prizes;
      wheel().setUp(parts);
      EXPECT_FLOAT_EQ(wheel().anglePerItem, c.anglePerItem);
      const float a = wheelAngle();
      const float k = a / c.anglePerItem;
      EXPECT_NEAR(k, std::round(k), 1e-3) << "starts on a sector: " << a;
    }
  }
  // Three quarters of the portrait screen's width; the arrow hangs from its pin above the hub.
  const auto& cam = world->camera();
  const eng::Transform* holder = wheel().wheelFortune->parent();
  const float e = holder->localScale().x;
  auto* picture = wheel().wheelFortune->object().getComponent<eng::SpriteRenderer>();
  const float width = picture->sprite->size().x * wheel().wheelFortune->lossyScale().x;
  EXPECT_NEAR(width, 0.75f * 2 * cam.halfWidth(), 0.01f);
  auto* hinge = wheel().arrow->getComponent<eng::HingeJoint2D>();
  // Held by the world: the anchor is the point e + e / 2.5 above the hub.
  const eng::Vec3 hub = holder->position();
  EXPECT_NEAR(hinge->connectedAnchor().x, hub.x, 1e-4);
  EXPECT_NEAR(hinge->connectedAnchor().y, hub.y + e + e / 2.5f, 1e-4);
  seconds(1);
  const eng::Vec3 pin = wheel().arrow->transform().position();
  EXPECT_NEAR(pin.x, hub.x, 0.02f);
  EXPECT_NEAR(pin.y, hub.y + e + e / 2.5f, 0.02f) << "hangs there";
  const auto arrow = wheel().arrow->getComponent<eng::SpriteRenderer>()->bounds();
  // The sectors end at 440 of the picture's 512 pixels.
  EXPECT_LT(arrow.min.y - hub.y, 0.86f * width / 2) << "the tip reaches into the sectors";
  EXPECT_GT(arrow.min.y - hub.y, 0.6f * width / 2);
  // The tap hint on the hub, small beside the wheel, breathing.
  float smallest = 1e9f, largest = 0;
  for (int i = 0; i < 60; ++i) {
    frames(1);
    const auto hint = wheel().pointer->getComponent<eng::SpriteRenderer>()->bounds();
    smallest = std::min(smallest, hint.size().x);
    largest = std::max(largest, hint.size().x);
    EXPECT_LT(eng::Vec2::distance(hint.center().xy(), hub.xy()), 0.15f * width);
  }
  EXPECT_LT(largest, 0.3f * width);
  EXPECT_LT(smallest, 0.95f * largest);
  // All of it on screen, above the profile screen's tab bar (its top 735 px under the centre).
  EXPECT_LT(arrow.max.y, cam.halfHeight());
  EXPECT_GT(hub.y - width / 2, -735.0f / 192);
}

TEST_F(Wheel, AFreeSpinCreditsAndSavesAtOnceAndTheWheelStopsOnTheWonSector) {
  bool sawSectorThree = false;
  for (std::uint64_t seed = 1; seed <= 40 && !sawSectorThree; ++seed) {
    SCOPED_TRACE(seed);
    storeUser(40);
    start(content::wheelPrizes(), seed);
    EXPECT_TRUE(shown("pointer"));
    EXPECT_EQ(textOf("statusDesc"), "Tap to spin");
    EXPECT_TRUE(shown("statusDesc"));
    EXPECT_FALSE(shown("spinAgain"));
    const float a0 = wheelAngle();

    tapWheel();
    const int item = wheel().itemNumber;
    const int prize = content::wheelPrizes()[static_cast<std::size_t>(item)];
    // Credited and saved before the first frame of turning.
    EXPECT_EQ(user().astroNum, 40 + prize);
    EXPECT_EQ(stored().astroNum, 40 + prize);
    EXPECT_EQ(stored().wheelStatus, 1);
    EXPECT_EQ(stored().spinnedWheelSeconds, T);
    EXPECT_EQ(textOf("astroNum"), "40") << "the counter starts from the old number";
    EXPECT_TRUE(shown("astroNum"));
    EXPECT_TRUE(shown("astroImg"));
    EXPECT_FALSE(shown("menuProfileBtn"));
    EXPECT_FALSE(shown("pointer"));
    EXPECT_FALSE(shown("statusDesc"));

    // Six seconds of turning, ending two full turns past the sector's angle.
    float turned = 0;
    float last = a0;
    int frame = 0;
    int lastMove = 0;
    float maxSwing = 0;
    for (; frame < 7 * 60; ++frame) {
      frames(1);
      float d = wheelAngle() - last;
      if (d < -180) d += 360;
      if (d > 180) d -= 360;
      if (std::fabs(d) > 1e-4f) lastMove = frame + 1;
      turned += d;
      last = wheelAngle();
      maxSwing = std::max(maxSwing, std::fabs(arrowSwing()));
    }
    EXPECT_NEAR(lastMove / 60.0, 6.0, 0.05) << "the spin lasts 6 s";
    EXPECT_NEAR(turned, 45.0f * static_cast<float>(item) + 720 - a0, 0.1f);
    EXPECT_NEAR(std::fmod(wheelAngle() + 360, 360), std::fmod(45.0f * item, 360.0f), 0.01f);
    if (item == 3) {
      sawSectorThree = true;
      EXPECT_NEAR(wheelAngle(), 135, 0.01f) << "135 + 720";
    }
    // The pegs knock the arrow aside as they pass; it swings back when the wheel rests.
    EXPECT_GT(maxSwing, 8);
    EXPECT_LT(maxSwing, 40);
    spinOut();
    EXPECT_LT(std::fabs(arrowSwing()), 1);
    EXPECT_EQ(textOf("astroNum"), std::to_string(40 + prize));
    EXPECT_TRUE(shown("menuProfileBtn"));
    EXPECT_FALSE(shown("astroNum"));
    EXPECT_FALSE(shown("astroImg"));
    // The free spin is used: the offer of a second one and its countdown.
    EXPECT_TRUE(shown("spinAgain"));
    EXPECT_FALSE(shown("pointer"));
    EXPECT_EQ(textOf("statusDesc"), "Free spin available in\n12:00:00");
  }
  EXPECT_TRUE(sawSectorThree);
}

TEST_F(Wheel, TheShowerAndTheCountUpFollowThePrize) {
  struct Case {
    std::int32_t prize;
    float rate;
  };
  for (const Case& c : {Case{99, 50}, Case{10, 9}, Case{1, 0}}) {
    SCOPED_TRACE(c.prize);
    storeUser(100);
    start(std::vector<std::int32_t>(8, c.prize));
    auto& shower = *wheel().parts.particleSystemAstro;
    tapWheel();
    seconds(5.9);
    EXPECT_FALSE(shower.isPlaying());
    // Counted one astronaut a frame at most, every number shown, over 1.5 s at least.
    std::vector<std::string> seen{textOf("astroNum")};
    int stopped = -1;
    int counted = -1;
    for (int frame = 0; wheel().spinning && frame < 5 * 60; ++frame) {
      frames(1);
      const std::string now = textOf("astroNum");
      EXPECT_LE(seen.size(), static_cast<std::size_t>(frame + 2)) << "one a frame at most";
      if (now != seen.back()) seen.push_back(now);
      if (stopped < 0 && shower.isPlaying()) stopped = frame;
      if (counted < 0 && now == UnitClass::formatNumber(100 + c.prize)) counted = frame;
      if (shower.isPlaying()) {
        EXPECT_FLOAT_EQ(shower.rateOverTime, c.rate);
      }
    }
    EXPECT_FALSE(wheel().spinning);
    ASSERT_EQ(seen.size(), static_cast<std::size_t>(c.prize + 1));
    for (int i = 0; i <= c.prize; ++i)
      EXPECT_EQ(seen[static_cast<std::size_t>(i)], UnitClass::formatNumber(100 + i));
    EXPECT_GE(counted - stopped, 89) << "the count-up takes 1.5 s at least";
    EXPECT_FLOAT_EQ(shower.rateOverTime, c.rate);
  }
}

TEST_F(Wheel, ATapWhileTheWheelTurnsDoesNothing) {
  storeUser(0);
  start();
  tapWheel();
  const int astro = user().astroNum;
  const int item = wheel().itemNumber;
  seconds(2);
  const float angle = wheelAngle();
  tapWheel();
  tapWheel();
  frames(1);
  EXPECT_EQ(user().astroNum, astro);
  EXPECT_EQ(stored().astroNum, astro);
  EXPECT_EQ(user().wheelStatus, 1);
  EXPECT_EQ(wheel().itemNumber, item);
  EXPECT_FALSE(shown("LoadingDialog"));
  EXPECT_FALSE(fakeAds->onScreen());
  EXPECT_NE(wheelAngle(), angle) << "still turning";
  // The screen refreshing the tab meanwhile (a dialog closed, a sign-in) leaves the spin's show.
  wheel().checkWheelStatus();
  seconds(1.5);
  EXPECT_FALSE(shown("statusDesc"));
  EXPECT_FALSE(shown("spinAgain"));
  EXPECT_TRUE(shown("astroNum"));
  spinOut();
  EXPECT_TRUE(shown("spinAgain"));
  EXPECT_NEAR(std::fmod(wheelAngle() + 360, 360), std::fmod(45.0f * item, 360.0f), 0.01f);
}

TEST_F(Wheel, TheSecondSpinComesFromARewardedAdvertisementWatchedToTheEnd) {
  storeUser(0);
  start();
  freeSpin();
  const int afterFree = user().astroNum;

  // Closed early: no spin, the tab as it was.
  askForTheSecondSpin();
  fakeAds->finishShowing(false);
  frames(2);
  EXPECT_FALSE(wheel().spinning);
  EXPECT_EQ(user().astroNum, afterFree);
  EXPECT_EQ(stored().wheelStatus, 1);
  EXPECT_TRUE(shown("spinAgain"));

  // Watched to the end: the second spin, the period's start unchanged.
  deviceNow = T + 60;
  askForTheSecondSpin();
  fakeAds->finishShowing(true);
  frames(1);
  EXPECT_TRUE(wheel().spinning);
  EXPECT_GT(user().astroNum, afterFree);
  EXPECT_EQ(stored().astroNum, user().astroNum);
  EXPECT_EQ(stored().wheelStatus, 2);
  EXPECT_EQ(stored().spinnedWheelSeconds, T);
  spinOut();
  seconds(2.1);
  EXPECT_FALSE(shown("spinAgain"));
  EXPECT_EQ(textOf("statusDesc"), "Available in\n08:59:00");
  EXPECT_TRUE(shown("statusDesc"));
  EXPECT_TRUE(shown("getPremiumObject")) << "the premium offer after two ticks";

  // Both spins used: a tap is the error click, no advertisement.
  const int astro = user().astroNum;
  tapWheel();
  frames(2);
  EXPECT_FALSE(fakeAds->onScreen());
  EXPECT_FALSE(wheel().spinning);
  EXPECT_EQ(user().astroNum, astro);
}

TEST_F(Wheel, NoAdvertisementToBeHadShowsTheErrorAndLeavesTheWheel) {
  storeUser(0);
  start();
  freeSpin();
  fakeAds->scriptLoad(ads::AdFormat::Rewarded, {false, "No fill."});
  tapWheel();
  frames(1);
  EXPECT_TRUE(shown("ErrorDialog"));
  EXPECT_EQ(M::instance->errorMsg->text, adReward::NO_ADS_TEXT);
  EXPECT_FALSE(shown("LoadingDialog"));
  EXPECT_EQ(user().wheelStatus, 1);
  EXPECT_TRUE(shown("spinAgain"));
}

TEST_F(Wheel, ThePremiumEditionSpinsTwiceWithoutOffersOrAdvertisements) {
  UnitClass::isPremium = true;
  storeUser(0);
  start();
  freeSpin();
  EXPECT_FALSE(shown("spinAgain"));
  EXPECT_TRUE(shown("pointer"));
  EXPECT_EQ(textOf("statusDesc"), "Tap to spin\nonce more");
  tapWheel();
  EXPECT_TRUE(wheel().spinning);
  EXPECT_FALSE(shown("LoadingDialog"));
  EXPECT_FALSE(fakeAds->onScreen());
  EXPECT_EQ(stored().wheelStatus, 2);
  spinOut();
  // The countdown shows at once, and never an offer.
  EXPECT_TRUE(shown("statusDesc"));
  for (int i = 0; i < 4; ++i) {
    seconds(1);
    EXPECT_FALSE(shown("getPremiumObject"));
    EXPECT_FALSE(shown("spinAgain"));
  }
}

TEST_F(Wheel, TheNextFreeSpinWaitsTwelveHoursOrNineAfterASecondSpin) {
  struct Case {
    int wheelStatus;
    std::int64_t wait;
    const char* label;
  };
  for (const Case& c :
       {Case{1, 43200, "Free spin available in\n"}, Case{2, 32400, "Available in\n"}}) {
    SCOPED_TRACE(c.wheelStatus);
    prefs->deleteKey(W::LAST_SEEN_KEY);  // another device, whose clock never went further
    deviceNow = T + c.wait - (3 * 3600 + 5 * 60 + 9);
    storeUser(0, c.wheelStatus, T);
    start();
    EXPECT_EQ(textOf("statusDesc"), std::string(c.label) + "03:05:09");
    EXPECT_FALSE(shown("pointer"));

    deviceNow = T + c.wait;
    EXPECT_FALSE(wheel().freeSpinAvailable());

    // The countdown ends a tick after the wait: the pointer shows, the status line goes.
    deviceNow = T + c.wait + 1;
    seconds(2.1);
    EXPECT_TRUE(shown("pointer"));
    EXPECT_FALSE(shown("statusDesc"));
    EXPECT_FALSE(shown("spinAgain"));
    tapWheel();
    EXPECT_TRUE(wheel().spinning);
    EXPECT_EQ(stored().wheelStatus, 1);
    EXPECT_EQ(stored().spinnedWheelSeconds, T + c.wait + 1);
  }
}

TEST_F(Wheel, TheCountdownTextIsWholeHoursMinutesAndSeconds) {
  struct Case {
    std::int64_t seconds;
    const char* text;
  };
  for (const Case& c :
       {Case{3 * 3600 + 5 * 60 + 9, "03:05:09"}, Case{43199, "11:59:59"}, Case{600, "00:10:00"},
        Case{0, "00:00:00"}, Case{-5, "00:00:00"}, Case{1, "00:00:01"}})
    EXPECT_EQ(W::countdownText(c.seconds), c.text) << c.seconds;
}

// The device clock, moved by the player: turned back, the wait left stays what it was when the
// clock was last seen; turned forward, at most the one free spin that was due by it.
TEST_F(Wheel, AClockTurnedBackGivesNoEarlySpinAndOneTurnedForwardOneSpinAtMost) {
  storeUser(0);
  start();
  freeSpin();  // at T
  deviceNow = T + 1000;
  frames(61);  // a countdown tick sees the clock
  ASSERT_EQ(textOf("statusDesc"), "Free spin available in\n11:43:20");

  // Back by two hours, while the countdown runs and between visits.
  deviceNow = T - 6200;
  seconds(1.1);
  EXPECT_EQ(textOf("statusDesc"), "Free spin available in\n11:43:20") << "the same wait left";
  EXPECT_FALSE(wheel().freeSpinAvailable());
  start();
  EXPECT_FALSE(wheel().freeSpinAvailable());
  EXPECT_EQ(textOf("statusDesc"), "Free spin available in\n11:43:20");
  deviceNow = T - 6200 + 42200;
  EXPECT_FALSE(wheel().freeSpinAvailable());
  deviceNow += 1;
  EXPECT_TRUE(wheel().freeSpinAvailable());

  // A spin taken with the clock a year back, then the clock put right: the one spin it was due
  // (the clock went forward), and none more after it.
  const std::int64_t year = 365LL * 86400;
  deviceNow = T - year;
  storeUser(0);
  start();
  freeSpin();
  deviceNow = T;
  start();
  EXPECT_TRUE(wheel().freeSpinAvailable());
  freeSpin();
  deviceNow = T + 43200;
  EXPECT_FALSE(wheel().freeSpinAvailable());

  // Forward a year for a spin, then back again: the full wait from then on.
  deviceNow = T + year;
  start();
  freeSpin();
  deviceNow = T + 50;
  start();
  EXPECT_FALSE(wheel().freeSpinAvailable());
  EXPECT_EQ(textOf("statusDesc"), "Free spin available in\n12:00:00");
  deviceNow = T + 50 + 43200;
  EXPECT_FALSE(wheel().freeSpinAvailable());
  deviceNow += 1;
  EXPECT_TRUE(wheel().freeSpinAvailable());
}

// Drawn offscreen over the menu's sky, halfway through a spin: the wheel with its prizes, the
// arrow above it and the counter under it.
TEST_F(Wheel, MidSpinTheWheelItsArrowAndTheCounterAreOnScreen) {
  storeUser(1234);
  start();
  std::string error;
  auto renderer = eng::Renderer::create(*world, {}, &error);
  if (!renderer) GTEST_SKIP() << "no renderer here: " << error;
  M::instance->changeShowable(false);  // as when the menu opens a screen over itself
  frames(2);
  const eng::Image before = renderer->readPixels();
  tapWheel();
  seconds(2.5);
  const eng::Image shot = renderer->readPixels();
  auto at = [&](const eng::Image& img, eng::Vec2 w) {
    const eng::Vec2 px = world->camera().worldToScreen(w);
    return img.pixel(static_cast<int>(px.x), img.height - 1 - static_cast<int>(px.y));
  };
  auto changed = [&](eng::Vec2 w) {
    const eng::Color a = at(before, w), b = at(shot, w);
    return std::fabs(a.r - b.r) + std::fabs(a.g - b.g) + std::fabs(a.b - b.b);
  };
  const float e = wheel().wheelFortune->parent()->localScale().x;
  const eng::Vec2 hub = wheel().wheelFortune->position().xy();
  // The wheel turns under the arrow: its sectors change colour, the arrow's head does not.
  EXPECT_GT(changed(hub + eng::Vec2{0.45f * e, 0.45f * e}) +
                changed(hub + eng::Vec2{-0.45f * e, 0.2f * e}),
            0.3f);
  EXPECT_LT(changed(hub + eng::Vec2{0, 1.4f * e}), 0.05f);
  EXPECT_GT(at(shot, hub + eng::Vec2{0, 1.4f * e}).r, 0.6f) << "the red arrow";
  // The counter under the wheel is lit: some of its pixels are bright gold.
  const float px = static_cast<float>(world->camera().screenHeight()) / 1920.0f;
  int gold = 0;
  for (int x = -40; x <= 40; ++x)
    for (int y = -10; y <= 10; ++y) {
      const eng::Vec2 p{(640 + x * 2.0f) * px, (615 + y * 2.0f) * px};
      const eng::Color c = at(shot, world->camera().screenToWorld(p));
      if (c.r > 0.8f && c.g > 0.6f && c.b < 0.5f) ++gold;
    }
  EXPECT_GT(gold, 20) << "the astronaut counter";
}

}  // namespace

namespace {

TEST(WheelPrizes, EverySectorHasAPositivePrizeAndABadListIsNamed) {
  EXPECT_TRUE(content::checkWheelPrizes(content::wheelPrizes()).empty());
  struct Case {
    std::vector<std::int32_t> prizes;
    const char* fault;
  };
  const Case cases[] = {
      {{10, 25, 5, 0, 15, 99, 20, 35}, "prize 3 is 0"},
      {{10, 25, 5, 50, 15, 99, 20, -4}, "prize 7 is -4"},
      {{10, 25, 5}, "the wheel has 8 sectors, the list 3 prizes"},
      {{}, "the list 0 prizes"},
  };
  for (const Case& c : cases) {
    const auto faults = content::checkWheelPrizes(c.prizes);
    ASSERT_EQ(faults.size(), 1u) << c.fault;
    EXPECT_NE(faults[0].find(c.fault), std::string::npos) << faults[0];
    eng::World world;
    eng::Scene scene(world, 0, "Bad");
    eng::Object& tab = scene.createObject("giftsContent");
    eng::Object& gifts = scene.createObject("giftsObject");
    EXPECT_THROW(content::buildGiftsTab(scene, tab, gifts, {}, c.prizes), std::runtime_error);
    EXPECT_THROW(content::requireWheelPrizes(c.prizes), std::runtime_error);
  }
}

}  // namespace
