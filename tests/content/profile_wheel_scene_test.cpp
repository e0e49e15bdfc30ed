// The wheel of fortune as the player meets it: the menu's profile button, the profile screen
// (scene 1) opening on its gifts tab, the free spin, the second one through a rewarded house
// advertisement, and the screen left while the wheel still turns.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "content/menu_fixture.h"
#include "content/profile_gifts_ui.h"
#include "game/ads/ads_platform.h"
#include "game/online/profile_manager.h"
#include "game/online/profile_wheel.h"
#include "platform/ads/fake_ads.h"

namespace {

using menutest::M;
constexpr std::int64_t T = 1'800'000'000;

class WheelInProfile : public menutest::MenuScene {
 protected:
  ~WheelInProfile() override {
    world.reset();
    fakeAds.reset();
  }
  void openProfile() {
    fakeAds = std::make_unique<ads::FakeAds>();
    fakeAds->attachTo(*world);
    AdsPlatform::sdk = fakeAds.get();
    // Installed after the menu started the game's own: started as the menu does.
    fakeAds->initialize([] {});
    ProfileWheel::clock = [this] { return deviceNow; };
    click("ProfileBtn");
    for (int i = 0; i < 30 && !(ProfileManager::instance && ProfileManager::instance->started());
         ++i)
      frames(1);
    ASSERT_TRUE(ProfileManager::instance);
    frames(1);
  }
  ProfileWheel& wheel() { return *ProfileManager::instance->wheel; }
  bool shown(const char* name) { return obj(name).activeInHierarchy(); }
  std::string storedText(const char* key) { return prefs->getString(key); }
  UserClass stored() { return *UserClass::fromJsonText(prefs->getString(PrefsX::playerPrefKey)); }

  std::int64_t deviceNow = T;
  std::unique_ptr<ads::FakeAds> fakeAds;
};

TEST_F(WheelInProfile, TheFreeSpinThenTheSecondForAnAdvertisementWatchedToTheEnd) {
  storeUser(30, 2);
  start();
  openProfile();
  EXPECT_TRUE(shown("giftsContent")) << "the gifts tab opens first";
  EXPECT_TRUE(shown("pointer"));
  EXPECT_EQ(obj("statusDesc").getComponent<eng::ui::Text>()->text, "Tap to spin");

  click("wheelBtn");
  ASSERT_TRUE(wheel().spinning);
  const int prize = content::wheelPrizes()[static_cast<std::size_t>(wheel().itemNumber)];
  EXPECT_EQ(stored().astroNum, 30 + prize);
  EXPECT_EQ(stored().spinnedWheelSeconds, T);
  EXPECT_FALSE(shown("menuProfileBtn"));
  click("wheelBtn");  // still turning: nothing
  seconds(9);
  EXPECT_FALSE(wheel().spinning);
  EXPECT_TRUE(shown("menuProfileBtn"));
  EXPECT_EQ(obj("astroNum").getComponent<eng::ui::Text>()->text, std::to_string(30 + prize));
  EXPECT_NEAR(std::remainder(wheel().wheelFortune->localEulerAngles().z -
                                 45.0f * static_cast<float>(wheel().itemNumber),
                             360.0f),
              0, 0.01f);
  ASSERT_TRUE(shown("spinAgain"));

  // The offer under the wheel asks for the advertisement; it pays only when watched to the end.
  click("spinAgain");
  frames(2);
  ASSERT_TRUE(fakeAds->onScreen());
  fakeAds->finishShowing(false);
  frames(2);
  EXPECT_FALSE(wheel().spinning);
  EXPECT_EQ(stored().wheelStatus, 1);
  click("spinAgain");
  frames(2);
  ASSERT_TRUE(fakeAds->onScreen());
  fakeAds->finishShowing(true);
  frames(1);
  EXPECT_TRUE(wheel().spinning);
  EXPECT_EQ(stored().wheelStatus, 2);
  EXPECT_GT(stored().astroNum, 30 + prize);
  seconds(9);
  EXPECT_FALSE(shown("spinAgain"));
  deviceNow = T + 2;
  seconds(2);
  EXPECT_EQ(obj("statusDesc").getComponent<eng::ui::Text>()->text, "Available in\n08:59:58");
}

TEST_F(WheelInProfile, LeavingTheScreenWhileTheWheelTurnsKeepsThePrizeAndForgetsTheWheel) {
  storeUser(0, 2);
  start();
  openProfile();
  click("wheelBtn");
  ASSERT_TRUE(wheel().spinning);
  const int credited = menu().userMain.astroNum;
  EXPECT_GT(credited, 0);
  seconds(1);
  ProfileManager::instance->loadMainMenu();
  seconds(2);
  EXPECT_EQ(world->sceneByBuildIndex(M::profileIndex), nullptr);
  EXPECT_EQ(ProfileAdLink::current.get(), nullptr) << "no advertisement ends on a gone wheel";
  EXPECT_EQ(stored().astroNum, credited);
  EXPECT_EQ(stored().wheelStatus, 1);
  // Back again: the free spin is used, the second one offered.
  deviceNow = T + 60;
  openProfile();
  EXPECT_FALSE(wheel().spinning);
  EXPECT_TRUE(shown("spinAgain"));
  EXPECT_FALSE(shown("pointer"));
}

}  // namespace
