// The level map: the strip of planets, the grid of 30 level buttons redrawn for the planet in
// view, the skip badge, swipes, and the dark look of some levels with the tint of their hints.
#include <algorithm>
#include <cmath>

#include "engine/prefs.h"
#include "engine/ui/selectable.h"
#include "engine/world.h"
#include "game/gameplay/color_hsv.h"
#include "game/levels/fade_in_out_script.h"
#include "game/levels/game_manager.h"
#include "game/levels/planets.h"
#include "game/menu/main_menu_script.h"

namespace {

MainMenuScript* menu() {
  return MainMenuScript::instance.get();
}

struct StripTarget {
  float left, right;
};
// Left and right offsets that bring a planet into view. They always lie 1776 apart, as in -619 and
// 1157, so moving the strip keeps its width. Planet 6 shares the place of 5, so a swipe past the
// end stays there.
StripTarget stripTarget(int planet) {
  switch (planet) {
    case 3:
      return {-619, 1157};
    case 4:
      return {-1217, 559};
    case 5:
    case 6:
      return {-1776, 0};
    default:
      return {0, 1776};
  }
}

void onClick(eng::Object& o, std::function<void()> f) {
  if (auto* b = o.getComponent<eng::ui::Button>()) {
    // Listeners already on the button are dropped first, so one click runs one action.
    b->onClick.removeAllListeners();
    b->onClick.addListener(std::move(f));
  }
}

// A label's place in its button. The layout moves the anchored position along with the local
// position, so writing both would move the label twice: only the anchored position is written.
void placeLabel(eng::ui::Text& label, eng::Vec2 pos) {
  if (auto* r = label.object().getComponent<eng::ui::RectTransform>())
    r->anchoredPosition = pos;
  else
    label.object().transform().setLocalPosition({pos.x, pos.y, 0});
}

std::vector<std::string> range(int from, int to) {
  std::vector<std::string> out;
  for (int i = from; i <= to; ++i) out.push_back(std::to_string(i));
  return out;
}

}  // namespace

// ----- label lists -----

const std::vector<std::string>& GameManager::allLetters() {
  static const std::vector<std::string> v = {"A", "B", "C", "D", "E", "F", "G", "H", "I",
                                             "J", "K", "L", "M", "N", "O", "P", "Q", "R",
                                             "S", "T", "U", "V", "W", "X", "Y", "Z"};
  return v;
}
const std::vector<std::string>& GameManager::allLettersGreek() {
  static const std::vector<std::string> v = {"α", "β", "γ", "δ", "ε", "ζ", "η", "θ", "ι",
                                             "κ", "λ", "μ", "ν", "Ξ", "ξ", "ο", "π", "ρ",
                                             "Σ", "σ", "ς", "τ", "υ", "φ", "χ", "ψ", "ω"};
  return v;
}
const std::vector<std::string>& GameManager::allLettersSrb() {
  static const std::vector<std::string> v = {"а", "б", "в", "г", "д", "ђ", "е", "ж", "з", "и",
                                             "ј", "к", "л", "љ", "м", "н", "њ", "о", "п", "р",
                                             "с", "т", "ћ", "у", "ф", "х", "ц", "ч", "џ", "ш"};
  return v;
}
const std::vector<std::string>& GameManager::allLettersNum() {
  static const std::vector<std::string> v = range(1, 26);
  return v;
}
const std::vector<std::string>& GameManager::allLettersGreekNum() {
  static const std::vector<std::string> v = range(27, 53);
  return v;
}
const std::vector<std::string>& GameManager::allLettersSrbNum() {
  static const std::vector<std::string> v = range(54, 83);
  return v;
}

// A list needs at least as many labels as its planet has levels, because changePlanet() reads one
// for each level. The letter and number lists of a planet match in length: 26, 27 and 30.
const std::vector<std::string>& GameManager::labelsOf(int planet) const {
  switch (planet) {
    case 3:
      return numOrLetter ? allLettersGreekNum() : allLettersGreek();
    case 4:
      return numOrLetter ? allLettersSrbNum() : allLettersSrb();
    default:
      return numOrLetter ? allLettersNum() : allLetters();
  }
}

// ----- gradient -----

