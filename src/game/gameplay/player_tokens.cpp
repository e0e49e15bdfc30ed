// The rocket's side of the letter token: creating it, the catch, bringing it back, handing a
// completed level over, and the endless score with its bonus window.
#include <string>

#include "engine/ui/layout.h"
#include "engine/ui/rect_transform.h"
#include "engine/world.h"
#include "game/gameplay/color_hsv.h"
#include "game/gameplay/endless_link.h"
#include "game/gameplay/move_letter_token.h"
#include "game/gameplay/player.h"
#include "game/levels/fade_in_out_script.h"
#include "game/levels/game_manager.h"
#include "game/menu/main_menu_script.h"

namespace {

// The hints of the rocket's own level.
void hint(const eng::Object& rocket, const char* name, int action) {
  // The search also finds hidden objects, so a hint that is switched off, itself or through a
  // parent, is skipped here.
  eng::Object* o = rocket.scene() ? rocket.scene()->findIncludingHidden(name) : nullptr;
  if (!o || !o->activeInHierarchy()) return;
  if (auto* f = o->getComponent<FadeInOutScript>()) f->fadeInOutAction(action);
}

void play(int clip) {
  if (MainMenuScript* m = MainMenuScript::instance.get()) m->playSoundOnce(clip);
}

}  // namespace

// Name and parent are set before the copy is switched on, and collideToken goes up last, once
// letterObj points at the new token.
eng::Routine Player::spawnLetter() {
  co_await eng::waitSeconds(1);
  if (!letterClass.letter) co_return;
  eng::Object& token = world().instantiate(*letterClass.letter, nullptr, object().scene());
  token.name = "LetterTokenMain";
  if (parentObj) token.setParent(parentObj.get(), true);
  token.setActive(true);
  letterObj = &token;
  collideToken = true;
}

void Player::powerUpLoops(int action) {
  MainMenuScript* m = MainMenuScript::instance.get();
  if (!m) return;
  if (shieldActive) m->startStopLongSounds(MainMenuScript::SOUND_7SEC_SHIELD, action, true);
  if (lightMagicActive) m->startStopLongSounds(MainMenuScript::SOUND_7SEC_FIRE, action, true);
}

// Takes collideToken down first; reuseLetter raises it again when the token comes back. An endless
// run returns early, so the required count further down matters to the other levels alone.
void Player::catchToken() {
  collideToken = false;
  play(MainMenuScript::SOUND_PICK_UP_ASTRO);
  if (eng::Object* circle = findObject(&object(), "circlePlayer")) circle->setActive(true);
  if (playerAnimator) playerAnimator->setTrigger("PickUpOn");
  shakeCamera();
  if (letterObj) {
    if (auto* t = letterObj->getComponent<MoveLetterToken>()) t->startScaleDown = true;
  }

  ++letterBr;
  if (MainMenuScript* m = MainMenuScript::instance.get()) {
    m->userMain.addAstroNum(1);
    if (astroNumTxt) astroNumTxt->text = m->userMain.getAstroNumString();
    m->userMain.saveToPref(false);
  }

  if (infinityLvl) {
    allowMagCol = true;
    ++brHearts;
    if (brHearts == infNumHearts) {
      if (mHeart && infLettParentTrans && EndlessLink::current) {
        eng::Vec2 h = EndlessLink::current->getXYpos(infLettParentTrans.get());
        mHeart->setParent(infLettParentTrans.get(), false);
        mHeart->transform().setLocalPosition({h.x, h.y, 0});
        magic_0Spawn(true, *mHeart);
      }
      // The count starts over even when there was no heart or letter to place; with infNumHearts
      // at 5, the next chance is five catches later.
      brHearts = 0;
    }
    startRoutine(reuseLetter(true, true));
    return;
  }

  touched = true;
  // With three required, catches one and two go on to the code below this block and the third ends
  // the level. Its reuseLetter call gets reuse false, so the token is put away and not brought
  // back.
  if (letterBr == letterClass.tokenNumReq) {
    collideEnemy = false;
    play(MainMenuScript::SOUND_LEVEL_COMPLETED);
    powerUpLoops(MainMenuScript::ACTION_SOUND_STOP);
    hint(object(), "NextLetterImg1", 1);
    if (letterClass.tokenNumReq == 3) {
      hint(object(), "NextLetterImg2", 1);
      hint(object(), "NextLetterImg3", 1);
    } else if (letterClass.tokenNumReq == 2) {
      hint(object(), "NextLetterImg2", 1);
    }
    startRoutine(reuseLetter(true, false));
    nextLevel();
    return;
  }
  allowMagCol = true;
  revealNextMagic();
  startRoutine(reuseLetter(true, true));
  hint(object(), "NextLetterImg1", -1);
  if (letterBr != 1) hint(object(), "NextLetterImg2", -1);
}

// Works in two steps: after half a second the catch effects and the token are hidden, then, if
// reuse is set, the token returns reuseTokenTime later. With 2 that makes 2.5 seconds. letterObj
// is tested again after the wait because the token may be gone by then.
eng::Routine Player::reuseLetter(bool pickedUp, bool reuse) {
  co_await eng::waitSeconds(0.5);
  if (pickedUp) {
    if (playerAnimator) playerAnimator->setTrigger("PickUpOff");
    if (eng::Object* circle = findObject(&object(), "circlePlayer")) circle->setActive(false);
    if (letterObj) letterObj->setActive(false);
  }
  if (!reuse) co_return;
  co_await eng::waitSeconds(letterClass.reuseTokenTime);
  collideToken = true;
  if (letterObj) {
    letterObj->setActive(true);
    if (auto* t = letterObj->getComponent<MoveLetterToken>()) {
      // A token that never started is launched by its own start step.
      if (t->started()) t->moveLetterToken();
    }
  }
}

