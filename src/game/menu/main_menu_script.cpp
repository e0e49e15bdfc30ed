// The menu shell: start-up, the panels and the back key, loading scenes over the menu and coming
// back, the scrolling day and night backgrounds, the two dialogs and the connectivity ping.
#include "game/menu/main_menu_script.h"

#include <cmath>

#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/reachability.h"
#include "engine/web_open.h"
#include "engine/world.h"
#include "game/ads/ads_platform.h"
#include "game/core/button_spin.h"
#include "game/core/prefs_x.h"
#include "game/core/unit_class.h"
#include "game/gameplay/player.h"
#include "game/levels/bg_music.h"
#include "game/levels/game_manager.h"

namespace {

void setActive(const eng::Ref<eng::Object>& o, bool on) {
  if (o) o->setActive(on);
}

// Shows or hides an object together with its parent (the dialogs and overlays sit in holders).
void setActiveWithParent(const eng::Ref<eng::Object>& o, bool on) {
  if (!o) return;
  o->setActive(on);
  if (eng::Object* p = o->parent()) p->setActive(on);
}

void resetRotation(eng::ui::RectTransform* rt) {
  if (rt) rt->transform().setLocalRotation(eng::Quat{});
}

eng::Prefs* prefs() {
  return eng::Prefs::current();
}

}  // namespace

void MainMenuScript::applySprite(eng::ui::Image& image, const SpriteRef& sprite) {
  image.texture.reset();
  if (!sprite || !sprite->texture()) {
    image.sprite.clear();
    image.region = {};
    return;
  }
  image.sprite = sprite->texture()->name();
  eng::PixelRect r = sprite->rect();
  image.region = {r.x, r.y, r.w, r.h};
}

void MainMenuScript::awake() {
  instance = this;
  eng::Ref<MainMenuScript> self = this;
  MenuHooks::updateDB = [self](int whatToDoAfter) {
    if (self) self->updateDB(whatToDoAfter);
  };
  // On the very first start the level mode asks for the Google sign-in once the first level is up.
  GameManager::startGoogleSignIn = [self] {
    if (self) self->loginWithGoogle();
  };
  AdsPlatform::initialize();
}

void MainMenuScript::onDestroy() {
  if (instance.release(this)) {
    MenuHooks::updateDB = nullptr;
    GameManager::startGoogleSignIn = nullptr;
  }
}

void MainMenuScript::start() {
  // 1. camera, animator, state, time
  mainCamera = &world().camera();
  menuAnim = canvas ? canvas->getComponent<eng::Animator>() : nullptr;
  whatIsShowing = SHOWING_MAIN_MENU;
  eng::Time::setTimeScale(1);

  // 2. the user record
  std::string stored = prefs() ? prefs()->getString(PrefsX::playerPrefKey) : std::string();
  UnitClass::logMessage("tagtesT jsonStringUser: " + stored);
  userMain = UserClass::loadFromPref();
  UnitClass::logMessage("tagtesT jsonStringUser222: " + userMain.toUserString());

  // 3. day on, night off
  setActive(bg1, true);
  setActive(bg2, true);
  if (bg3) bg3->object().setActive(false);
  if (bg4) bg4->object().setActive(false);

  // 4. the chosen rocket
  if (rocketImage) applySprite(*rocketImage, getPlayerSprite());

  // 5. the sliders' handles and the stored volumes
  if (slider && slider->handleRect)
    handleRectImg = slider->handleRect->object().getComponent<eng::ui::Image>();
  if (slider2 && slider2->handleRect)
    handleRectImg2 = slider2->handleRect->object().getComponent<eng::ui::Image>();
  setVolume();

  // 6. show the menu, start the ping
  changeShowable(true);
  stopRoutine(pingCo_);
  pingCo_ = startRoutine(Ping());

  // 7. music and the first start
  BgMusic* music = BgMusic::instance.get();
  auto playMusic = [music](bool first) {
    if (music) music->playBgMusic(first);
  };
  if (!UnitClass::isAndroid()) {
    playMusic(false);
    // A signed-in player sees their picture from the first frame on, whatever the platform.
    if (userMain.isLoggedIn != 0) confProfImg(true);
  } else if (userMain.isLoggedIn != 0) {
    playMusic(false);
    confProfImg(true);
  } else if (userMain.askToLogin != 0) {
    playMusic(false);
  } else {
    playMusic(true);
    setStartGameObjVisibility(true);
    userMain.askToLogin += 1;
    userMain.saveToPref(false);
    loadCustomScene(10);
  }

  // 8. edition
  setActive(NotPremiumObj, !UnitClass::isPremium);
  setActive(PremiumObj, UnitClass::isPremium);
}