eng::Color GameManager::Gradient::next() {
  // Blue climbs from 0 in steps of 0.115 and passes 1 on the ninth call. From the tenth on green
  // falls while red climbs, and once red has passed 1 blue falls instead. The flag keeps blue from
  // climbing again when it drops back under 1. Components may leave the range 0 to 1.
  if (b <= 1 && !flag) {
    b += 0.115f;
  } else {
    flag = true;
    g -= 0.076f;
    if (r > 1)
      b -= 0.115f;
    else
      r += 0.115f;
  }
  // Colours with two or more components at or past a limit are made a little more transparent. The
  // first call gives red 0, green 1 and blue 0.115, so two are at a limit and alpha is 0.8. The
  // tenth has only blue past 1 and gets 0.9.
  int extremes = 0;
  for (float c : {r, g, b})
    if (c <= 0 || c >= 1) ++extremes;
  return {r, g, b, extremes >= 2 ? 0.8f : 0.9f};
}

eng::Color GameManager::gradientColor(int k) {
  // Replays a fresh gradient k times, so the running gradient_ of the map is not advanced.
  Gradient g;
  eng::Color c;
  for (int i = 0; i < k; ++i) c = g.next();
  return c;
}

// ----- map start -----

void GameManager::mapStart() {
  eng::Time::setTimeScale(1);
  instance = this;
  // No strip position stands for planet 0, so the first changePlanet() is not dismissed as
  // unchanged.
  selectedPlanet = 0;
  MainMenuScript* m = menu();
  if (m) m->changableBgVelocity = bgVelocity;
  currentLevel = MAP_SCENE;
  if (WImgMenu) WImgMenu->setActive(false);
  if (LevelUI) LevelUI->setActive(false);
  if (ScrollArea) ScrollArea->setActive(true);

  gradient_ = {};
  buttons_.clear();
  if (gridView && buttonTemplate) {
    // Thirty is the length of the longest label list. The buttons are made once, and
    // changePlanet() relabels them and shows as many as the planet has levels.
    for (int i = 0; i < 30; ++i) {
      eng::Object& b = world().instantiate(*buttonTemplate, gridView.get());
      b.name = "LevelBtn" + std::to_string(i);
      b.transform().setLocalScale({1, 1, 1});
      b.transform().setLocalPosition({0, 0, 0});
      // This first colour matters later: changePlanet() takes the hue of a locked button from it.
      if (auto* img = b.getComponent<eng::ui::Image>()) img->color = gradient_.next();
      b.setActive(i < 27);
      // The callbacks hold a Ref and test it, so a click does nothing if the controller is gone.
      // The captured i is the index from 0 that ButtonClicked() adds to the planet's first level.
      eng::Ref<GameManager> self(this);
      onClick(b, [self, i] {
        if (self) self->ButtonClicked(i, false);
      });
      buttons_.emplace_back(&b);
    }
  }

  eng::Ref<GameManager> self(this);
  if (ContHorRect) {
    for (auto* r : ContHorRect->object().getComponentsInChildren<eng::ui::RectTransform>(true)) {
      eng::Object& o = r->object();
      if (o.name == "BackBtn") {
        backBtn = r;
        onClick(o, [self] {
          if (self) self->loadMainMenu(false);
        });
      }
      static const char* PLANET_BTNS[] = {"01w", "02w", "03w", "04w"};
      for (int p = 0; p < 4; ++p) {
        if (o.name != PLANET_BTNS[p]) continue;
        // The four planet buttons stand for planets 2 to 5, hence the offset of 2.
        onClick(o, [self, p] {
          if (self) self->centerHorScrollRect(p + 2);
        });
      }
    }
  }

  if (LevelUI) {
    for (auto* r : LevelUI->getComponentsInChildren<eng::ui::RectTransform>(true)) {
      eng::Object& o = r->object();
      const std::string& n = o.name;
      if (n == "All Levels") {
        onClick(o, [self] {
          if (self) self->loadAllLevels(true);
        });
      } else if (n == "StartButton") {
        StartButton = r;
        onClick(o, [self] {
          if (self) self->hidePauseMenu();
        });
      } else if (n == "PauseMenu") {
        PauseMenu = &o;
      } else if (n == "AstroImg") {
        AstroImg = &o;
      } else if (n == "AstroNum2Dark") {
        AstroNumTxt2Dark = o.getComponent<eng::ui::Text>();
      } else if (n == "MainMenuButton") {
        onClick(o, [self] {
          if (self) self->loadMainMenu(false);
        });
      } else if (n == "Settings") {
        Settings = r;
        eng::Ref<eng::ui::RectTransform> rect(r);
        onClick(o, [self, rect] {
          if (self) self->pauseClicked(rect.get());
        });
      } else if (n == "AstroNum2") {
        AstroNumTxt2 = o.getComponent<eng::ui::Text>();
      } else if (n == "RestartButton") {
        restartButton = r;
        onClick(o, [self] {
          if (self) self->RestartLevel(true);
        });
      } else if (n == "AstroNum") {
        AstroNumTxt = o.getComponent<eng::ui::Text>();
      }
    }
  }

  // Mutes the click of the opening slide, which nobody pressed. LerpObject() turns the sound on
  // again once it moves the strip.
  doBtnSound = false;
  centerHorScrollRect(autoLoadLvlBuildIndex);
  eng::Prefs* prefs = eng::Prefs::current();
  autoLoadLvlBuildIndex = prefs ? prefs->getInt("autoLoadLvl", 0) : 0;
  if (autoLoadLvlBuildIndex == 4) {
    // Cleared before the load starts, so the request is served once and not at every visit to the
    // map.
    if (prefs) prefs->setInt("autoLoadLvl", 0);
    // Must be set before the call below, which then places the strip at once instead of sliding
    // it. Left offset 0 gives planet 2, changePlanet(2) finds the planet it waits for, and
    // ButtonClicked(4, true) opens the level.
    shouldAutoLoadLvl = true;
    autoLoadLvlWhenHitPlanet = 2;
    centerHorScrollRect(2);
  }
  refreshBanners();
}

