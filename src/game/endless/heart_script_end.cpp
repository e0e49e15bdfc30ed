// The end of an endless run and what surrounds it: the end screen with the score and the best
// score (of the built-in list in the user record, of a custom word under the word itself), the
// spinning rings and the confetti of a new best, the interstitial after every third run, the
// pause menu and the ways out (restart, the level map, the main menu) and the back key.
#include <string>

#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/world.h"
#include "game/ads/ad_full_screen.h"
#include "game/core/button_spin.h"
#include "game/core/prefs_x.h"
#include "game/core/unit_class.h"
#include "game/endless/heart_script.h"
#include "game/gameplay/particle_system_celebration.h"
#include "game/gameplay/player.h"
#include "game/menu/main_menu_script.h"

namespace {

MainMenuScript* menu() {
  return MainMenuScript::instance.get();
}

void click() {
  if (MainMenuScript* m = menu()) m->startStopBtnClickedSound(MainMenuScript::SOUND_TYPE_BTN_CLICK);
}

void setActive(eng::Object* o, bool on) {
  if (o) o->setActive(on);
}

// The ended runs since the last interstitial, counting up to 2.
int playedRuns() {
  eng::Prefs* p = eng::Prefs::current();
  return p ? p->getInt(PrefsX::numPlayedInf, 0) : 0;
}
void setPlayedRuns(int n) {
  if (eng::Prefs* p = eng::Prefs::current()) p->setInt(PrefsX::numPlayedInf, n);
}

// Waits on the clock a pause does not stop, so the pause menu's texts still move.
constexpr double SCORE_LETTER_WAITS_IN[] = {0.08, 0.07, 0.06, 0.05, 0.04};
constexpr const char* SCORE_PREFIXES_IN[] = {"S: ", "Sc: ", "Sco: ", "Scor: ", "Score: "};
constexpr double SCORE_LETTER_WAITS_OUT[] = {0.02, 0.04, 0.04, 0.04, 0.04};
constexpr const char* SCORE_PREFIXES_OUT[] = {"Scor: ", "Sco: ", "Sc: ", "S: ", ""};

// The spin-down slows the rings by one degree per second each frame until they turn slower
// than this (it stops at 249).
constexpr float SPIN_DOWN_FLOOR = 250;
// The last hit lets the explosion play this long before the game stops.
constexpr double EXPLODE_SECONDS = 0.35;

}  // namespace

int HeartScript::score() const {
  const Player* pl = plScript.get();
  return pl ? pl->score : 0;
}

void HeartScript::stopHighScoreLoop() {
  if (!playerHasHighScore) return;
  if (MainMenuScript* m = menu())
    m->startStopLongSounds(MainMenuScript::SOUND_HIGH_SCORE, MainMenuScript::ACTION_SOUND_STOP,
                           true);
}

// ----- the end of a run -----

void HeartScript::endInfLvl(bool showEnemyExplode, bool normal) {
  if (normal) {
    // A run ends once: a second fatal report (a spike touched while the last hit still
    // explodes, a black hole after the spikes) would count the run twice and play its end again.
    if (runEnded) return;
    runEnded = true;
  }
  if (isCustomInf)
    endInfLvlCustom(showEnemyExplode, normal);
  else
    endInfLvlNotCustom(showEnemyExplode, normal);
}

void HeartScript::endInfLvlNotCustom(bool showEnemyExplode, bool normal) {
  MainMenuScript* m = menu();
  if (m) m->tryToShowActivateNewRocketMsg();
  const int s = score();
  int h = m ? m->userMain.highScore : 0;
  bool newBest = false;
  if (h < s) {
    if (m) {
      m->userMain.highScore = s;
      m->userMain.saveToPref(normal);
    }
    if (!normal) return;
    newBest = true;
    celebrate({r1HighScore});
    h = s;
  } else {
    if (!normal) return;
    if (m) m->playSoundOnce(MainMenuScript::SOUND_GAME_OVER);
  }
  if (LabelScoreTxt) {
    LabelScoreTxt->text = "SCORE: " + std::to_string(s) + "\nHIGH SCORE: " + std::to_string(h);
    setActive(&LabelScoreTxt->object(), true);
  }
  if (LabelCustomWord) setActive(&LabelCustomWord->object(), false);
  if (LabelScoreCustomWord) setActive(&LabelScoreCustomWord->object(), false);
  setActive(EndLevelMenu.get(), true);
  tryToShowFullAd(newBest, showEnemyExplode);
}

