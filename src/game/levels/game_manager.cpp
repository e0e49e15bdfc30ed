// The life of a level: start, restart, idle deaths, completion and unlocking, the interstitial
// between levels, the next level, pause and resume, the back key and leaving to the menu.
#include "game/levels/game_manager.h"

#include <algorithm>
#include <cmath>

#include "engine/prefs.h"
#include "engine/web_open.h"
#include "engine/world.h"
#include "game/ads/ad_full_screen.h"
#include "game/ads/ad_reward.h"
#include "game/core/button_spin.h"
#include "game/core/prefs_x.h"
#include "game/core/unit_class.h"
#include "game/gameplay/player.h"
#include "game/levels/planets.h"
#include "game/menu/main_menu_script.h"

namespace {

MainMenuScript* menu() {
  return MainMenuScript::instance.get();
}

// Turns a button about its vertical axis for a frame of real time.
void spin(eng::ui::RectTransform* r) {
  if (r) buttonspin::turn(*r, eng::Time::unscaledDeltaTime());
}

bool contains(const int* begin, const int* end, int v) {
  return std::find(begin, end, v) != end;
}

}  // namespace

bool GameManager::isDarkLevel(int level) {
  return planets::isDarkLevel(level);
}
bool GameManager::isDarkAndLightLevel(int level) {
  return planets::isDarkAndLightLevel(level);
}

void GameManager::awake() {
  instance = this;
  // The new-rocket message leaves level mode the way the level's own menu button does.
  MainMenuScript::levelsOpenFactory = [] {
    // The controller is looked up at the time of the call, not captured, so with no level
    // controller the hook returns false and the caller can tell.
    GameManager* gm = instance.get();
    if (!gm) return false;
    gm->loadMainMenu(true);
    return true;
  };
}

void GameManager::onDestroy() {
  // If another controller has already taken over instance, the hook is that one's and has to stay.
  if (instance == this || !instance) MainMenuScript::levelsOpenFactory = nullptr;
}

void GameManager::start() {
  mapStart();
}

void GameManager::update() {
  // The strip tells the controller where it is whenever it moved, as the scene would.
  if (ContHorRect && ContHorRect->offsetMin().x != lastStripLeft_) {
    // lastStripLeft_ starts at -1e9, so the first update with a strip also reports its position
    // and thereby picks the first planet.
    lastStripLeft_ = ContHorRect->offsetMin().x;
    onValueChange();
  }
  // Under one of the menu's dialogs the key is the dialog's.
  MainMenuScript* m = menu();
  const bool back = m ? m->backKeyForScreens() : world().input().backKeyDown();
  if (back && allowBack) backKey();
  if (currentLevel == MAP_SCENE) SwipeCheck();
}

// ----- common steps -----

void GameManager::click() {
  if (MainMenuScript* m = menu()) m->startStopBtnClickedSound(MainMenuScript::SOUND_TYPE_BTN_CLICK);
}
void GameManager::errorClick() {
  if (MainMenuScript* m = menu())
    m->startStopBtnClickedSound(MainMenuScript::SOUND_TYPE_BTN_CLICK_ERROR);
}

void GameManager::stopPowerUpLoops() {
  if (Player* p = Player::instance.get()) p->powerUpLoops(MainMenuScript::ACTION_SOUND_STOP);
}

void GameManager::resetLiquidEffect() {
  if (resetLiquid) resetLiquid();
}

// Despite the name, this asks for a full-screen ad when none is ready to show. Premium users and
// an offline menu skip it.
void GameManager::refreshBanners() {
  if (UnitClass::isPremium) return;
  MainMenuScript* m = menu();
  if (!m || !m->isOnline) return;
  if (adFullScreen* ads = adFullScreen::instance.get()) {
    if (!ads->canShowAd()) ads->loadAd();
  }
}

void GameManager::activeAstroStatus() {
  if (AstroImg) AstroImg->setActive(true);
  if (AstroNumTxt) AstroNumTxt->object().setActive(true);
}

void GameManager::openWebUrl(const std::string& url) {
  if (MainMenuScript* m = menu()) m->openWebUrl(url);
}

// ----- starting a level -----

