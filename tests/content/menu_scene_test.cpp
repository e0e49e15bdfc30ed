// The main menu played headless with the real scene 0: start-up, settings and the sound board,
// scene loading, the rocket factory, the toasts and the new-rocket message, ducking.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "content/scenes.h"
#include "engine/audio_mixer.h"
#include "engine/prefs.h"
#include "engine/reachability.h"
#include "engine/ui/ui.h"
#include "engine/world.h"
#include "game/core/prefs_x.h"
#include "game/levels/bg_music.h"
#include "game/menu/main_menu_script.h"
#include "menu_fixture.h"

namespace {

using menutest::M;
using menutest::MenuScene;

// With no storeUser() before it, start() finds no player record and takes the first-start path.
// That path sets askToLogin to 1 in memory and in the stored record, and the second start below
// must leave it so.
TEST_F(MenuScene, FreshStoreStartsAtHalfVolumeAndTheFirstStartHappensOnce) {
  start();
  EXPECT_EQ(menu().whatIsShowing, M::SHOWING_MAIN_MENU);
  EXPECT_FLOAT_EQ(menu().musicVolume, 0.5f);
  EXPECT_FLOAT_EQ(menu().soundVolume, 0.5f);
  // The two ping-pong sources are expected at 0.4 while the sound volume is 0.5; the click source
  // gets the full 0.5.
  EXPECT_FLOAT_EQ(src(M::SOUND_TYPE_PP1).volume(), 0.4f);
  EXPECT_FLOAT_EQ(src(M::SOUND_TYPE_PP2).volume(), 0.4f);
  EXPECT_FLOAT_EQ(src(M::SOUND_TYPE_BTN_CLICK).volume(), 0.5f);
  EXPECT_FLOAT_EQ(src(M::SOUND_TYPE_BG_MUSIC).volume(), 0.5f);
  // Entry 5 is the music player's own source, playing the first tune on the very first start.
  ASSERT_TRUE(BgMusic::instance);
  // Compares addresses, not settings: the menu's table has to hold the very source BgMusic plays
  // through, so a volume set through the menu is the one heard.
  EXPECT_EQ(&src(M::SOUND_TYPE_BG_MUSIC), BgMusic::instance->bgMusic.get());
  EXPECT_TRUE(src(M::SOUND_TYPE_BG_MUSIC).isPlaying());
  EXPECT_EQ(src(M::SOUND_TYPE_BG_MUSIC).clip, BgMusic::instance->musicArray.at(0));

  EXPECT_EQ(menu().userMain.askToLogin, 1);
  // The 4 stored here is the build index that ends the loaded list below: 0 is the menu, 3 the
  // map, 4 the level.
  EXPECT_EQ(prefs->getInt("autoLoadLvl"), 4);
  EXPECT_NE(prefs->getString(PrefsX::playerPrefKey).find("\"askToLogin\":1"), std::string::npos);
  // The first start goes on to the level map, which opens the first level by itself.
  frames(3);
  EXPECT_TRUE(menu().allowLoadingScene);
  EXPECT_FALSE(obj("MenuCanvas").activeSelf());
  EXPECT_EQ(world->loadedBuildIndices(), (std::vector<int>{0, 3, 4}));

  // The key is removed so that finding it after the second start could only mean the first-start
  // path had run again.
  prefs->deleteKey("autoLoadLvl");
  start();
  frames(3);
  EXPECT_EQ(menu().userMain.askToLogin, 1) << "the first start runs once";
  EXPECT_FALSE(prefs->hasKey("autoLoadLvl"));
  EXPECT_TRUE(src(M::SOUND_TYPE_BG_MUSIC).isPlaying());
}

TEST_F(MenuScene, TheTunesKnowTheirLengthsButAreReadFromTheirFilesOnlyWhenASoundDevicePlaysThem) {
  start();
  ASSERT_TRUE(BgMusic::instance);
  ASSERT_EQ(BgMusic::instance->musicArray.size(), 3u);
  EXPECT_TRUE(src(M::SOUND_TYPE_BG_MUSIC).isPlaying()) << "the simulated mixer plays by length";
  for (const auto& tune : BgMusic::instance->musicArray) {
    ASSERT_NE(tune, nullptr);
    EXPECT_GT(tune->length(), 10.0) << tune->name();
    // Holds even for the tune that is playing, so neither length() nor starting playback may pull
    // in the file.
    EXPECT_FALSE(tune->bytesLoaded()) << tune->name();
  }
  // The first use reads the whole tune.
  const auto& first = BgMusic::instance->musicArray[0];
  // Has to come after the loop: bytes() triggers the read, and bytesLoaded() would then be true
  // for this tune.
  EXPECT_GT(first->bytes().size(), 100'000u);
  EXPECT_TRUE(first->bytesLoaded());
}

TEST_F(MenuScene, SlidersMuteAtOneHundredthAndClosingStoresBothVolumes) {
  storeUser(0);
  start();
  click("SettingsBtn");
  frames(20);
  EXPECT_EQ(menu().whatIsShowing, M::SHOWING_SETTINGS);
  EXPECT_TRUE(obj("SettingsPanel").activeInHierarchy());
  EXPECT_FALSE(obj("MainMenu").activeInHierarchy());

  struct Case {
    float value;
    float stored;
    const char* handle;
  };
  // 0.01 sits right on the mute limit and is kept as 0. Going from it to 0.15 also shows that
  // leaving mute resumes the music, since isPaused() must turn false again.
  for (const Case& c : {Case{0.01f, 0, "volume_off"}, Case{0.15f, 0.15f, "volume_low"},
                        Case{0.9f, 0.9f, "volume_high"}}) {
    menu().slider->setValue(c.value);
    menu().slider2->setValue(c.value);
    EXPECT_FLOAT_EQ(menu().musicVolume, c.stored) << c.value;
    EXPECT_FLOAT_EQ(menu().soundVolume, c.stored) << c.value;
    EXPECT_NE(menu().handleRectImg->sprite.find(c.handle), std::string::npos) << c.value;
    EXPECT_NE(menu().handleRectImg2->sprite.find(c.handle), std::string::npos) << c.value;
    EXPECT_EQ(src(M::SOUND_TYPE_BG_MUSIC).isPaused(), c.stored == 0) << c.value;
    EXPECT_FLOAT_EQ(src(M::SOUND_TYPE_BG_MUSIC).volume(), c.stored) << c.value;
  }

  // Muted effects: nothing sounds, clicks included, and a stop request is ignored.
  menu().slider2->setValue(0.005f);
  // 0.005 is under the mute limit, so the sound volume is 0. The voice count is taken before the
  // two requests, and an unchanged count afterwards means neither of them started a voice.
  std::size_t voices = mixer->voices().size();
  menu().playSoundOnce(M::SOUND_ICE);
  menu().startStopBtnClickedSound(M::SOUND_TYPE_BTN_CLICK);
  EXPECT_EQ(mixer->voices().size(), voices);

  // The back key closes the panel and stores what the sliders say.
  menu().slider->setValue(0.3f);
  input->pressBack();
  frames(2);
  EXPECT_EQ(menu().whatIsShowing, M::SHOWING_MAIN_MENU);
  EXPECT_FLOAT_EQ(static_cast<float>(prefs->getFloat("musicVolume")), 0.3f);
  // The effects slider was left at 0.005, yet 0 is stored: what is saved is the volume after the
  // mute rule, not the raw slider position.
  EXPECT_FLOAT_EQ(static_cast<float>(prefs->getFloat("soundVolume")), 0.0f);
  EXPECT_FLOAT_EQ(src(M::SOUND_7SEC_SHIELD).volume(), 0.0f);

  // A new world on the same store, so these values can only come from what closing the panel
  // saved.
  start();
  EXPECT_FLOAT_EQ(menu().musicVolume, 0.3f);
  EXPECT_FLOAT_EQ(menu().slider->value(), 0.3f);
  EXPECT_FLOAT_EQ(menu().soundVolume, 0.0f);
}

TEST_F(MenuScene, BackKeyActsPerPanel) {
  storeUser(0);
  start();
  input->pressBack();
  frames(2);
  EXPECT_EQ(menu().whatIsShowing, M::SHOWING_MAIN_MENU) << "no effect on the main menu";
  EXPECT_TRUE(obj("MainMenu").activeInHierarchy());

  menu().openRocketFactory(true);
  frames(20);
  EXPECT_TRUE(obj("RocketFactoryPanel").activeInHierarchy());
  input->pressBack();
  frames(20);
  EXPECT_EQ(menu().whatIsShowing, M::SHOWING_MAIN_MENU);
  EXPECT_FALSE(obj("RocketFactoryPanel").activeInHierarchy());
  EXPECT_TRUE(obj("MainMenu").activeInHierarchy());

  // While a scene is on top the menu leaves the back key to it.
  menu().changeShowable(false);
  input->pressBack();
  frames(2);
  EXPECT_EQ(menu().whatIsShowing, M::SHOWING_NOTHING);
}

TEST_F(MenuScene, FactoryShowsAffordableRocketsAndTellsWhatIsMissing) {
  // 59 lies between two prices: rocket 2 costs 40 and can be bought, rocket 3 costs 60 and is one
  // astronaut short.
  storeUser(59);
  start();
  click("FactoryBtn");
  // Gives the panel change time to finish before the panel is examined or tapped.
  frames(20);
  ASSERT_EQ(menu().whatIsShowing, M::SHOWING_ROCKET_FACTORY);
  ASSERT_EQ(menu().rocketsImages.size(), 20u);
  EXPECT_EQ(obj("FactoryAstroCount").getComponent<eng::ui::Text>()->text, "59");
  auto& images = menu().rocketsImages;
  EXPECT_EQ(spriteOf(*images[0]), spriteName(menu().spritesPlayer[0]));
  EXPECT_EQ(images[2]->color, (eng::Color{0, 1, 0, 1})) << "40 is affordable";
  EXPECT_EQ(images[3]->color, eng::Color::white()) << "60 is not";
  // Rockets further up the list show a locked picture instead of their own, and there are two such
  // pictures: index 7 uses the first, index 8 the second.
  EXPECT_EQ(spriteOf(*images[7]), spriteName(menu().spriteRocketLocked[0]));
  EXPECT_EQ(spriteOf(*images[8]), spriteName(menu().spriteRocketLocked[1]));

  click("Rocket3");
  frames(2);
  auto& toastText = *obj("ToastText").getComponent<eng::ui::Text>();
  EXPECT_EQ(toastText.text, "You need " + std::to_string(60) + " astronauts to fly this rocket");
  EXPECT_EQ(toastText.fontSize, 80);
  EXPECT_TRUE(obj("msgImg").activeInHierarchy());
  EXPECT_TRUE(obj("ToastEarnPart").activeSelf());
  EXPECT_FALSE(obj("ToastBuyPart").activeSelf());
  // Remembers which rocket the toast is about while it is open; it goes back to -1 when the toast
  // hides.
  EXPECT_EQ(menu().clickedLockedRocketPos, 3);
  EXPECT_EQ(menu().userMain.astroNum, 59) << "informing costs nothing";

  // The toast hides by itself 4.5 s after it opened.
  seconds(4.4);
  EXPECT_TRUE(obj("msgImg").activeSelf());
  seconds(0.2);
  EXPECT_FALSE(obj("msgImg").activeSelf());
  EXPECT_EQ(menu().clickedLockedRocketPos, -1);
}

TEST_F(MenuScene, BuyingRocketTwoWithFiftyNineLeavesNineteenAndChoosesIt) {
  storeUser(59);
  start();
  click("FactoryBtn");
  frames(20);
  click("Rocket2");
  frames(15);
  EXPECT_EQ(obj("ToastText").getComponent<eng::ui::Text>()->text,
            "Rocket is ready!\nUse 40 astronauts?");
  EXPECT_TRUE(obj("ToastBuyPart").activeSelf());
  // The toast's confirm button. Only this tap pays: 59 - 40 leaves 19, and the menu returns to the
  // main panel with the new rocket chosen.
  click("playImg");
  frames(20);
  EXPECT_EQ(menu().userMain.astroNum, 19);
  EXPECT_TRUE(menu().userMain.isAllowedRocket(2));
  EXPECT_EQ(menu().userMain.chosenRocket, 2);
  EXPECT_EQ(menu().whatIsShowing, M::SHOWING_MAIN_MENU);
  EXPECT_EQ(spriteOf(*menu().rocketImage), spriteName(menu().spritesPlayer[2]));
  // Parsed back from the store, so the purchase must be saved at once and not only changed in
  // userMain.
  auto stored = UserClass::fromJsonText(prefs->getString(PrefsX::playerPrefKey));
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->astroNum, 19);
  // One flag per rocket, joined by underscores: the starting "1_0" owns rocket 0 only, and buying
  // rocket 2 adds a third flag.
  EXPECT_EQ(stored->rockets, "1_0_1");
  EXPECT_EQ(stored->chosenRocket, 2);
  bool chosenSound = false;
  // The sound is looked for among the mixer's voices by part of its clip name, so other sounds
  // playing at the same time do not matter.
  for (auto& v : mixer->voices()) chosenSound |= v.clip.find("rocket_chosen") != std::string::npos;
  EXPECT_TRUE(chosenSound);
}

TEST_F(MenuScene, NewRocketMessageWhenTheAstronautsReachTheNextLockedRocket) {
  storeUser(30);
  start();
  eng::Object& card = obj("NewRocketCard");
  struct Case {
    int before, after;
    bool shows;
  };
  // Counts are compared in steps of 20. 30 to 45 goes from step 1 to 2, and rocket 2 is locked, so
  // the card shows. 45 to 55 stays in step 2. 380 to 400 reaches step 20, but the 20 rockets end
  // at index 19.
  for (const Case& c : {Case{30, 45, true}, Case{45, 55, false}, Case{380, 400, false}}) {
    menu().userMain.astroNum = c.before;
    // Must run between the two assignments: it records the step of the old count, which the next
    // call compares with the new one.
    menu().setAstroNumBefore();
    menu().userMain.astroNum = c.after;
    menu().tryToShowActivateNewRocketMsg();
    EXPECT_EQ(card.activeInHierarchy(), c.shows) << c.after;
    // The call moves the record to the new step whether or not the card showed, so the same step
    // is not announced twice.
    EXPECT_EQ(menu().astroNumBefore, c.after / 20) << c.after;
    if (c.shows) {
      EXPECT_EQ(spriteOf(*menu().rocketNew), spriteName(menu().spritesPlayer[2]));
      // Real time: a paused game does not hold the message.
      eng::Time::setTimeScale(0);
      // 3.9 s and then 0.2 s bracket a display time of about 4 s. The time scale is put back to 1
      // afterwards because it is shared and would freeze the next case.
      seconds(3.9);
      EXPECT_TRUE(card.activeInHierarchy());
      seconds(0.2);
      EXPECT_FALSE(card.activeInHierarchy());
      eng::Time::setTimeScale(1);
    }
  }
}

TEST_F(MenuScene, TwoQuickTapsLoadOneSceneAndTheMenuHidesWhenItArrives) {
  storeUser(0);
  start({M::infIndex});
  // Left over from an earlier custom run. The plain endless button has to clear it, or the run
  // would spell CAT.
  prefs->setString("customWord", "CAT");
  click("EndlessBtn");
  click("EndlessBtn");
  // The first tap closes this gate, which is why the second tap adds no second scene; it opens
  // again once the load is over.
  EXPECT_FALSE(menu().allowLoadingScene);
  frames(1);
  EXPECT_NE(menu().infBtn->transform().localRotation().y, 0.0f) << "spins while loading";
  frames(5);
  EXPECT_EQ(world->loadedBuildIndices(), (std::vector<int>{0, M::infIndex}));
  EXPECT_EQ(menu().whatIsShowing, M::SHOWING_NOTHING);
  EXPECT_FALSE(obj("MenuCanvas").activeSelf());
  EXPECT_TRUE(menu().allowLoadingScene);
  // The defaults are the opposite of what is expected, true and "?", so a missing key fails the
  // check and only values really written pass.
  EXPECT_FALSE(PrefsX::GetBool("custom", true));
  EXPECT_EQ(prefs->getString("customWord", "?"), "");

  // Back from the run: the menu comes back with its buttons straight.
  menu().loadMainMenu(M::infIndex, false);
  frames(3);
  EXPECT_EQ(world->loadedBuildIndices(), std::vector<int>{0});
  EXPECT_EQ(menu().whatIsShowing, M::SHOWING_MAIN_MENU);
  EXPECT_EQ(menu().infBtn->transform().localRotation().y, 0.0f);
}

TEST_F(MenuScene, ReturningFromALevelUnloadsLevelAndMapThenOpensTheFactory) {
  storeUser(0);
  start({M::allLvlsIndex, 5});
  // Loaded straight through the world, past the menu's own loading, so the menu has to be hidden
  // by hand below.
  world->loadSceneAsync(M::allLvlsIndex);
  world->loadSceneAsync(5);
  menu().changeShowable(false);
  frames(2);
  ASSERT_EQ(world->sceneCount(), 3);
  // Only the level's index is passed; the map under it must go as well. The second argument picks
  // the panel to return to: true opens the factory, false the main menu.
  menu().loadMainMenu(5, true);
  EXPECT_FALSE(menu().allowLoadingScene);
  menu().loadMainMenu(5, true);  // ignored while the first runs
  frames(3);
  EXPECT_EQ(world->loadedBuildIndices(), std::vector<int>{0});
  EXPECT_EQ(menu().whatIsShowing, M::SHOWING_ROCKET_FACTORY);
  EXPECT_TRUE(menu().allowLoadingScene);
}

TEST_F(MenuScene, MissingSceneLeavesTheMenuAsItWas) {
  storeUser(0);
  start();
  // A build without the profile scene.
  world->unregisterScene(M::profileIndex);
  for (int x : {1}) {
    menu().loadCustomScene(x);
    frames(3);
    // A failed load has to reopen the gate, or no button could load a scene again. The canvas
    // stays visible because the menu hides only when a scene has arrived.
    EXPECT_TRUE(menu().allowLoadingScene) << x;
    EXPECT_EQ(menu().whatIsShowing, M::SHOWING_MAIN_MENU) << x;
    EXPECT_TRUE(obj("MenuCanvas").activeSelf()) << x;
  }
}

TEST_F(MenuScene, LongSoundsDuckTheMusicAndBringItBack) {
  storeUser(0);
  start();
  auto& music = src(M::SOUND_TYPE_BG_MUSIC);
  ASSERT_FLOAT_EQ(music.volume(), 0.5f);
  menu().startStopLongSounds(M::SOUND_7SEC_SHIELD, M::ACTION_SOUND_PLAY, true);
  frames(10);
  // The music drops about 0.01 a frame, so 10 frames take 0.5 to 0.40. The tolerance of 0.011
  // allows for one step either way.
  EXPECT_NEAR(music.volume(), 0.40f, 0.011f);
  frames(40);
  // 50 frames at that rate would reach 0, so 0.25 shows the floor at half of 0.5.
  EXPECT_NEAR(music.volume(), 0.25f, 0.011f) << "half of the music volume at most";
  // A second sound takes over the ducking; stopping it lets the music come back.
  menu().startStopLongSounds(M::SOUND_7SEC_FIRE, M::ACTION_SOUND_PLAY, true);
  menu().startStopLongSounds(M::SOUND_7SEC_SHIELD, M::ACTION_SOUND_STOP, true);
  // Coming back from 0.25 takes about 25 frames, so 30 would be enough to show a music volume
  // wrongly released by the first stop.
  frames(30);
  EXPECT_NEAR(music.volume(), 0.25f, 0.011f) << "the fire loop still plays";
  menu().startStopLongSounds(M::SOUND_7SEC_FIRE, M::ACTION_SOUND_STOP, true);
  frames(30);
  EXPECT_FLOAT_EQ(music.volume(), 0.5f);

  // Music off: nothing to duck.
  menu().changeMusic(0);
  menu().startStopLongSounds(M::SOUND_7SEC_SHIELD, M::ACTION_SOUND_PLAY, true);
  frames(20);
  EXPECT_FLOAT_EQ(music.volume(), 0.0f);
}

TEST_F(MenuScene, PingPongAlternatesAndDropsACallWhoseSourceStillSounds) {
  storeUser(0);
  start();
  menu().playPingPongSound();
  EXPECT_TRUE(src(M::SOUND_TYPE_PP1).isPlaying());
  EXPECT_FALSE(src(M::SOUND_TYPE_PP2).isPlaying());
  menu().playPingPongSound();
  EXPECT_TRUE(src(M::SOUND_TYPE_PP2).isPlaying());
  // Read before two more frames run. A restart would send the source back to its beginning, and
  // its time could not then be greater than t.
  double t = src(M::SOUND_TYPE_PP1).time();
  frames(2);
  menu().playPingPongSound();  // PP1 again, still sounding: not restarted
  EXPECT_GT(src(M::SOUND_TYPE_PP1).time(), t);
  EXPECT_FALSE(menu().pingPongSwitch);
}

TEST_F(MenuScene, NightFadeSwitchesTheDayTilesOffHalfway) {
  storeUser(0);
  start();
  auto& night = *menu().bg3;
  // false turns to night and true to day. The night tile is switched on at alpha 0 and fades in
  // over the day tiles.
  menu().turnNightDay(false);
  EXPECT_TRUE(night.object().activeSelf());
  EXPECT_FLOAT_EQ(night.color.a, 0.0f);
  // The cap of 100 frames makes a fade that never gets there fail instead of looping forever. The
  // limits 0.449 and 0.499 sit just under 0.45 and 0.5 to absorb float rounding.
  int frame = 0;
  while (night.color.a < 0.449f && frame < 100) frames(1), ++frame;
  EXPECT_TRUE(menu().bg1->activeSelf()) << "alpha 0.45: still day";
  while (night.color.a < 0.499f && frame < 100) frames(1), ++frame;
  EXPECT_FALSE(menu().bg1->activeSelf()) << "alpha 0.5: day off";
  frames(30);
  EXPECT_EQ(night.color, (eng::Color{0.45f, 0.45f, 0.45f, 1}));

  menu().turnNightDay(true);
  frames(40);
  EXPECT_FALSE(night.object().activeSelf());
  EXPECT_TRUE(menu().bg1->activeSelf());
  // The tile is off but its alpha is back at 1, so the fade to day does not leave it transparent.
  EXPECT_EQ(night.color, (eng::Color{0.45f, 0.45f, 0.45f, 1}));
}

TEST_F(MenuScene, BackgroundsSlideDownHalfAPeriodApart) {
  storeUser(0);
  start();
  frames(60);
  const double t = world->time().time;
  // fmod keeps the sign of its first argument, so y runs from 12 down to about -14.4 and then
  // jumps back up. At t = 1 the first copy is at 11 and the second at -2.209, which is 13.209
  // apart, half of 26.418.
  auto expected = [&](double phase) { return std::fmod(-phase - t, 26.418) + 12; };
  EXPECT_NEAR(menu().bg1->transform().position().y, expected(0), 1e-3);
  EXPECT_NEAR(menu().bg2->transform().position().y, expected(13.209), 1e-3);
  // Each copy must reach the next, or a row of the clear colour shows where they meet.
  for (eng::Object* tile : {menu().bg1.get(), menu().bg2.get(), &menu().bg3->object()}) {
    const auto* sprite = tile->getComponent<eng::SpriteRenderer>();
    ASSERT_TRUE(sprite && sprite->sprite) << tile->name;
    // A tile must be taller than the 13.209 between copies. The extra 0.002 equals the two
    // position tolerances of 1e-3 added together.
    EXPECT_GT(sprite->sprite->bounds().size().y, 13.209f + 0.002f) << tile->name;
  }
}

TEST_F(MenuScene, ErrorDialogAndPing) {
  storeUser(0);
  start();
  // Put up first so that the error dialog has a loading dialog to replace.
  menu().setLoadingDialogActive(true);
  // An empty message selects the built-in connection text; any other is shown as given.
  menu().turnOnErrorMsgDialog("");
  EXPECT_TRUE(obj("ErrorDialog").activeInHierarchy());
  EXPECT_FALSE(obj("LoadingDialog").activeInHierarchy());
  EXPECT_EQ(menu().errorMsg->text, "Connect to the Internet\nTry again later");
  menu().turnOnErrorMsgDialog("Nickname is taken");
  EXPECT_EQ(menu().errorMsg->text, "Nickname is taken");
  click("ErrorDialogOkBtn");
  EXPECT_FALSE(obj("ErrorDialog").activeInHierarchy());

  EXPECT_TRUE(menu().isOnline);
  eng::setReachabilityOverride(eng::NetworkReachability::NotReachable);
  // Nothing is called on the menu here: it has to notice the lost network by its own repeated
  // check within 2.1 s.
  seconds(2.1);
  EXPECT_FALSE(menu().isOnline);
}

}  // namespace