void MainMenuScript::update() {
  // Whichever save found the disk refusing (a full or read-only data folder), the player hears
  // of it once, over whatever screen is up; what was not saved lives on in memory.
  if (eng::Prefs* p = prefs(); p && p->takeWriteFailureNotice())
    turnOnErrorMsgDialog(SAVE_FAILED_TEXT);
  holdPlayUnderDialogs();
  scrollBackgrounds();
  spinPanelElements();
  if (world().input().backKeyDown() && !backKeyToDialog()) onBackKey();
}

void MainMenuScript::scrollBackgrounds() {
  const double tv = eng::Time::time() * changableBgVelocity;
  auto place = [&](eng::Object* first, eng::Object* second) {
    float y1 = static_cast<float>(std::fmod(-tv, static_cast<double>(deltaImgY))) - startImgY;
    float y2 = static_cast<float>(std::fmod(-static_cast<double>(sImgOffset) - tv,
                                            static_cast<double>(deltaImgY))) -
               startImgY;
    if (first) first->transform().setPosition({0, y1, 0});
    if (second) second->transform().setPosition({0, y2, 0});
  };
  if (bg1 && bg1->activeSelf()) place(bg1.get(), bg2.get());
  if (bg3 && bg3->object().activeSelf()) place(&bg3->object(), bg4 ? &bg4->object() : nullptr);
}

void MainMenuScript::spinPanelElements() {
  const float step = rotConst * eng::Time::deltaTime();
  auto spin = [step](const std::vector<eng::Ref<eng::ui::RectTransform>>& list, std::size_t count,
                     std::initializer_list<std::size_t> reversed = {}) {
    for (std::size_t i = 0; i < count && i < list.size(); ++i) {
      if (!list[i]) continue;
      bool back = std::find(reversed.begin(), reversed.end(), i) != reversed.end();
      list[i]->transform().rotateZ(back ? -step : step);
    }
  };
  switch (whatIsShowing) {
    case SHOWING_MAIN_MENU:
      spin(mainMenuRbs, 8);
      break;
    case SHOWING_SETTINGS:
      spin(settingsRbs, 8, {2, 5});
      break;
    case SHOWING_CUSTOM_INF_EDIT:
      spin(customInfRbs, 6);
      break;
    case SHOWING_ROCKET_FACTORY:
      spin(rocketFactoryRbs, 2);
      break;
    default:
      break;
  }
}

void MainMenuScript::onBackKey() {
  switch (whatIsShowing) {
    case SHOWING_SETTINGS:
      saveAndCloseBtnClicked();
      break;
    case SHOWING_CUSTOM_INF_EDIT:
      onBackCustomInf();
      break;
    case SHOWING_ROCKET_FACTORY:
      onBackRocketFactory(true);
      break;
    default:  // the main menu ignores it; a scene on top handles its own
      break;
  }
}

void MainMenuScript::triggerMenu(const char* trigger) {
  if (menuAnim) menuAnim->setTrigger(trigger);
}

void MainMenuScript::changeShowable(bool show) {
  eng::Time::setTimeScale(1);
  if (show) {
    resetRotation(playBtn.get());
    resetRotation(infBtn.get());
    changableBgVelocity = 1;
    getElements();
    whatIsShowing = SHOWING_MAIN_MENU;
  } else {
    whatIsShowing = SHOWING_NOTHING;
  }
  setActive(canvas, show);
}

void MainMenuScript::getElements() {
  if (!mainMenuElem && playBtn) {
    if (eng::Object* p = playBtn->object().parent())
      mainMenuElem = p->getComponent<eng::ui::RectTransform>();
  }
  if (!customInfLvl && !inputFieldList.empty() && inputFieldList.front()) {
    eng::Object* p = inputFieldList.front()->object().parent();
    if (p && p->parent()) customInfLvl = p->parent()->getComponent<eng::ui::RectTransform>();
  }
}

// ----- scene loading -----

void MainMenuScript::loadCustomScene(int x) {
  if (!allowLoadingScene) return;
  // One run at a time: the endless scene is never loaded beside itself.
  if ((x == 2 || x == 4) && world().sceneByBuildIndex(infIndex)) return;
  allowLoadingScene = false;
  startRoutine(loadSceneCo(x));
}