void GameManager::ButtonClicked(int n, bool autoLoad) {
  // allowLoadingScene is the gate shared by level starts, restarts, completion and pausing.
  // Whoever closes it must see that it opens again: here that is loadSceneAndCheckLvl() for an
  // accepted level and the last line for a refused one.
  if (!allowLoadingScene) return;
  allowLoadingScene = false;
  // A map button passes its index from 0, which becomes a scene number by adding the planet's
  // first level: on a planet starting at 31, button 5 opens 36. An automatic load already passes
  // the scene number, so nothing is added.
  if (!autoLoad) n += std::max(planets::firstLevelOf(selectedPlanet), planets::FIRST_LEVEL);
  refreshBanners();
  MainMenuScript* m = menu();
  const int unlocked = m ? m->userMain.unlockedLvl : planets::FIRST_LEVEL;
  if (unlocked >= n || enableLvls) {
    if (!autoLoad) click();
    activeAstroStatus();
    // Must be set before the routines start, because loadSceneAndCheckLvl() loads whatever level
    // this field holds.
    currentLevel = n;
    allowBack = false;
    if (!isDarkLevel(n) && WImgMenu) {
      WImgMenu->setActive(true);
      if (auto* a = WImgMenu->getComponent<eng::Animator>()) a->setTrigger("MenuFadeTrigger");
    }
    // Needed for dark levels too, although they show no white image, because this routine is what
    // allows the back key again.
    startRoutine(hideWImgMenu());
    if (LevelUI) LevelUI->setActive(true);
    if (Settings) Settings->object().setActive(true);
    if (ScrollArea) ScrollArea->setActive(false);
    startRoutine(loadSceneAndCheckLvl(autoLoad));
    return;
  }
  // The skip offer covers only the locked level right after the one the player keeps dying on.
  // With diedOnWhatLvl 12 and three deaths, under the default limit of 3, pressing level 13 asks
  // for a rewarded ad, while pressing 14 is just an error click.
  if (m && n == m->userMain.diedOnWhatLvl + 1 &&
      m->userMain.numOfDeathOnLvl >= skipLvlAfterHowMany) {
    click();
    m->setLoadingDialogActive(true);
    if (adReward* reward = adReward::instance.get()) {
      reward->loadAd();
    } else {
      // A scene without the advertising controllers: answer as a failed load would, at once,
      // rather than leave the loading dialog over the map for ever.
      m->turnOnErrorMsgDialog(adReward::NO_ADS_TEXT);
    }
    if (SkipLvlImgExist) SkipLvlImgExist->setActive(false);
  } else if (!autoLoad) {
    errorClick();
  }
  // Reached only when no level was started, so the gate has to be opened here.
  allowLoadingScene = true;
}

eng::Routine GameManager::hideWImgMenu() {
  co_await eng::waitSeconds(0.5);
  if (WImgMenu) WImgMenu->setActive(false);
  allowBack = true;
}

eng::Routine GameManager::loadSceneAndCheckLvl(bool autoLoad) {
  if (clearUfoInstances) clearUfoInstances();
  co_await eng::waitRealSeconds(0.01);
  auto op = world().loadSceneAsync(currentLevel);
  while (!op->isDone) co_await eng::nextFrame();
  // Runs after the load has finished, because the tint of the hints is applied to objects found
  // inside the level's scene.
  checkLevel(false);
  allowLoadingScene = true;
  if (autoLoad) {
    if (MainMenuScript* m = menu()) m->setStartGameObjVisibility(false);
    if (startGoogleSignIn) startGoogleSignIn();
  }
}

// ----- the skip offer -----

void GameManager::adIsLoaded() {
  if (MainMenuScript* m = menu()) m->setLoadingDialogActive(false);
}

void GameManager::endAdListenerSkipLvl(bool hasWonPrice) {
  if (!hasWonPrice) {
    errorClick();
    return;
  }
  MainMenuScript* m = menu();
  if (!m) return;
  m->playSoundOnce(MainMenuScript::SOUND_LEVEL_COMPLETED);
  m->userMain.unlockedLvl += 1;
  m->userMain.saveToPref(true);
  // The planet has not changed, so only a forced call redraws the buttons. With unlockedLvl and
  // diedOnWhatLvl both 12 before the reward, they are now 13 and 12, skipCandidate() gives 0 and
  // the badge stays hidden.
  changePlanet(selectedPlanet, true);
}

// ----- deaths and restarts -----

