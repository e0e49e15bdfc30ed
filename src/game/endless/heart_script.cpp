/*
 * Runs the endless level: chooses and places letter shapes, counts hearts, sounds the spike
 * warning and wires the overlay's buttons. awake collects the letter shapes and overlay elements
 * that start then uses to place the first letter. From there the trigger zones drive the run: a
 * letter leaving the lower zone brings in the next one, and one leaving the top zone is hidden,
 * which makes it available for reuse. Link passes the rocket's requests on to the run, and every
 * frame the distance to the spikes decides whether the warning sounds.
 */
#include "game/endless/heart_script.h"

#include <algorithm>
#include <utility>

#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/render/sprite_renderer.h"
#include "engine/ui/selectable.h"
#include "engine/world.h"
#include "game/core/prefs_x.h"
#include "game/gameplay/player.h"
#include "game/menu/main_menu_script.h"

namespace {

// How long a zone and a heart loss stay shut after they reacted (game time).
constexpr double ZONE_SHUT = 0.5;
constexpr double HEART_SHUT = 0.1;

void stopWarning() {
  if (MainMenuScript* menu = MainMenuScript::instance.get())
    menu->startStopLongSounds(MainMenuScript::SOUND_INFINITY_WARNING,
                              MainMenuScript::ACTION_SOUND_STOP, true);
}

}  // namespace

// ----- creation -----

void HeartScript::awake() {
  instance = this;
  link_ = std::make_shared<Link>(*this);
  EndlessLink::current = link_.get();
  offerFactoryExit();
  once = true;
  if (rbObj) rbObj->setVelocity({0, velocityUp});
  wireOverlay();
  // Read once; spikesWarning measures against this stored height, not the current position of the
  // spikes.
  if (spikesAnimator) spikesY = spikesAnimator->transform().position().y;
  if (WImgMenu) {
    WImgMenu->setActive(true);
    if (auto* fade = WImgMenu->getComponent<eng::Animator>()) fade->setTrigger("MenuFadeTrigger");
    startRoutine(wImage());
  }
  portalsUpcoming.clear();
  englishLetters.clear();
  if (rbObj) {
    // The order in which shapes are found matters: getNextLetter pairs englishLetters[i] with
    // alphabet[i], so reordering the letters in the scene would show the wrong shapes.
    for (auto* col : rbObj->object().getComponentsInChildren<eng::PolygonCollider2D>(true)) {
      if (col->object().tag != "Letter") continue;
      englishLetters.emplace_back(&col->object());
      for (auto* mask : col->object().getComponentsInChildren<eng::SpriteMask>(true))
        if (mask->object().tag == "LetterVector") mask->isCustomRangeActive = true;
    }
  }
}

// Finds elements by object name, so renaming one in the scene leaves its field unset or its button
// dead without an error. The handlers hold checked references and do nothing once the run is gone.
void HeartScript::wireOverlay() {
  if (!LevelUI) return;
  eng::Ref<HeartScript> self(this);
  auto onClick = [](eng::Object& o, std::function<void()> f) {
    if (auto* b = o.getComponent<eng::ui::Button>()) b->onClick.addListener(std::move(f));
  };
  for (auto* r : LevelUI->getComponentsInChildren<eng::ui::RectTransform>(true)) {
    eng::Object& o = r->object();
    const std::string& n = o.name;
    eng::Ref<eng::ui::RectTransform> rect(r);
    if (n == "Score2Inf") {
      Score2Inf = o.getComponent<eng::ui::Text>();
    } else if (n == "RestartButton") {
      restartButton = r;
      onClick(o, [self, rect] {
        if (self) self->RestartLevel(rect.get());
      });
    } else if (n == "LabelCustomWord") {
      LabelCustomWord = o.getComponent<eng::ui::Text>();
    } else if (n == "AstroNum") {
      AstroNumTxt = o.getComponent<eng::ui::Text>();
    } else if (n == "MainMenuButton") {
      mainMenuButton = r;
      onClick(o, [self] {
        if (self) self->loadMainMenu(false);
      });
    } else if (n == "Settings") {
      Settings = r;
      onClick(o, [self, rect] {
        if (self) self->pauseClicked(rect.get());
      });
    } else if (n == "bonusScore") {
      bonusScoreInfLvl = &o;
    } else if (n == "Score") {
      ScoreTextInfLvl = o.getComponent<eng::ui::Text>();
    } else if (n == "EndLevelMenu") {
      EndLevelMenu = &o;
    } else if (n == "LabelScoreCustomWord") {
      LabelScoreCustomWord = o.getComponent<eng::ui::Text>();
    } else if (n == "LabelScore") {
      LabelScoreTxt = o.getComponent<eng::ui::Text>();
    } else if (n == "ClockLine") {
      ClockLineInfLvl = o.getComponent<eng::ui::Image>();
    } else if (n == "PauseMenu") {
      PauseMenu = &o;
    } else if (n == "StartButton") {
      StartButton = r;
      onClick(o, [self] {
        if (self) self->hidePauseMenu();
      });
    } else if (n == "All Levels") {
      allLevelsButton = r;
      onClick(o, [self, rect] {
        if (self) self->uloadInfAndLoadAllLevels(rect.get());
      });
    }
  }
}