void Player::nextLevel() {
  // Lowered before the clean-up so that loops testing it, such as the comet waves, add nothing
  // more.
  runGame = false;
  removeAllEnemies_Magic0(false);
  powerUpLoops(MainMenuScript::ACTION_SOUND_STOP);
  if (GameManager* gm = GameManager::instance.get()) gm->CompleteLevel();
}

// ----- endless score -----

void Player::increseScore(bool addBr) {
  if (!addBr) {
    ++score;
    if (scoreTextInfLvl)
      scoreTextInfLvl->text =
          isHIRunning ? std::to_string(score) + " +" + std::to_string(br) : std::to_string(score);
    return;
  }
  // br grows before it is added, so quick bonuses are worth more each time: from a score of 10
  // with br at 0, three in a row give 11, 13 and 16.
  ++br;
  score += br;
  if (scoreTextInfLvl) scoreTextInfLvl->text = std::to_string(score) + " +" + std::to_string(br);
  if (bonusTextInfLvl) bonusTextInfLvl->text = "+" + std::to_string(br);
  if (bonusScoreInfLvl) {
    placeBonusLabel();
    bonusScoreInfLvl->transform().setLocalScale({0, 0, 0});
    bonusScoreInfLvl->setActive(true);
  }
  // The earlier countdown must be stopped, or it would reach its end first and reset br in the
  // middle of the new window.
  stopRoutine(hideIcrCo);
  hideIcrCo = startRoutine(hideIcr());
}

// Times the bonus window while bonusDisplay does the drawing from timeEc and bTxtAnim (1 grows the
// label, 0 shrinks it). With timeAmt 5 and bTxtShow 0.5 the waits are 0.25, 0.25 and 4.5 seconds,
// as long as the clock line. br is kept until the end, so a bonus before then builds on it.
eng::Routine Player::hideIcr() {
  isHIRunning = true;
  bTxtChScale = 0;
  bTxtAnim = 1;
  timeEc = timeAmt;
  co_await eng::waitSeconds(bTxtShow * 0.5);
  bTxtAnim = 0;
  co_await eng::waitSeconds(0.25);
  if (bonusScoreInfLvl) {
    bonusScoreInfLvl->transform().setLocalScale({0, 0, 0});
    bonusScoreInfLvl->setActive(false);
  }
  co_await eng::waitSeconds(timeAmt - bTxtShow);
  if (scoreTextInfLvl) scoreTextInfLvl->text = std::to_string(score);
  isHIRunning = false;
  br = 0;
  if (clockLineImg) clockLineImg->setFillAmount(0);
}

void Player::placeBonusLabel() {
  if (!bonusScoreInfLvl) return;
  const eng::Vec3 p = transform().position();
  const eng::Vec2 at{p.x + offsetSizeTxt, p.y + offsetSizeTxt};
  auto* label = bonusScoreInfLvl->getComponent<eng::ui::RectTransform>();
  eng::Object* parent = bonusScoreInfLvl->parent();
  auto* overlay = parent ? parent->getComponent<eng::ui::RectTransform>() : nullptr;
  if (!label || !overlay) {
    bonusScoreInfLvl->transform().setPosition({at.x, at.y, p.z});
    return;
  }
  // On the overlay the label sits where the rocket's corner is seen on the screen. The overlay
  // is laid out when it is drawn; a run that draws nothing (headless) lays it out here once.
  if (overlay->rect().width <= 0) eng::ui::layout(world());
  eng::Vec2 local;
  if (!overlay->screenToLocal(world().camera().worldToScreen(at), local)) return;
  const eng::ui::Rect r = overlay->rect();
  // anchoredPosition counts from the anchor, not from the overlay's origin. With r.x at -400, a
  // width of 800 and anchorMin.x at 0, the anchor is at -400, so a local x of 100 becomes 500.
  const eng::Vec2 anchor{r.x + r.width * label->anchorMin.x, r.y + r.height * label->anchorMin.y};
  label->anchoredPosition = local - anchor;
}

void Player::bonusDisplay() {
  timeEc -= eng::Time::deltaTime();
  float fill = timeEc / timeAmt;
  if (clockLineImg) clockLineImg->setFillAmount(fill);
  // Works out as 1.18 - 0.8 * fill: a full clock gives hue 0.38, a half one 0.78. From a fill of
  // 0.225 down it reaches 1, and the hue then stays at 0 while the saturation climbs from 0.5 by
  // 0.03 a call.
  float h = fill / -1.25f + 1 + 0.18f;
  colorHLine = h;
  eng::Color col;
  if (h >= 1) {
    colorHLine = 0;
    colorSLine += 0.03f;
    col = hsv::toRgb(0, colorSLine, 1);
  } else {
    colorSLine = 0.5f;
    col = hsv::toRgb(h, 0.5f, 1);
  }
  if (clockLineImg) clockLineImg->color = col;
  if (bonusTextInfLvl) bonusTextInfLvl->text = "+" + std::to_string(br);
  placeBonusLabel();
  bool changed = false;
  // Steps count calls, not seconds: seven of them bring the scale from 0 to 1.05, where growing
  // stops.
  if (bTxtAnim == 1 && bTxtChScale < 1) {
    bTxtChScale += 0.15f;
    changed = true;
  } else if (bTxtAnim == 0 && bTxtChScale > 0) {
    bTxtChScale -= 0.15f;
    changed = true;
  }
  if (changed) {
    if (bonusScoreInfLvl)
      bonusScoreInfLvl->transform().setLocalScale({bTxtChScale, bTxtChScale, 0});
    if (bonusTextInfLvl) bonusTextInfLvl->color.a = bTxtChScale;
  }
}