void GameManager::againDead(bool yes) {
  if (yes) {
    // The count is tested before it is raised, so the third call in a row with yes finds 2 and
    // asks for a pause. ReloadLevel() carries it out once the level is back.
    if (deadWOTouch == 2) turnOnPause = true;
    ++deadWOTouch;
  } else {
    deadWOTouch = 0;
    turnOnPause = false;
  }
}

void GameManager::RestartLevel(bool btnClicked) {
  if (!allowLoadingScene) return;
  allowLoadingScene = false;
  if (btnClicked) {
    click();
    activeAstroStatus();
  } else if (MainMenuScript* m = menu()) {
    // Only a restart without the button counts as a death.
    UserClass& u = m->userMain;
    bool changed = false;
    // Deaths are counted for the highest level died on. With 12 on record, another death on 12
    // adds one, a death on 13 starts again at 1, and a death on 9 changes nothing.
    if (currentLevel == u.diedOnWhatLvl) {
      u.numOfDeathOnLvl += 1;
      changed = true;
    } else if (u.diedOnWhatLvl < currentLevel) {
      u.diedOnWhatLvl = currentLevel;
      u.numOfDeathOnLvl = 1;
      changed = true;
    }
    if (changed) u.saveToPref(false);
  }
  if (PauseMenu) PauseMenu->setActive(false);
  if (Settings) Settings->object().setActive(true);
  refreshBanners();
  stopPowerUpLoops();
  resetLiquidEffect();
  startRoutine(ReloadLevel(btnClicked));
}

eng::Routine GameManager::ReloadLevel(bool btnClicked) {
  if (clearUfoInstances) clearUfoInstances();
  co_await eng::waitRealSeconds(0.01);
  auto unload = world().unloadSceneAsync(currentLevel);
  std::shared_ptr<eng::AsyncOperation> load;
  if (!btnClicked) {
    if (MainMenuScript* m = menu()) m->tryToShowActivateNewRocketMsg();
    // After a death the load is requested without waiting for the unload. The button path below
    // waits for the unload first and turns the button meanwhile.
    load = world().loadSceneAsync(currentLevel);
  } else {
    while (!unload->isDone) {
      spin(restartButton.get());
      co_await eng::nextFrame();
    }
    if (MainMenuScript* m = menu()) m->tryToShowActivateNewRocketMsg();
    load = world().loadSceneAsync(currentLevel);
  }
  while (!load->isDone) {
    if (btnClicked) spin(restartButton.get());
    co_await eng::nextFrame();
  }
  // Has to come before the pause below, since pauseClicked() returns at once while the gate is
  // closed.
  allowLoadingScene = true;
  if (restartButton) restartButton->transform().setLocalRotation({});
  if (!btnClicked && turnOnPause) {
    deadWOTouch = 0;
    turnOnPause = false;
    // With no button to turn, pauseClickedCo() opens the gate again straight away.
    pauseClicked(nullptr);
  }
  checkLevel(false);
}

// ----- completion and the next level -----

void GameManager::CompleteLevel() {
  // Completing is a scene change like the others: nothing else may start one (a map choice, a
  // restart, the pause) until the next level plays or the map shows, or the level would be
  // opened twice. A completion while another change runs (the rocket's restart) is that one's.
  if (!allowLoadingScene) return;
  allowLoadingScene = false;
  levelCompleting_ = true;
  allowBack = false;
  if (ufoLvlDoneStopAll) ufoLvlDoneStopAll();
  resetLiquidEffect();
  userUnlockedNewLvl = false;
  if (MainMenuScript* m = menu()) {
    // Replaying an older level leaves the record alone and keeps the flag false, which selects the
    // replay counter in WaitForWhiteScreen().
    if (m->userMain.unlockedLvl < currentLevel + 1) {
      m->userMain.unlockedLvl = currentLevel + 1;
      userUnlockedNewLvl = true;
    }
    m->userMain.saveToPref(true);
  }
  if (WImgMenu) WImgMenu->setActive(true);
  UnitClass::logMessage(std::string("userUnlockedNewLvl: ") +
                        (userUnlockedNewLvl ? "True" : "False"));
  if (WImgMenu) {
    if (auto* a = WImgMenu->getComponent<eng::Animator>()) a->setTrigger("FadeIn");
  }
  startRoutine(WaitForWhiteScreen(userUnlockedNewLvl));
}