// Keeps allowLoadingScene false for the 0.4 seconds before the fade image is hidden.
eng::Routine HeartScript::wImage() {
  allowLoadingScene = false;
  co_await eng::waitSeconds(0.4);
  if (WImgMenu) WImgMenu->setActive(false);
  allowLoadingScene = true;
}

void HeartScript::start() {
  MainMenuScript* menu = MainMenuScript::instance.get();
  if (menu) menu->setBgVelocity(bgVelocity);
  plScript = Player::ofScene(object().scene());
  Player* pl = plScript.get();
  if (pl) {
    EndlessHud hud{bonusScoreInfLvl, ClockLineInfLvl, AstroNumTxt, ScoreTextInfLvl};
    pl->confInfElements(hud, rbObj ? rbObj->velocity() : eng::Vec2{});
  }
  if (PrefsX::GetBool("custom", false)) {
    isCustomInf = true;
    // Guarantees an entry 0 to overwrite; further entries already in the list stay and are played
    // after the custom word.
    if (wordBank.empty()) wordBank.emplace_back();
    eng::Prefs* p = eng::Prefs::current();
    wordBank[0] = p ? p->getString("customWord", "ERROR") : std::string("ERROR");
    // Without a store or a saved word, the run spells the letters of ERROR itself.
    if (!p || !p->hasKey("customWord")) wordBank[0] = "ERROR";
  } else {
    isCustomInf = false;
    wordBank = defaultWords;
  }
  // getNextLetter advances before it reads in custom mode, so -1 makes the first letter index 0.
  curLetterBrNum = -1;
  eng::Object* letter = getNextLetter();
  if (letter) {
    letter->setActive(true);
    const float scbY = pl ? pl->scbY : 5.0f;
    // With scbY at 5 the first letter stands at height -4.7. It is placed before the player is
    // configured with it.
    letter->transform().setPosition({0, 0.3f - scbY, 0});
    curLetter = letter;
    if (pl) {
      pl->changeRainbowParent(*letter);
      pl->confPlayerInf(*letter);
    }
  } else {
    eng::logError("endless run: no letter shape for the first letter");
  }
  if (menu) menu->setAstroNumBefore();
  checkToLoadFullScreenAd();
}

void HeartScript::onDestroy() {
  // Leaving the run with the warning on (a button pressed while the last hit still explodes)
  // would leave it looping over the map, the music ducked under it.
  if (!switchPlay) {
    switchPlay = true;
    stopWarning();
  }
  withdrawFactoryExit();
  instance.release(this);
  // Cleared only if it still points to this run's link, so a link published by another run in the
  // meantime is left alone.
  if (link_ && EndlessLink::current.get() == link_.get()) EndlessLink::current = nullptr;
}

// ----- letters -----