// ----- planets -----

int GameManager::planetOfOffset(float left) {
  // The limits lie roughly halfway between the resting places 0, -619, -1217 and -1776, which give
  // planets 2, 3, 4 and 5. The test for -1450 has to precede the one for -900, or planet 5 would
  // be taken for 4.
  if (left > -300) return 2;
  if (left < -1450) return 5;
  if (left < -900) return 4;
  return 3;
}

int GameManager::skipCandidate() const {
  MainMenuScript* m = menu();
  if (!m) return 0;
  const UserClass& u = m->userMain;
  // A skip is offered only while the newest open level is the one the player fails on. With both
  // at 12 and enough deaths the answer is 13, and once 13 is open it is 0.
  if (u.unlockedLvl == u.diedOnWhatLvl && u.numOfDeathOnLvl >= skipLvlAfterHowMany)
    return u.diedOnWhatLvl + 1;
  return 0;
}

void GameManager::changePlanet(int planet, bool force) {
  // Force redraws the planet already in view, which is needed after a level has been unlocked.
  if (planet == selectedPlanet && !force) return;
  selectedPlanet = planet;
  const int skip = skipCandidate();
  // Hidden on each redraw. Only buildSkipBtn() shows it again, when the candidate is among the
  // buttons of this planet.
  if (SkipLvlImgExist) SkipLvlImgExist->setActive(false);

  const planets::Planet* levels = planets::planet(planet);
  if (levels && gridView) {
    const int base = levels->firstLevel;
    const int count = levels->lastLevel - levels->firstLevel + 1;
    const auto& labels = labelsOf(planet);
    MainMenuScript* m = menu();
    const int unlocked = m ? m->userMain.unlockedLvl : planets::FIRST_LEVEL;
    // Starting over gives the first open button the same colour on each redraw, whatever was drawn
    // before.
    gradient_ = {};
    auto texts = gridView->getComponentsInChildren<eng::ui::Text>(true);
    // The position of a text in this list is taken as the index of its button, so a second text in
    // the button template would shift the labels and levels.
    for (std::size_t idx = 0; idx < texts.size() && idx < 30; ++idx) {
      const int i = static_cast<int>(idx);
      eng::ui::Text& label = *texts[idx];
      eng::Object* button = label.object().parent();
      if (!button) continue;
      auto* img = button->getComponent<eng::ui::Image>();
      const int level = base + i;
      if (unlocked < level) {
        if (img) {
          float h, s, v;
          hsv::fromRgb(img->color, h, s, v);
          // Keeps the hue and sets saturation to one half at full brightness, so a locked button
          // is a pale form of its own colour and repeated redraws do not fade it further.
          img->color = hsv::toRgb(h, 0.5f, 1, 1);
          if (spriteLvl.size() > 1) MainMenuScript::applySprite(*img, spriteLvl[1]);
        }
        label.fontSize = 45;
        placeLabel(label, {60, 12});
        if (level == skip) buildSkipBtn(*button);
      } else {
        if (img && !spriteLvl.empty()) MainMenuScript::applySprite(*img, spriteLvl[0]);
        label.fontSize = numOrLetter ? fontSize : 110;
        placeLabel(label, {0, 0});
        // Advanced for open buttons only; locked ones take no step of the gradient.
        eng::Color c = gradient_.next();
        if (img) img->color = c;
      }
      // A planet shows as many buttons as it has levels.
      if (i < count) label.text = labels[idx];
      button->setActive(i < count);
    }
  }
  if (CoomingSoonTxt) CoomingSoonTxt->setActive(planet == 5);
  if (gridView) gridView->setActive(planet != 5);

  if (shouldAutoLoadLvl && selectedPlanet == autoLoadLvlWhenHitPlanet) {
    // Cleared before the call so that a later planet change cannot start the level again. It also
    // lets centerHorScrollRect() slide the strip once more.
    shouldAutoLoadLvl = false;
    ButtonClicked(autoLoadLvlBuildIndex, true);
  }
}