// Each path either gets an ad on screen, whose end has to call endAdListener(), or calls
// endAdListener() itself. A path that did neither would leave the gate closed and the white image
// up.
eng::Routine GameManager::WaitForWhiteScreen(bool unlockedNew) {
  co_await eng::waitSeconds(0.5);
  adFullScreen* ads = adFullScreen::instance.get();
  eng::Prefs* prefs = eng::Prefs::current();
  if (!ads || UnitClass::isPremium) {
    endAdListener();
  } else if (PrefsX::GetBool(PrefsX::loadAdAtNextLevel, false)) {
    // An ad is owed from an earlier ad level where none could be shown. The mark is cleared only
    // when one is shown, so the debt carries over from level to level.
    if (ads->tryToShowAd())
      PrefsX::SetBool(PrefsX::loadAdAtNextLevel, false);
    else
      endAdListener();
  } else if (unlockedNew) {
    if (contains(std::begin(AD_LVLS), std::end(AD_LVLS), currentLevel)) {
      if (!ads->tryToShowAd()) {
        PrefsX::SetBool(PrefsX::loadAdAtNextLevel, true);
        endAdListener();
      }
    } else {
      endAdListener();
    }
  } else {
    // Replays are counted up to 3 without an ad, and the fourth tries to show one. If that fails
    // the stored count stays at 3, so the next replay tries again.
    int c = prefs ? prefs->getInt(PrefsX::numOfPlayedUnlockedLvls, 0) : 0;
    if (c + 1 < 4) {
      if (prefs) prefs->setInt(PrefsX::numOfPlayedUnlockedLvls, c + 1);
      endAdListener();
    } else if (ads->tryToShowAd()) {
      if (prefs) prefs->setInt(PrefsX::numOfPlayedUnlockedLvls, 0);
    } else {
      endAdListener();
    }
  }
}

void GameManager::endAdListener() {
  // Lets one call through per completion, so a repeated or unrelated ad callback cannot load the
  // next level twice.
  if (!levelCompleting_) return;
  levelCompleting_ = false;
  if (WImgMenu) {
    if (auto* a = WImgMenu->getComponent<eng::Animator>()) a->setTrigger("MenuFadeTrigger");
  }
  startRoutine(LoadNextLevel());
}

eng::Routine GameManager::LoadNextLevel() {
  auto unload = world().unloadSceneAsync(currentLevel);
  refreshBanners();
  const int next = currentLevel + 1;
  while (!unload->isDone) co_await eng::nextFrame();
  if (MainMenuScript* m = menu()) m->tryToShowActivateNewRocketMsg();
  // Tested before anything changes currentLevel, because loadAllLevels() ends in mapState(), which
  // sets it to MAP_SCENE.
  if (planets::isPlanetLastLevel(currentLevel)) {
    // The finished level is already unloaded, so the map is shown directly. The button path would
    // unload currentLevel a second time.
    loadAllLevels(false);
    selectedPlanet += 1;
    centerHorScrollRect(selectedPlanet);
    // No level load follows on this path, so the gate is opened here.
    allowLoadingScene = true;
  } else {
    // The level's load opens the gate again when it is done.
    currentLevel = next;
    startRoutine(loadSceneAndCheckLvl(false));
  }
  // Runs alongside the load of the next level and leaves the white image time to fade before it is
  // hidden.
  co_await eng::waitSeconds(0.5);
  if (WImgMenu) WImgMenu->setActive(false);
  allowBack = true;
}

// ----- back to the map, to the menu -----

void GameManager::loadAllLevels(bool buttonClicked) {
  changePlanet(selectedPlanet, true);
  allowDrag = false;
  refreshBanners();
  stopPowerUpLoops();
  resetLiquidEffect();
  if (buttonClicked) {
    click();
    startRoutine(loadAllLevelsCo());
  } else {
    mapState();
  }
}

eng::Routine GameManager::loadAllLevelsCo() {
  if (!allowLoadingScene) co_return;
  allowLoadingScene = false;
  // currentLevel must still name the level at this point, which is why mapState() comes only after
  // the unload.
  auto op = world().unloadSceneAsync(currentLevel);
  while (!op->isDone) co_await eng::nextFrame();
  mapState();
  allowLoadingScene = true;
}

