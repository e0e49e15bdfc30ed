// Scene 1 as the menu opens it: every object the profile controller finds by name is there, the
// edition's objects follow the build, and the way back closes the scene.
#include <gtest/gtest.h>

#include "content/menu_fixture.h"
#include "game/core/unit_class.h"
#include "game/online/profile_manager.h"

namespace {

using menutest::M;
using P = ProfileManager;

// Both tests start the menu with a stored user, reach the screen through openProfile() and then
// work on the controller behind the static P::instance, which also tells whether the screen is
// open. The first repeats the whole start for each edition and inspects the controller's
// references; the second leaves the screen by two different routes and checks the scene, the
// menu's state and the static hook afterwards.
class ProfileScene : public menutest::MenuScene {
 protected:
  void openProfile() {
    click("ProfileBtn");
    // Waits up to 30 frames but stops as soon as the controller has started; the instance is
    // tested first because started() is called through it.
    for (int i = 0; i < 30 && !(P::instance && P::instance->started()); ++i) frames(1);
    ASSERT_TRUE(P::instance);
    frames(1);
  }
};

TEST_F(ProfileScene, EveryNamedObjectIsFoundAndTheEditionDecidesThePremiumOnes) {
  // The edition flag is static and outlives the test, so its value is kept here and put back after
  // the loop.
  const bool saved = UnitClass::isPremium;
  for (bool premium : {false, true}) {
    SCOPED_TRACE(premium ? "premium" : "standard");
    // Set before start(), so that everything start() and openProfile() build sees this edition.
    UnitClass::isPremium = premium;
    storeUser(10, 2);
    start();
    openProfile();
    P& p = *P::instance;
    // Each reference is reduced to a bool beside its name, so one loop checks them all and names a
    // miss. The wheel entry also covers its three parts, read only once the wheel itself is known
    // to be there.
    const std::pair<const char*, bool> found[] = {
        {"profileContent", p.profileContent.get()},
        {"leaderboardContent", p.leaderboardContent.get()},
        {"giftsContent", p.giftsContent.get()},
        {"menuProfileBtn", p.menuProfileBtn.get()},
        {"leaderboardBtn", p.leaderboardBtn.get()},
        {"giftsBtn", p.giftsBtn.get()},
        {"backBtn", p.backBtn.get()},
        {"profOptionsParent1", p.profOptionsParent1.get()},
        {"profOptionsParent2", p.profOptionsParent2.get()},
        {"logOutParent", p.logOutParent.get()},
        {"logInParent", p.logInParent.get()},
        {"newNicknameParent", p.newNicknameParent.get()},
        {"loginOptions", p.loginOptions.get()},
        {"profImg", p.profImg.get()},
        {"nicknameTxt", p.nicknameTxt.get()},
        {"descTxt", p.descTxt.get()},
        {"editBtn", p.editBtn.get()},
        {"editTxt", p.editTxt.get()},
        {"nickEditText", p.nickEditText.get()},
        {"descTxtNick", p.descTxtNick.get()},
        {"highScoreTxtNum", p.highScoreTxtNum.get()},
        {"lvlsCompletedTxtNum", p.lvlsCompletedTxtNum.get()},
        {"rocketsTxtNum", p.rocketsTxtNum.get()},
        {"astroTxtNum", p.astroTxtNum.get()},
        {"numAstroProfileTxt", p.numAstroProfileTxt.get()},
        {"statHolder", p.statHolder.get()},
        {"hideableElements", p.hideableElements.get()},
        {"nimbraPromoImg", p.nimbraPromoImg.get()},
        {"astroNum", p.astroNum.get() && p.astroNumTxt.get()},
        {"astroImg", p.astroImg.get()},
        {"spinAgain", p.spinAgain.get()},
        {"statusDesc", p.statusDesc.get()},
        {"getPremiumObject", p.getPremiumObject.get()},
        {"defProfSprite", p.defProfSprite != nullptr},
        {"profRowTemplate", p.profRowTemplate.get()},
        {"contentListUsers", p.contentListUsers.get()},
        {"giftsObject", p.giftsObject.get()},
        {"wheel", p.wheel.get() && p.wheel->wheelFortune && p.wheel->pointer && p.wheel->arrow},
    };
    for (const auto& [name, ok] : found) EXPECT_TRUE(ok) << name;
    EXPECT_EQ(p.menuRbs.size(), 4u);
    // Looked up in both editions: premium expects them switched on, standard switched off.
    for (const char* name :
         {"premiumAppImg", "premiumAppImg2a", "premiumAppImg2b", "premiumAppTxt"})
      EXPECT_EQ(obj(name).activeSelf(), premium) << name;
    // The screen starts on the gifts tab with no dialog.
    EXPECT_TRUE(p.giftsContent->activeInHierarchy());
    EXPECT_FALSE(p.profileContent->activeInHierarchy());
    EXPECT_FALSE(p.loginOptions->activeInHierarchy());
  }
  UnitClass::isPremium = saved;
}

TEST_F(ProfileScene, TheBackKeyAndTheFactoryShortcutLeaveTheScreen) {
  storeUser(10, 2);
  start();
  openProfile();
  // The starting point for the check after the back key, which must bring SHOWING_MAIN_MENU back.
  EXPECT_EQ(menu().whatIsShowing, M::SHOWING_NOTHING);
  input->pressBack();
  frames(10);
  EXPECT_FALSE(world->sceneByBuildIndex(M::profileIndex));
  EXPECT_EQ(menu().whatIsShowing, M::SHOWING_MAIN_MENU);
  // The second openProfile() depends on this: a started instance left over would end its wait at
  // once.
  EXPECT_FALSE(P::instance);

  openProfile();
  // Asserted, not just expected, so the test stops before calling an empty hook.
  ASSERT_TRUE(M::profileOpenFactory);
  EXPECT_TRUE(M::profileOpenFactory());
  frames(20);
  EXPECT_FALSE(world->sceneByBuildIndex(M::profileIndex));
  EXPECT_EQ(menu().whatIsShowing, M::SHOWING_ROCKET_FACTORY);
  EXPECT_FALSE(M::profileOpenFactory) << "nothing to leave any more";
}

}  // namespace
