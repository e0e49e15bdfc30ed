// The rocket factory: buying and choosing rockets, the toast over a locked rocket and the
// new-rocket message that pops up over any scene when the astronauts reach the next rocket.
#include <string>

#include "engine/animator.h"
#include "engine/log.h"
#include "engine/random.h"
#include "engine/world.h"
#include "game/core/unit_class.h"
#include "game/menu/main_menu_script.h"

namespace {

// Locked rockets up to this one show the first locked picture, later ones the second.
constexpr int LAST_ROUND_ROCKET = 7;
constexpr int TOAST_FONT_SIZE = 80;
constexpr double TOAST_SHOWN_SECONDS = 4.5;
constexpr double TOAST_HIDE_SECONDS = 0.3;

eng::ui::Text* toastText(eng::Object* msg) {
  return msg ? msg->getComponentInChildren<eng::ui::Text>(true) : nullptr;
}

void setActive(const eng::Ref<eng::ui::RectTransform>& rt, bool on) {
  if (rt) rt->object().setActive(on);
}

}  // namespace

// Null when the chosen rocket has no sprite in the list; applySprite then clears the image instead
// of drawing a stale picture.
MainMenuScript::SpriteRef MainMenuScript::getPlayerSprite() const {
  int pos = userMain.chosenRocket;
  if (pos < 0 || pos >= static_cast<int>(spritesPlayer.size())) return nullptr;
  return spritesPlayer[static_cast<std::size_t>(pos)];
}

// The flag only decides whether a click is heard: loadMainMenuCo and forceOpenTheFactory pass
// false because no button of the menu was tapped.
void MainMenuScript::openRocketFactory(bool normal) {
  if (normal) startStopBtnClickedSound(SOUND_TYPE_BTN_CLICK);
  clickedLockedRocketPos = -1;
  // loadSceneCo turns this button while a scene loads, so it is set upright before the toast can
  // show it again.
  if (eng::ui::RectTransform* play = getPlayBtnInMsgToast())
    play->transform().setLocalRotation(eng::Quat{});
  if (numAstroFactoryTxt) numAstroFactoryTxt->text = std::to_string(userMain.astroNum);
  // Gathered once and kept. The index in this list is the rocket number used for ownership, sprite
  // and price below, so the order of the images under the parent matters; the parent's own image
  // is skipped so that it doesn't shift them.
  if (rocketsImages.empty() && rocketsParent) {
    for (auto* img : rocketsParent->getComponentsInChildren<eng::ui::Image>(true))
      if (&img->object() != rocketsParent.get()) rocketsImages.emplace_back(img);
  }
  for (std::size_t i = 0; i < rocketsImages.size(); ++i) {
    eng::ui::Image* img = rocketsImages[i].get();
    if (!img) continue;
    const int p = static_cast<int>(i);
    if (userMain.isAllowedRocket(p)) {
      applySprite(*img, i < spritesPlayer.size() ? spritesPlayer[i] : nullptr);
      img->color = eng::Color::white();
    } else {
      std::size_t which = p <= LAST_ROUND_ROCKET ? 0 : 1;
      applySprite(*img, which < spriteRocketLocked.size() ? spriteRocketLocked[which] : nullptr);
      // Green marks a locked rocket the player can already pay for. The price must be worked out
      // as in setRocket and onMsgPlayBtnClick: with a multiplier of 10, rocket 3 would turn green
      // at 30 astronauts.
      img->color = userMain.astroNum >= p * rocketPosMultiplier ? eng::Color{0, 1, 0, 1}
                                                                : eng::Color::white();
    }
  }
  triggerMenu("openRocketFactory");
  whatIsShowing = SHOWING_ROCKET_FACTORY;
}