void GameManager::mapState() {
  if (PauseMenu) PauseMenu->setActive(false);
  if (LevelUI) LevelUI->setActive(false);
  if (ScrollArea) ScrollArea->setActive(true);
  allowBack = true;
  // Set before checkLevel(), which picks the light or dark look from currentLevel.
  currentLevel = MAP_SCENE;
  allowDrag = true;
  // The map may be reached from the pause menu, so normal speed is restored here.
  eng::Time::setTimeScale(1);
  checkLevel(false);
}

void GameManager::loadMainMenu(bool openRocketFactory) {
  click();
  stopPowerUpLoops();
  resetLiquidEffect();
  if (MainMenuScript* m = menu()) m->loadMainMenu(currentLevel, openRocketFactory);
}

// ----- pause and resume -----

void GameManager::pauseClicked(eng::ui::RectTransform* rect) {
  if (!allowLoadingScene) return;
  allowLoadingScene = false;
  click();
  if (Player* p = Player::instance.get()) p->startPauseGame(false);
  if (PauseMenu) PauseMenu->setActive(true);
  if (AstroImg) AstroImg->setActive(false);
  if (AstroNumTxt) AstroNumTxt->object().setActive(false);
  MainMenuScript* m = menu();
  const std::string astro = m ? m->userMain.getAstroNumString() : std::string();
  // The astronaut count has one text for the light look and one for the dark. normal decides which
  // is filled and which is shown, so checkLevel() must have settled it before.
  if (normal && AstroNumTxt2) AstroNumTxt2->text = astro;
  if (!normal && AstroNumTxt2Dark) AstroNumTxt2Dark->text = astro;
  if (AstroNumTxt2) AstroNumTxt2->object().setActive(normal);
  if (AstroNumTxt2Dark) AstroNumTxt2Dark->object().setActive(!normal);
  if (Player* p = Player::instance.get()) p->powerUpLoops(MainMenuScript::ACTION_SOUND_PAUSE);
  refreshBanners();
  if (m) m->tryToShowActivateNewRocketMsg();
  startRoutine(pauseClickedCo(rect));
}

eng::Routine GameManager::pauseClickedCo(eng::Ref<eng::ui::RectTransform> rect) {
  if (!rect) {
    allowLoadingScene = true;
    co_return;
  }
  // The gate stays closed until the button has turned far enough either way, so hidePauseMenu() is
  // refused meanwhile. The Ref is tested again on each frame because the button may vanish between
  // frames.
  while (rect && rect->transform().localRotation().y > -0.9f &&
         rect->transform().localRotation().y < 0.9f) {
    spin(rect.get());
    co_await eng::nextFrame();
  }
  if (rect) rect->transform().setLocalRotation({});
  allowLoadingScene = true;
}

void GameManager::hidePauseMenu() {
  if (!allowLoadingScene) return;
  allowLoadingScene = false;
  click();
  if (Player* p = Player::instance.get()) p->powerUpLoops(MainMenuScript::ACTION_SOUND_RESUME);
  if (PauseMenu) {
    if (auto* a = PauseMenu->getComponent<eng::Animator>()) a->setTrigger("hide");
  }
  startRoutine(waitToHide());
}

eng::Routine GameManager::waitToHide() {
  // Both waits use real time, so a stopped game clock cannot hold them up. The game resumes after
  // 0.1 seconds, and the menu stays active for another 0.2 so its hide animation can be seen.
  co_await eng::waitRealSeconds(0.1);
  allowLoadingScene = true;
  if (Player* p = Player::instance.get()) p->startPauseGame(true);
  co_await eng::waitRealSeconds(0.2);
  if (PauseMenu) PauseMenu->setActive(false);
  activeAstroStatus();
}

// ----- the back key -----

void GameManager::backKey() {
  if (currentLevel == MAP_SCENE) {
    // On the map the key steps back one planet at a time, from 5 down to 2, and leaves for the
    // main menu from there.
    switch (selectedPlanet) {
      case 3:
        centerHorScrollRect(2);
        break;
      case 4:
        centerHorScrollRect(3);
        break;
      case 5:
        centerHorScrollRect(4);
        break;
      default:
        loadMainMenu(false);
        break;
    }
    return;
  }
  if (PauseMenu && PauseMenu->activeInHierarchy()) {
    hidePauseMenu();
  } else {
    // Passing the settings button makes it turn just as if it had been pressed.
    pauseClicked(Settings.get());
  }
}