void HeartScript::endInfLvlCustom(bool showEnemyExplode, bool normal) {
  MainMenuScript* m = menu();
  if (m) m->tryToShowActivateNewRocketMsg();
  const std::string w = wordBank.empty() ? std::string() : wordBank[0];
  const int s = score();
  eng::Prefs* prefs = eng::Prefs::current();
  int h = prefs ? prefs->getInt(w, 0) : 0;
  bool newBest = false;
  if (h < s) {
    if (prefs) prefs->setInt(w, s);
    if (!normal) return;
    newBest = true;
    celebrate({r1HighScoreCustom, r1HighScoreCustom2});
    h = s;
  } else {
    if (!normal) return;
    if (m) m->playSoundOnce(MainMenuScript::SOUND_GAME_OVER);
  }
  if (LabelCustomWord) {
    LabelCustomWord->text = w;
    setActive(&LabelCustomWord->object(), true);
  }
  if (LabelScoreCustomWord) {
    LabelScoreCustomWord->text =
        "Score for this word: " + std::to_string(s) + "\nHigh score: " + std::to_string(h);
    setActive(&LabelScoreCustomWord->object(), true);
  }
  if (LabelScoreTxt) setActive(&LabelScoreTxt->object(), false);
  setActive(EndLevelMenu.get(), true);
  tryToShowFullAd(newBest, showEnemyExplode);
}

void HeartScript::tryToShowFullAd(bool isHighScore, bool showEnemyExplode) {
  if (UnitClass::isPremium) {
    normalEndInfLvlv(showEnemyExplode);
    return;
  }
  const int n = playedRuns();
  if (n < 2) {
    setPlayedRuns(n + 1);
    normalEndInfLvlv(showEnemyExplode);
    return;
  }
  adFullScreen* ads = adFullScreen::instance.get();
  if (!isHighScore && ads && ads->tryToShowAd()) {
    // The end screen waits under the advertisement; the game stays paused after it closes.
    if (Player* pl = plScript.get()) pl->startPauseGame(false);
    setPlayedRuns(0);
    return;
  }
  normalEndInfLvlv(showEnemyExplode);
}

void HeartScript::normalEndInfLvlv(bool showEnemyExplode) {
  Player* pl = plScript.get();
  if (!showEnemyExplode) {
    if (pl) pl->startPauseGame(false);
    return;
  }
  if (rbObj) rbObj->setVelocity({0, 0});
  if (pl) pl->stopAll();
  startRoutine(pauseAfterExplosion());
}

eng::Routine HeartScript::pauseAfterExplosion() {
  co_await eng::waitSeconds(EXPLODE_SECONDS);
  if (Player* pl = plScript.get()) pl->startPauseGame(false);
}

void HeartScript::checkToLoadFullScreenAd() {
  if (UnitClass::isPremium) return;
  MainMenuScript* m = menu();
  if (!m || !m->isOnline) return;
  adFullScreen* ads = adFullScreen::instance.get();
  if (!ads || ads->canShowAd()) return;
  if (playedRuns() > 1) ads->loadAd();
}

void HeartScript::endAdListener() {}
void HeartScript::chekToUnlockRocket(int) {}

// ----- the celebration of a new best -----

void HeartScript::celebrate(std::initializer_list<eng::Ref<eng::ui::RectTransform>> rings) {
  if (MainMenuScript* m = menu())
    m->startStopLongSounds(MainMenuScript::SOUND_HIGH_SCORE, MainMenuScript::ACTION_SOUND_PLAY,
                           true);
  for (const auto& r : rings)
    if (r) startRoutine(spinRing(r));
  startRoutine(spinDown());
}

eng::Routine HeartScript::spinRing(eng::Ref<eng::ui::RectTransform> r) {
  playerHasHighScore = true;
  if (ParticleSystemCelebration* c = ParticleSystemCelebration::instance.get())
    c->startCelebration();
  if (r) r->object().setActive(true);
  while (r) {
    eng::Transform& t = r->transform();
    t.setLocalRotation(t.localRotation() *
                       eng::Quat::eulerZ(-rotConst * eng::Time::unscaledDeltaTime()));
    co_await eng::nextFrame();
  }
}

eng::Routine HeartScript::spinDown() {
  rotConst = defRotCelebration;
  while (rotConst >= SPIN_DOWN_FLOOR) {
    rotConst -= 1;
    co_await eng::nextFrame();
  }
}

// ----- pause and resume -----

void HeartScript::pauseClicked(eng::ui::RectTransform* rect) {
  if (!allowLoadingScene) return;
  allowLoadingScene = false;
  click();
  Player* pl = plScript.get();
  if (pl) pl->startPauseGame(false);
  setActive(PauseMenu.get(), true);
  if (Score2Inf) Score2Inf->text = UnitClass::formatNumber(score());
  if (ScoreTextInfLvl) setActive(&ScoreTextInfLvl->object(), false);
  if (Score2Inf) setActive(&Score2Inf->object(), true);
  startRoutine(pauseClickedCo(eng::Ref<eng::ui::RectTransform>(rect)));
  // A score above the best is kept now, whatever happens to the run while it is paused.
  endInfLvl(false, false);
}