eng::Object* HeartScript::getNextLetter() {
  if (wordBank.empty()) return nullptr;
  if (isCustomInf) {
    // Spells each entry in order. For the single entry "CAT" the index runs 0, 1, 2, then 3 wraps
    // to 0 and moves to the next entry; being past the last one, that reshuffles the list and
    // starts again at entry 0.
    curLetterBrNum += 1;
    if (curLetterBrNum >= static_cast<std::int32_t>(wordBank[curPhraseNum].size())) {
      curLetterBrNum = 0;
      curPhraseNum += 1;
      if (curPhraseNum >= static_cast<std::int32_t>(wordBank.size())) {
        // A fresh random key per entry, then the entries in the order of their keys.
        std::vector<std::pair<double, std::string>> keyed;
        for (auto& w : wordBank) keyed.emplace_back(rnd->nextDouble(), std::move(w));
        std::stable_sort(keyed.begin(), keyed.end(),
                         [](const auto& x, const auto& y) { return x.first < y.first; });
        for (std::size_t i = 0; i < keyed.size(); ++i) wordBank[i] = std::move(keyed[i].second);
        curPhraseNum = 0;
      }
    }
  } else {
    curLetterBrNum = rnd->next(0, 26);
  }
  const std::string& entry = wordBank[static_cast<std::size_t>(curPhraseNum)];
  // The random index above does not depend on the entry's length, so a short entry is caught here
  // and yields no letter.
  if (curLetterBrNum < 0 || curLetterBrNum >= static_cast<std::int32_t>(entry.size())) {
    eng::logError("endless run: the word list entry \"" + entry + "\" has no letter " +
                  std::to_string(curLetterBrNum));
    return nullptr;
  }
  const char letter = entry[static_cast<std::size_t>(curLetterBrNum)];
  eng::Object* result = nullptr;
  // The search does not stop at a match: if the alphabet lists a letter twice, the later usable
  // shape wins.
  for (std::size_t i = 0; i < alphabet.size(); ++i) {
    if (alphabet[i] != letter || i >= englishLetters.size() || !englishLetters[i]) continue;
    eng::Object* shape = englishLetters[i].get();
    if (!shape->activeSelf()) {
      result = shape;
      continue;
    }
    // The shape is on screen: a hidden copy of it, or a new one.
    eng::Object* spare = nullptr;
    // Needed when a letter repeats while still visible, as the second R of ERROR can: moving the
    // visible shape would pull it out from under the rocket.
    eng::Object& container = rbObj ? rbObj->object() : *shape->parent();
    for (auto* t : container.getComponentsInChildren<eng::Transform>(true)) {
      eng::Object& o = t->object();
      if (&o != &container && o.name == shape->name && !o.activeSelf()) spare = &o;
    }
    if (!spare) {
      eng::Object& copy = instantiate(*shape, &container);
      // Spares are found by exact name, so the copy must keep it; under another name it would
      // never be reused and each repeat would add one more object.
      copy.name = shape->name;
      copy.setActive(false);
      // A visible shape may be carrying the rainbow and portal helper objects, and the copy must
      // not have its own. They are gathered first and detached afterwards, so the children are not
      // changed while being walked.
      std::vector<eng::Object*> doomed;
      for (auto* t : copy.getComponentsInChildren<eng::Transform>(true)) {
        eng::Object& o = t->object();
        if (&o != &copy && (o.tag == "Rainbow" || o.name == "tToObj" || o.name == "tFromObj"))
          doomed.push_back(&o);
      }
      // Out of the copy at once (destruction waits for the end of the frame).
      for (eng::Object* o : doomed) {
        o->setActive(false);
        o->setParent(nullptr, false);
        world().destroy(*o);
      }
      spare = &copy;
    }
    result = spare;
  }
  if (!result) {
    eng::logError(std::string("endless run: no shape for the letter '") + letter + "'");
    return nullptr;
  }
  if (result->name == "S") result->transform().setLocalEulerAngles({0, 0, -180});
  return result;
}

void HeartScript::enableNextLetter(eng::Object& gObject) {
  Player* pl = plScript.get();
  const float scbY = pl ? pl->scbY : 5.0f;
  if (once) {
    // Fixed at the first call, so the extra gap between letters stays the same for the run.
    kDelta = scbY / 1.2f;
    once = false;
  }
  eng::Object* g2 = getNextLetter();
  if (!g2) return;
  const float y = gObject.parent() ? gObject.parent()->transform().position().y : 0;
  // Subtracting the container's height cancels its movement. With scbY 5 the gap is about 4.17, so
  // a container at height 3 gives a local height of -12.17, which is 9.17 below the world's origin
  // if the container is neither scaled nor rotated.
  g2->transform().setLocalPosition({0, -y - scbY - kDelta, 0});
  g2->setActive(true);
  if (pl) pl->changeRainbowParent(*g2);
  portalsUpcoming.emplace_back(eng::Ref<eng::Object>(&gObject), eng::Ref<eng::Object>(g2));
}

// ----- hearts -----

void HeartScript::increaseHeart() {
  static constexpr const char* ADD[] = {"add1st", "add2nd", "add3th"};
  if (heartNum >= 3) return;
  // The count before the gain picks the trigger: 0 plays add1st, 2 plays add3th. It can be -1
  // after a hit with no hearts left, which must not be used as an index.
  if (anim && heartNum >= 0) anim->setTrigger(ADD[heartNum]);
  heartNum += 1;
}