void GameManager::buildSkipBtn(eng::Object& t) {
  // One badge serves the whole map. It is created on first use and afterwards moved to whichever
  // button needs it.
  if (!SkipLvlImgExist && SkipLvlImg) {
    SkipLvlImgExist = &world().instantiate(*SkipLvlImg, &t);
    SkipLvlImgExist->name = "SkipLvlImgExist";
  }
  if (!SkipLvlImgExist) return;
  SkipLvlImgExist->setParent(&t, false);
  SkipLvlImgExist->transform().setLocalScale({1, 1, 1});
  // As with the labels, the anchored position alone places it (the local one would add to it).
  if (auto* r = SkipLvlImgExist->getComponent<eng::ui::RectTransform>())
    r->anchoredPosition = {};
  else
    SkipLvlImgExist->transform().setLocalPosition({0, 0, 0});
  SkipLvlImgExist->setActive(true);
}

// ----- the strip -----

void GameManager::centerHorScrollRect(int i) {
  if (i > 6 || i < 0) return;
  // Planet 1 stands for the step left of the first planet, so a right swipe on planet 2 presses
  // the back button and leaves the map.
  if (i == 1) {
    if (backBtn) {
      if (auto* b = backBtn->object().getComponent<eng::ui::Button>()) b->onClick.invoke();
    }
    return;
  }
  StripTarget t = stripTarget(i);
  if (shouldAutoLoadLvl) {
    if (ContHorRect) {
      ContHorRect->setOffsetMin({t.left, 0});
      ContHorRect->setOffsetMax({t.right, 0});
    }
    onValueChange();
  } else {
    // A slide still running would go on writing the same offsets, so it is stopped before the new
    // one starts.
    stopRoutine(lerpCo_);
    // LerpObject() takes the right side with its sign reversed and turns it back when writing:
    // 1157 for planet 3 is passed as -1157 and ends as 1157.
    lerpCo_ = startRoutine(LerpObject(t.left, -t.right));
  }
}

eng::Routine GameManager::LerpObject(float left, float right) {
  if (!ContHorRect) co_return;
  const eng::Vec2 sl = ContHorRect->offsetMin();
  const eng::Vec2 sr = ContHorRect->offsetMax();
  if (left == sl.x || right == sr.x) co_return;
  if (doBtnSound) click();
  doBtnSound = true;
  // The time grows with the distance, at 1000 units a second, within limits. A slide of 619 units
  // would take 0.62 seconds and is cut to 0.35, while one of 50 is stretched to 0.11.
  const float T = std::clamp(std::fabs(left - sl.x) / 1000.0f, 0.11f, 0.35f);
  float t = 0;
  while (t <= T) {
    t += eng::Time::deltaTime();
    // The step that runs past T is capped at 1, so the strip ends on its target whatever the frame
    // time.
    float f = std::min(t / T, 1.0f);
    if (!ContHorRect) co_return;
    ContHorRect->setOffsetMin({eng::lerp(sl.x, left, f), eng::lerp(sl.y, 0, f)});
    ContHorRect->setOffsetMax({eng::lerp(sr.x, -right, f), eng::lerp(sr.y, 0, f)});
    co_await eng::nextFrame();
  }
}