eng::Routine HeartScript::pauseClickedCo(eng::Ref<eng::ui::RectTransform> rect) {
  while (rect && rect->transform().localRotation().y > -0.9f &&
         rect->transform().localRotation().y < 0.9f) {
    buttonspin::turn(*rect, eng::Time::unscaledDeltaTime());
    co_await eng::nextFrame();
  }
  const std::string t = UnitClass::formatNumber(score());
  for (std::size_t i = 0; i < std::size(SCORE_PREFIXES_IN); ++i) {
    co_await eng::waitRealSeconds(SCORE_LETTER_WAITS_IN[i]);
    if (Score2Inf) Score2Inf->text = SCORE_PREFIXES_IN[i] + t;
  }
  if (rect) rect->transform().setLocalRotation({});
  allowLoadingScene = true;
}

void HeartScript::hidePauseMenu() {
  if (!allowLoadingScene) return;
  allowLoadingScene = false;
  click();
  if (Player* pl = plScript.get()) pl->startPauseGame(true);
  if (PauseMenu) {
    if (auto* a = PauseMenu->getComponent<eng::Animator>()) a->setTrigger("hide");
  }
  startRoutine(waitToHide());
}

eng::Routine HeartScript::waitToHide() {
  co_await eng::waitSeconds(0.3);
  const std::string t = UnitClass::formatNumber(score());
  for (std::size_t i = 0; i < std::size(SCORE_PREFIXES_OUT); ++i) {
    co_await eng::waitRealSeconds(SCORE_LETTER_WAITS_OUT[i]);
    if (Score2Inf) Score2Inf->text = SCORE_PREFIXES_OUT[i] + t;
  }
  allowLoadingScene = true;
  setActive(PauseMenu.get(), false);
  activeAstroStatus();
}

void HeartScript::activeAstroStatus() {
  if (ScoreTextInfLvl) setActive(&ScoreTextInfLvl->object(), true);
}

// ----- the back key -----

void HeartScript::backKey() {
  // Under one of the menu's dialogs the key is the dialog's.
  MainMenuScript* m = menu();
  if (!(m ? m->backKeyForScreens() : world().input().backKeyDown())) return;
  if (EndLevelMenu && EndLevelMenu->activeInHierarchy()) return;
  if (PauseMenu && PauseMenu->activeInHierarchy())
    hidePauseMenu();
  else
    pauseClicked(Settings.get());
}

// ----- the ways out -----

void HeartScript::RestartLevel(eng::ui::RectTransform*) {
  if (!allowLoadingScene) return;
  allowLoadingScene = false;
  stopHighScoreLoop();
  click();
  if (MainMenuScript* m = menu()) m->reloadInfLvl();
  allowLoadingScene = true;
}

void HeartScript::uloadInfAndLoadAllLevels(eng::ui::RectTransform* rect) {
  click();
  if (!allowLoadingScene) return;
  allowLoadingScene = false;
  stopHighScoreLoop();
  startRoutine(loadAllLevelsCo(eng::Ref<eng::ui::RectTransform>(rect)));
}

eng::Routine HeartScript::loadAllLevelsCo(eng::Ref<eng::ui::RectTransform> rect) {
  co_await eng::waitRealSeconds(0.01);
  auto load = world().loadSceneAsync(MainMenuScript::allLvlsIndex);
  if (load->failed) {
    eng::logError("endless run: cannot open the level map: " + load->error);
    allowLoadingScene = true;
    co_return;
  }
  while (!load->isDone) {
    if (rect) buttonspin::turn(*rect, eng::Time::unscaledDeltaTime());
    co_await eng::nextFrame();
  }
  allowLoadingScene = true;
  world().unloadSceneAsync(MainMenuScript::infIndex);
}

void HeartScript::offerFactoryExit() {
  MainMenuScript::endlessOpenFactory = [] {
    HeartScript* h = instance.get();
    if (!h) return false;
    h->loadMainMenu(true);
    return true;
  };
}

void HeartScript::withdrawFactoryExit() {
  if (instance == this || !instance) MainMenuScript::endlessOpenFactory = nullptr;
}

void HeartScript::loadMainMenu(bool openRocketFactory) {
  click();
  stopHighScoreLoop();
  if (MainMenuScript* m = menu()) m->loadMainMenu(MainMenuScript::infIndex, openRocketFactory);
}