void HeartScript::decreaseHeart() {
  static constexpr const char* REMOVE[] = {"remove1st", "remove2nd", "remove3th"};
  // After a hit, further ones are ignored for 0.1 seconds, so several reports of one collision
  // cost a single heart.
  if (!a) return;
  a = false;
  startRoutine(allow());
  // The last heart can be lost without ending the run; the next hit ends it. With 2 hearts a hit
  // plays remove2nd and leaves 1.
  if (heartNum <= 0) {
    endInfLvl(true, true);
  } else if (anim && heartNum <= 3) {
    anim->setTrigger(REMOVE[heartNum - 1]);
  }
  heartNum -= 1;
}

eng::Routine HeartScript::allow() {
  co_await eng::waitSeconds(HEART_SHUT);
  a = true;
}

// ----- every frame -----

void HeartScript::update() {
  spikesWarning();
  backKey();
}

void HeartScript::spikesWarning() {
  Player* pl = plScript.get();
  // A run that has ended is over, even while its last hit still explodes before the pause.
  if (Player::runGame && pl && !runEnded) {
    const float d = spikesY - pl->transform().position().y;
    const bool near = d < pl->scbY / 2.1f;
    if (spikesAnimator) spikesAnimator->setBool("bool", near);
    // switchPlay is true while the warning is silent, so the sound calls go out only when the
    // state changes, not every frame. With scbY at 5 the warning starts when the rocket is less
    // than about 2.38 below the spikes.
    if (near && switchPlay) {
      switchPlay = false;
      if (MainMenuScript* menu = MainMenuScript::instance.get())
        menu->startStopLongSounds(MainMenuScript::SOUND_INFINITY_WARNING,
                                  MainMenuScript::ACTION_SOUND_PLAY, true);
    } else if (!near && !switchPlay) {
      switchPlay = true;
      stopWarning();
    }
  } else if (!switchPlay) {
    // Also silences the warning when the game stops running; if it resumes close to the spikes,
    // the next frame starts it again.
    switchPlay = true;
    stopWarning();
  }
}

// ----- what the rocket sees -----

eng::Vec2 HeartScript::Link::containerVelocity() const {
  return h_.rbObj ? h_.rbObj->velocity() : eng::Vec2{};
}
float HeartScript::Link::velocityUp() const {
  return h_.velocityUp;
}
eng::Vec2 HeartScript::Link::getXYpos(eng::Object* letter) const {
  return letter ? h_.getXYpos(*letter) : eng::Vec2{};
}
void HeartScript::Link::increaseHeart() {
  h_.increaseHeart();
}
void HeartScript::Link::decreaseHeart() {
  h_.decreaseHeart();
}
void HeartScript::Link::endInfLvl(bool a, bool b) {
  h_.endInfLvl(a, b);
}
// Only this route, taken by the rocket, moves curLetter on and counts a letter; the middle trigger
// zone calls the run's checkForNextPortal directly and counts nothing.
void HeartScript::Link::checkForNextPortal() {
  // The rocket has come out in the letter of the entry portal.
  if (h_.portal2 && h_.portal2->parent()) {
    h_.curLetter = h_.portal2->parent();
    ++h_.lettersPassed;
  }
  h_.checkForNextPortal();
}

// ----- trigger zones -----

void ColliderScript::onTriggerExit2D(eng::Collider2D& other) {
  if (other.object().tag != "Letter") return;
  letterLeft(other.object());
}

// Each zone has its own flag and closes on its first reaction, so a letter with several colliders
// leaving together is handled once. Zones stay independent: closing the top one does not block the
// lower one.
void ColliderScript::letterLeft(eng::Object& letter) {
  HeartScript* hs = HeartScript::instance.get();
  switch (colliderIndex) {
    case COL_TOP:
      if (!allow0) return;
      allow0 = false;
      letter.setActive(false);
      if (hs && hs->plScript) hs->plScript->removeRainbow(letter);
      break;
    case COL_DOWN:
      if (!allow1) return;
      allow1 = false;
      if (hs) hs->enableNextLetter(letter);
      break;
    case COL_INF_MIDDLE:
      if (!allow2) return;
      allow2 = false;
      if (hs) hs->checkForNextPortal();
      break;
    default:
      return;
  }
  // Reached only by a zone that has just closed; the early returns keep ignored exits from
  // starting more timers.
  startRoutine(reopen(colliderIndex));
}

// The zone is passed by value, so the timer reopens the one that started it even if colliderIndex
// changes during the wait.
eng::Routine ColliderScript::reopen(std::int32_t zone) {
  co_await eng::waitSeconds(ZONE_SHUT);
  if (zone == COL_TOP) allow0 = true;
  if (zone == COL_DOWN) allow1 = true;
  if (zone == COL_INF_MIDDLE) allow2 = true;
}