// An owned rocket is chosen, saved and the panel closed; a locked one only raises the toast, and
// the purchase waits for onMsgPlayBtnClick.
void MainMenuScript::setRocket(int rocektPos) {
  if (rocektPos < 0 || rocektPos >= ROCKET_COUNT) {
    eng::logError("rocket factory: there is no rocket " + std::to_string(rocektPos));
    return;
  }
  if (userMain.isAllowedRocket(rocektPos)) {
    userMain.chosenRocket = rocektPos;
    userMain.saveToPref(false);
    playSoundOnce(SOUND_ROCKET_CHOOSEN);
    onBackRocketFactory(false);
    return;
  }
  // Remembered for the toast's button, which has no other way to know the rocket; msgOnOffCo
  // resets it to -1 when the toast goes.
  clickedLockedRocketPos = rocektPos;
  const int price = rocektPos * rocketPosMultiplier;
  eng::ui::Text* text = toastText(msgImg.get());
  if (userMain.astroNum < price) {
    setActive(rocketFactoryRbs.size() > 2 ? rocketFactoryRbs[2] : nullptr, false);
    setActive(rocketFactoryRbs.size() > 3 ? rocketFactoryRbs[3] : nullptr, true);
    if (text) {
      text->text = "You need " + std::to_string(price) + " astronauts to fly this rocket";
      text->fontSize = TOAST_FONT_SIZE;
    }
    startStopBtnClickedSound(SOUND_TYPE_BTN_CLICK_ERROR);
  } else {
    startStopBtnClickedSound(SOUND_TYPE_BTN_CLICK);
    setActive(rocketFactoryRbs.size() > 2 ? rocketFactoryRbs[2] : nullptr, true);
    setActive(rocketFactoryRbs.size() > 3 ? rocketFactoryRbs[3] : nullptr, false);
    if (text) {
      text->text = "Rocket is ready!\nUse " + std::to_string(price) + " astronauts?";
      text->fontSize = TOAST_FONT_SIZE;
    }
  }
  msgOnOff(true);
}

void MainMenuScript::msgOnOff(bool normalOrOff) {
  if (msgImg)
    if (auto* anim = msgImg->getComponent<eng::Animator>()) anim->setEnabled(normalOrOff);
  // The timer of an earlier toast has to stop first, or it would hide the new toast early and
  // forget the rocket just tapped.
  stopRoutine(msgCo);
  msgCo = startRoutine(msgOnOffCo(normalOrOff));
}

eng::Routine MainMenuScript::msgOnOffCo(bool normalOrOff) {
  if (normalOrOff) {
    // A toast may still be up from the previous tap; switching it off first makes this a new
    // activation.
    if (msgImg) {
      msgImg->setActive(false);
      msgImg->setActive(true);
    }
    co_await eng::waitSeconds(TOAST_SHOWN_SECONDS);
  } else {
    co_await eng::waitSeconds(TOAST_HIDE_SECONDS);
  }
  if (msgImg) msgImg->setActive(false);
  clickedLockedRocketPos = -1;
}

void MainMenuScript::onMsgToastClick() {
  stopRoutine(msgCo);
  startStopBtnClickedSound(SOUND_TYPE_BTN_CLICK);
  if (msgImg)
    if (auto* anim = msgImg->getComponent<eng::Animator>()) anim->setTrigger("toastMsgHide");
  // Started directly, not through msgOnOff(false), which would disable the animator that has just
  // been given the hide trigger.
  msgCo = startRoutine(msgOnOffCo(false));
}

void MainMenuScript::onMsgPlayBtnClick() {
  // The hiding routine would clear the position only later, while the toast still takes taps:
  // take it now, so a second tap on the same toast (even in the same frame) buys nothing.
  const int pos = clickedLockedRocketPos;
  clickedLockedRocketPos = -1;
  msgOnOff(false);
  if (pos < 0) return;  // the toast had already gone
  const int price = pos * rocketPosMultiplier;
  // Too few astronauts: the button leads into another scene instead, and loadSceneCo maps the
  // drawn number to it, for example 1 to the profile and 2 to the endless run.
  if (userMain.astroNum < price) {
    startStopBtnClickedSound(SOUND_TYPE_BTN_CLICK);
    loadCustomScene(eng::Random::range(1, 4));
    return;
  }
  // Payment and ownership are both changed before setRocket, which then finds the rocket allowed
  // and saves the record with the two together. In the other order it would take the rocket for
  // locked and raise the toast again.
  userMain.astroNum -= price;
  userMain.allowRocektAt(pos);
  setRocket(pos);
  onBackRocketFactory(false);
}