eng::Routine MainMenuScript::loadSceneCo(int x) {
  int scene = allLvlsIndex;
  eng::ui::RectTransform* spinning = nullptr;
  auto wordBankRun = [] {
    PrefsX::SetBool("custom", false);
    if (eng::Prefs* p = prefs()) p->setString("customWord", "");
  };
  switch (x) {
    case 1:
      scene = profileIndex;
      break;
    case 2:
      scene = infIndex;
      spinning = infBtn.get();
      startStopBtnClickedSound(SOUND_TYPE_BTN_CLICK);
      wordBankRun();
      break;
    case 3:
      spinning = playBtn.get();
      startStopBtnClickedSound(SOUND_TYPE_BTN_CLICK);
      break;
    case 4:
      scene = infIndex;
      spinning = getPlayBtnInMsgToast();
      startStopBtnClickedSound(SOUND_TYPE_BTN_CLICK);
      wordBankRun();
      break;
    case 10:
      spinning = playBtn.get();
      if (eng::Prefs* p = prefs()) p->setInt("autoLoadLvl", 4);
      break;
    default:
      break;
  }
  eng::Ref<eng::ui::RectTransform> spin(spinning);

  co_await eng::waitRealSeconds(0.01);
  auto op = openOnTop(scene);
  if (!op) {
    // The start overlay would otherwise wait for a level that never arrives.
    setStartGameObjVisibility(false);
    allowLoadingScene = true;
    co_return;
  }
  if (!spin) {
    changeShowable(false);
    allowLoadingScene = true;
    co_return;
  }
  while (!op->isDone) {
    if (spin) buttonspin::turn(*spin, eng::Time::deltaTime());
    co_await eng::nextFrame();
  }
  changeShowable(false);
  allowLoadingScene = true;
}

std::shared_ptr<eng::AsyncOperation> MainMenuScript::openOnTop(int scene) {
  auto op = world().loadSceneAsync(scene);
  if (!op->failed) return op;
  // Nothing will come to take over the screen: the menu stays as it is and usable.
  eng::logError("main menu: cannot open scene " + std::to_string(scene) + " (" + op->error +
                "); staying on the menu");
  return nullptr;
}

void MainMenuScript::reloadInfLvl() {
  if (!allowLoadingScene) return;
  // Shut at once: a second call before the routine's first wait is over would load a second run.
  allowLoadingScene = false;
  startRoutine(reloadInfLvlCo());
}

eng::Routine MainMenuScript::reloadInfLvlCo() {
  co_await eng::waitRealSeconds(0.01);
  auto unload = world().unloadSceneAsync(infIndex);
  while (!unload->isDone) co_await eng::nextFrame();
  auto load = world().loadSceneAsync(infIndex);
  if (load->failed) eng::logError("main menu: cannot reload the endless run: " + load->error);
  allowLoadingScene = true;
}

void MainMenuScript::loadMainMenu(int currentLevel, bool openFactory) {
  if (!allowLoadingScene) return;
  showDayAtOnce();
  confProfImg(false);
  startRoutine(loadMainMenuCo(currentLevel, openFactory));
}

eng::Routine MainMenuScript::loadMainMenuCo(int currentLevel, bool openFactory) {
  allowLoadingScene = false;
  std::vector<std::shared_ptr<eng::AsyncOperation>> ops;
  ops.push_back(world().unloadSceneAsync(currentLevel));
  if (currentLevel > allLvlsIndex) ops.push_back(world().unloadSceneAsync(allLvlsIndex));
  auto allDone = [&ops] {
    for (auto& op : ops)
      if (!op->isDone) return false;
    return true;
  };
  while (!allDone()) co_await eng::nextFrame();
  changeShowable(true);
  allowLoadingScene = true;
  co_await eng::nextFrame();
  if (openFactory) openRocketFactory(false);
}

// ----- overlays and dialogs -----

void MainMenuScript::setStartGameObjVisibility(bool visible) {
  setActiveWithParent(startGameImg, visible);
}

void MainMenuScript::setLoadingDialogActive(bool active) {
  setActiveWithParent(loadingDialog, active);
  holdPlayUnderDialogs();
}

void MainMenuScript::turnOnErrorMsgDialog(const std::string& msg) {
  setLoadingDialogActive(false);
  startStopBtnClickedSound(SOUND_TYPE_BTN_CLICK_ERROR);
  if (errorMsg) errorMsg->text = msg.empty() ? DEFAULT_ERROR_TEXT : msg;
  setActiveWithParent(errorMsgDialog, true);
  holdPlayUnderDialogs();
}

void MainMenuScript::turnOffErrorMsgDialog() {
  setActiveWithParent(errorMsgDialog, false);
}

// ----- play under the dialogs -----

bool MainMenuScript::modalDialogShowing() const {
  for (const eng::Ref<eng::Object>* d : {&loadingDialog, &errorMsgDialog, &localIdentityDialog})
    if (*d && (*d)->activeInHierarchy()) return true;
  return false;
}

bool MainMenuScript::backKeyForScreens() const {
  const bool answerable = (errorMsgDialog && errorMsgDialog->activeInHierarchy()) ||
                          (localIdentityDialog && localIdentityDialog->activeInHierarchy());
  return world().input().backKeyDown() && !answerable;
}