void GameManager::onValueChange() {
  if (!ContHorRect) return;
  // Called as the strip moves, so the buttons are redrawn when it crosses a limit between two
  // planets and not only when it comes to rest.
  changePlanet(planetOfOffset(ContHorRect->offsetMin().x), false);
}

void GameManager::SwipeCheck() {
  auto& input = world().input();
  if (input.touchCount() == 0) return;
  const eng::Touch& t = input.getTouch(0);
  if (t.phase == eng::TouchPhase::Began) {
    // A press whose y lies within 400 of the screen height starts no swipe, and clearing allowDrag
    // makes its release be ignored as well.
    if (t.position.y < static_cast<float>(world().camera().screenHeight()) - 400) {
      allowDrag = true;
      firstPressPos = t.position;
    } else {
      allowDrag = false;
    }
    return;
  }
  if (t.phase == eng::TouchPhase::Ended && allowDrag) {
    secondPressPos = t.position;
    currentSwipe = secondPressPos - firstPressPos;
    // A swipe needs more than 200 sideways and less than 220 up or down. A move of (-250, 100)
    // goes to the next planet, while (-250, 300) does nothing.
    const bool flat = currentSwipe.y > -220 && currentSwipe.y < 220;
    if (currentSwipe.x < -200 && flat)
      centerHorScrollRect(selectedPlanet + 1);
    else if (currentSwipe.x > 200 && flat)
      centerHorScrollRect(selectedPlanet - 1);
  }
}

// ----- dark look -----

void GameManager::checkLevel(bool forceDark) {
  const bool dark = forceDark || isDarkLevel(currentLevel);
  auto pauseImage = [this]() -> eng::ui::Image* {
    return Settings ? Settings->object().getComponent<eng::ui::Image>() : nullptr;
  };
  MainMenuScript* m = menu();
  if (dark) {
    // normal remembers the look in force, so the sprites, the colours and the menu's day or night
    // are touched only when the look changes.
    if (!normal) return;
    normal = false;
    if (auto* img = pauseImage(); img && sprites.size() > 1)
      MainMenuScript::applySprite(*img, sprites[1]);
    if (AstroNumTxt) AstroNumTxt->color = {0.85f, 0.93f, 0.95f, 1};
    if (m) m->turnNightDay(false);
    // Only the red, green and blue reach the hint, since FadeInOutScript::changeColor() keeps the
    // hint's own opacity.
    if (isDarkAndLightLevel(currentLevel)) setNextLetterColor({1, 1, 1, 0.4f});
  } else {
    if (normal) return;
    normal = true;
    if (auto* img = pauseImage(); img && !sprites.empty())
      MainMenuScript::applySprite(*img, sprites[0]);
    if (AstroNumTxt) AstroNumTxt->color = {0, 0.2f, 0.4f, 1};
    if (m) m->turnNightDay(true);
    if (isDarkAndLightLevel(currentLevel)) setNextLetterColor({0, 0, 0, 0.4f});
  }
}

void GameManager::setNextLetterColor(eng::Color color) {
  // The hints belong to the level being played; another level loaded beside it keeps its own.
  eng::Scene* level = world().sceneByBuildIndex(currentLevel);
  // The three hints are kept between calls and looked up again together when the first is missing
  // or belongs to another scene. If the level's scene is not loaded, the kept ones are used as
  // they are.
  if (level && (!nextLetterImg1 || nextLetterImg1->scene() != level)) {
    nextLetterImg1 = level->findIncludingHidden("NextLetterImg1");
    nextLetterImg2 = level->findIncludingHidden("NextLetterImg2");
    nextLetterImg3 = level->findIncludingHidden("NextLetterImg3");
  }
  for (auto* o : {nextLetterImg1.get(), nextLetterImg2.get(), nextLetterImg3.get()}) {
    if (!o) continue;
    if (auto* f = o->getComponent<FadeInOutScript>()) f->changeColor(color);
  }
}