// Searched by object name on first use and then kept; null without a canvas or a match, so callers
// check it.
eng::ui::RectTransform* MainMenuScript::getPlayBtnInMsgToast() {
  if (!playBtnToastMsg && canvas) {
    canvas->visitMutable([this](eng::Object& o) {
      if (playBtnToastMsg) return false;
      if (o.name == "playImg")
        if (auto* rt = o.getComponent<eng::ui::RectTransform>()) playBtnToastMsg = rt;
      return true;
    });
  }
  return playBtnToastMsg.get();
}

void MainMenuScript::onBackRocketFactory(bool playClick) {
  if (playClick) startStopBtnClickedSound(SOUND_TYPE_BTN_CLICK);
  msgOnOff(false);
  if (rocketImage) applySprite(*rocketImage, getPlayerSprite());
  triggerMenu("backToNormal");
  whatIsShowing = SHOWING_MAIN_MENU;
}

// ----- the new-rocket message -----

void MainMenuScript::setAstroNumBefore() {
  // What is kept is a rocket position, not a number of astronauts.
  astroNumBefore = userMain.getCanUnlockRocketPos();
}

void MainMenuScript::tryToShowActivateNewRocketMsg() {
  const bool due = userMain.displayNewRocketMsg(astroNumBefore);
  UnitClass::logMessage("tryToShowActivateNewRocketMsg");
  UnitClass::logMessage(std::string("displayNewRocketMsg: ") + (due ? "True" : "False"));
  if (due) {
    const int pos = userMain.getCanUnlockRocketPos();
    if (rocketNew && pos < static_cast<int>(spritesPlayer.size()))
      applySprite(*rocketNew, spritesPlayer[static_cast<std::size_t>(pos)]);
    setNewRocketMsgVisible(true);
    // The timer of a message still showing would otherwise hide this one too soon.
    stopRoutine(rocketNewCo_);
    rocketNewCo_ = startRoutine(turnOffRocketNew());
  }
  // The mark moves on after every check, so the next one compares with the rocket reached by now.
  setAstroNumBefore();
}

void MainMenuScript::setNewRocketMsgVisible(bool visible) {
  if (!rocketNew) return;
  eng::Object* parent = rocketNew->object().parent();
  if (!parent) return;
  parent->setActive(visible);
  if (eng::Object* grand = parent->parent()) grand->setActive(visible);
}

// Real seconds let the message run out even when game time is stopped. The sound comes 0.2 seconds
// in and the message goes after 4 seconds in all.
eng::Routine MainMenuScript::turnOffRocketNew() {
  co_await eng::waitRealSeconds(0.2);
  playSoundOnce(SOUND_NEW_ROCKET_UNLOCKED);
  co_await eng::waitRealSeconds(3.8);
  setNewRocketMsgVisible(false);
}

void MainMenuScript::forceOpenTheFactory() {
  // The hooks are asked in this order, and the first that returns true keeps the later ones from
  // being called.
  bool handled = (profileOpenFactory && profileOpenFactory()) ||
                 (endlessOpenFactory && endlessOpenFactory()) ||
                 (levelsOpenFactory && levelsOpenFactory());
  if (!handled) {
    // No controller of a screen on top took it: leave the topmost scene over the menu ourselves
    // (a level also takes its map with it).
    int top = -1;
    // With scenes 0, 3 and 7 loaded, top ends as 7; with only scene 0 it stays -1 and the factory
    // opens straight on the menu.
    for (int idx : world().loadedBuildIndices())
      if (idx != 0 && idx > top) top = idx;
    if (top > 0) {
      loadMainMenu(top, true);
    } else if (whatIsShowing != SHOWING_ROCKET_FACTORY) {
      openRocketFactory(false);
    }
  }
  stopRoutine(rocketNewCo_);
  setNewRocketMsgVisible(false);
}