bool MainMenuScript::backKeyToDialog() {
  // The error dialog is drawn over the local identity dialog: it is answered first.
  if (errorMsgDialog && errorMsgDialog->activeInHierarchy()) {
    startStopBtnClickedSound(SOUND_TYPE_BTN_CLICK);
    turnOffErrorMsgDialog();
  } else if (localIdentityDialog && localIdentityDialog->activeInHierarchy()) {
    onLocalIdentityAnswer(false);
  } else {
    // The loading dialog has no answer to give: the key is the screen's below it (leaving the
    // screen, or the level's pause, which then stays when the dialog goes).
    return false;
  }
  // Taken: nothing drawn under the dialog sees this key press later in the frame.
  (void)world().input().takeBackKey();
  return true;
}

void MainMenuScript::holdPlayUnderDialogs() {
  Player* rocket = Player::instance.get();
  if (modalDialogShowing()) {
    // Checked every frame: a rocket that comes up under the dialog (a restart, the next level)
    // is held as well.
    if (rocket && Player::runGame) {
      rocket->startPauseGame(false);
      rocket->powerUpLoops(ACTION_SOUND_PAUSE);
      heldRocket_ = rocket;
      heldPauseCalls_ = rocket->pauseCalls;
    }
    return;
  }
  if (!heldRocket_) return;
  Player* held = heldRocket_.get();
  heldRocket_.reset();
  if (held == rocket && !Player::runGame && held->pauseCalls == heldPauseCalls_) {
    held->startPauseGame(true);
    held->powerUpLoops(ACTION_SOUND_RESUME);
  }
}

// ----- day and night -----

std::vector<eng::Object*> MainMenuScript::getBgImages() const {
  return {bg1.get(), bg2.get(), bg3 ? &bg3->object() : nullptr, bg4 ? &bg4->object() : nullptr};
}

void MainMenuScript::turnNightDay(bool lightOn) {
  stopRoutine(truningNightDayCo);
  truningNightDayCo = startRoutine(lightOn ? dayCo() : nightCo());
}

namespace {
constexpr float NIGHT_GREY = 0.45f;
constexpr float FADE_STEP = 0.05f;
constexpr double FADE_EVERY = 0.01;
// Steps of 0.05 drift in floating point; a hair of tolerance makes the 10th and 20th steps count
// as the half and the end they are meant to be.
constexpr float FADE_EPS = 1e-4f;
}  // namespace

eng::Routine MainMenuScript::nightCo() {
  auto tint = [this](eng::Color c) {
    if (bg3) bg3->color = c;
    if (bg4) bg4->color = c;
  };
  tint({0, 0, 0, 0});
  if (bg3) bg3->object().setActive(true);
  if (bg4) bg4->object().setActive(true);
  float alpha = 0;
  while (true) {
    co_await eng::waitSeconds(FADE_EVERY);
    alpha += FADE_STEP;
    tint({NIGHT_GREY, NIGHT_GREY, NIGHT_GREY, alpha});
    if (alpha >= 0.5f - FADE_EPS) {
      setActive(bg1, false);
      setActive(bg2, false);
    }
    if (alpha >= 1.0f - FADE_EPS) {
      tint({NIGHT_GREY, NIGHT_GREY, NIGHT_GREY, 1});
      co_return;
    }
  }
}

eng::Routine MainMenuScript::dayCo() {
  auto tint = [this](eng::Color c) {
    if (bg3) bg3->color = c;
    if (bg4) bg4->color = c;
  };
  float alpha = 1;
  while (true) {
    co_await eng::waitSeconds(FADE_EVERY);
    alpha -= FADE_STEP;
    tint({NIGHT_GREY, NIGHT_GREY, NIGHT_GREY, alpha});
    if (alpha <= FADE_EPS) {
      dayTiles();
      co_return;
    }
  }
}

void MainMenuScript::showDayAtOnce() {
  // A fade still under way (a dark level left while it ran, or paused with its game time)
  // would go on to hide the day it is no longer meant to touch.
  stopRoutine(truningNightDayCo);
  dayTiles();
}

void MainMenuScript::dayTiles() {
  for (eng::SpriteRenderer* night : {bg3.get(), bg4.get()}) {
    if (!night) continue;
    night->color = {NIGHT_GREY, NIGHT_GREY, NIGHT_GREY, 1};
    night->object().setActive(false);
  }
  setActive(bg1, true);
  setActive(bg2, true);
}

// ----- connectivity and the web -----

bool MainMenuScript::CheckInternetConnection() const {
  return eng::internetReachability() != eng::NetworkReachability::NotReachable;
}

eng::Routine MainMenuScript::Ping() {
  while (true) {
    isOnline = CheckInternetConnection();
    co_await eng::waitSeconds(pingInterval);
  }
}

void MainMenuScript::openWebUrl(const std::string& url) {
  // Only plain http(s) addresses reach the desktop's opener, never a shell.
  if (!eng::openWebUrl(url)) eng::logWarning("main menu: did not open '" + url + "'");
}
