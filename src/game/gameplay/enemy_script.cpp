/*
 * Runs one reusable comet from activation to hiding. awake finds the components, the screen corner
 * and the mode, which onEnable needs when it resets the comet and starts a path. Each update first
 * steps size and speed, then colours the comet by its distance to the rocket. The movement
 * routines share `doit` and the velocity helpers with this code, so clearing `doit` halts the
 * stepping on both sides. Contacts end the flight by deactivating the object.
 */
#include "game/gameplay/enemy_script.h"

#include <algorithm>
#include <cmath>

#include "engine/world.h"
#include "game/gameplay/color_hsv.h"
#include "game/gameplay/eye_script.h"
#include "game/gameplay/player.h"
#include "game/levels/game_manager.h"
#include "game/menu/main_menu_script.h"

namespace {

void play(int clip) {
  if (MainMenuScript* m = MainMenuScript::instance.get()) m->playSoundOnce(clip);
}

template <typename F>
void forEachEye(eng::Object& enemy, F&& f) {
  for (auto* eye : enemy.getComponentsInChildren<EyeScript>(true))
    if (eye->object().name == "eye") f(*eye);
}

}  // namespace

eng::Rng& EnemyScript::rnd() {
  return GameState::current().enemyRnd;
}

// ----- creation and activation -----

void EnemyScript::awake() {
  rb = object().getComponent<eng::Rigidbody2D>();
  mySpriteRenderer = object().getComponent<eng::SpriteRenderer>();
  eng::Camera& cam = world().camera();
  eng::Vec2 corner = cam.screenToWorld(
      {static_cast<float>(cam.screenWidth()), static_cast<float>(cam.screenHeight())});
  // The entry code takes -scbX and -scbY as the opposite edges, which fits a camera centred on the
  // origin.
  scbX = corner.x;
  scbY = corner.y;
  whateverColor = {0.8f, 0.8f, 0.8f, 1};
  transColor = {1, 1, 1, 0.01f};
  plScript = Player::instance;
  Player::stopEnemy = &EnemyScript::stopOnHit;
  // A level has one profile for the comet's whole life, so it is chosen here; an endless comet
  // gets its row at each activation.
  if (GameManager* gm = GameManager::instance.get()) {
    infLvl = false;
    chDif(gm->currentLevel);
  } else {
    infLvl = true;
  }
}

void EnemyScript::onEnable() {
  // difInf is counted per comet and starts at 3, so its first two activations use rows 3 and 4.
  if (infLvl) {
    chDif(difInf);
    ++difInf;
  }
  transform().setRotation(eng::Quat{});
  tint(transparentEnemy ? transColor : whateverColor);
  multScoreBool = true;
  doit = true;
  freeze = false;
  scaleEnemy = 0.5f;
  // Depth scale stays 1: a flat 0 would leave the eyes without an inverse placement.
  transform().setLocalScale({0.5f, 0.5f, 1});
  checkChangeSpeedForX = checkChangeSpeedForY = false;
  forEachEye(object(), [](EyeScript& e) { e.doOnEnable(); });
  int path = movePathDirection;
  if (path == MOVE_ANY_DIRECTION) path = eng::Random::range(3, 7);
  moveEnemyOptions(path);
}

// ----- every frame -----

void EnemyScript::update() {
  // A run's stopAll holds every comet where it is (a curve would set it going again).
  if (!Player::runGame || (infLvl && !Player::infAllow)) {
    if (animator) animator->setFloat("xyz", 2);
    return;
  }
  if (doit) {
    sizeSteps();
    if (movePathDirectionLocal == MOVE_CURVE) {
      vCurveX -= defCurveLocalX;
      vCurveY -= defCurveLocalY;
      setVelocity({vCurveX, vCurveY});
    } else if (maxSpeedChangeConst != 0) {
      // With scaleVar at 0.01 the factor is 0.98 a frame while growing and 1.02 while shrinking.
      // sizeSteps has already run, so a turn at a size limit changes both in the same frame.
      if (scaleUpEnemy) {
        // Coupled to the size: slower while growing, faster while shrinking.
        setVelocity(velocity() * (1 - 2 * scaleVar));
      } else {
        // The flag names the axis that entered at full speed. With limits 2.5 and 1.8 and steps of
        // 0.01, reaching 2.5 sets the factor to 0.99 until 1.8 sets it to 1.01.
        if (checkChangeSpeedForX) {
          if (std::fabs(velocity().x) >= maxSpeedChangeConst) {
            curSpeedChangeVal = -maxSpeedChangeVal;
            checkChangeSpeedForX = true;
            checkChangeSpeedForY = false;
          }
          if (std::fabs(velocity().x) <= minSpeedChangeConst) {
            curSpeedChangeVal = minSpeedChangeVal;
            checkChangeSpeedForX = true;
            checkChangeSpeedForY = false;
          }
        }
        if (checkChangeSpeedForY) {
          if (std::fabs(velocity().y) >= maxSpeedChangeConst) {
            curSpeedChangeVal = -maxSpeedChangeVal;
            checkChangeSpeedForX = false;
            checkChangeSpeedForY = true;
          }
          if (std::fabs(velocity().y) <= minSpeedChangeConst) {
            curSpeedChangeVal = minSpeedChangeVal;
            checkChangeSpeedForX = false;
            checkChangeSpeedForY = true;
          }
        }
        setVelocity(velocity() * (1 + curSpeedChangeVal));
      }
    }
  }
  reactToRocket();
}

void EnemyScript::sizeSteps() {
  if (!scaleUpEnemy) return;
  scaleEnemy += scaleVar;
  transform().setLocalScale({scaleEnemy, scaleEnemy, 1});
  if (scaleEnemy > scaleMax || scaleEnemy < scaleMin) scaleVar = -scaleVar;
}

void EnemyScript::reactToRocket() {
  Player* p = plScript.get();
  if (!p) return;
  if (!transparentEnemy && !p->collideEnemy) return;
  eng::Vec3 a = p->transform().position();
  eng::Vec3 b = transform().position();
  float d = std::hypot(a.x - b.x, a.y - b.y);
  float alpha = defDist / d - 0.2f;
  if (p->collideEnemy) {
    // With defDist 1.5 the tint starts below 1.5 units (t = 0.75) and the bonus below 0.825 (t =
    // 0.3).
    float t = d / defDist - 0.25f;
    if (t < 0.75f) {
      if (freeze) {
        tint(hsv::toRgb(std::clamp(0.8f / d, 0.5f, 1.0f), std::clamp(0.5f / d, 0.5f, 1.0f), 1));
      } else {
        tint(hsv::toRgb(0, 1.5f - d, std::max(alpha - 0.2f, 0.8f)));
      }
      if (t < 0.3f && multScoreBool && p->infinityLvl) {
        multScoreBool = false;
        play(MainMenuScript::SOUND_NEAR_ENEMY_BONUS);
        p->increseScore(true);
        if (circleChild) {
          circleChild->setActive(true);
          startRoutine(deactivate(circleChild));
        }
      }
    } else {
      tint(freeze ? eng::Color{0.6f, 0.86f, 1, 1} : whateverColor);
    }
    if (animator) animator->setFloat("xyz", t);
  } else {
    if (animator) animator->setFloat("xyz", 2);
    tint(whateverColor);
  }
  // Comes after tint, which replaces the alpha too. With defDist 1.5 the value is 1.5 / d - 0.8,
  // which passes 0 at 1.875 units.
  if (transparentEnemy && mySpriteRenderer) {
    // Invisible far off, opaque once the rocket is within defDist / 1.8.
    mySpriteRenderer->color.a = std::min(alpha - 0.6f, 1.0f);
  }
}

// ----- contacts -----

void EnemyScript::onTriggerEnter2D(eng::Collider2D& other) {
  eng::Object& o = other.object();
  if (o.name == "EnemyLimitCol") {
    object().setActive(false);
  } else if (o.tag == "LaserUfoObj") {
    play(MainMenuScript::SOUND_UFO_DESTROY_COMET);
    setVelocity(velocity() * (1.0f / 3));
    if (animator) animator->setTrigger("fadeOutTr");
    hideAllEyes();
    startRoutine(deactivate(&object()));
  }
}

// awake installs this as Player::stopEnemy. It halts the stepping and closes the eyes but leaves
// velocity and activation alone.
void EnemyScript::stopOnHit(eng::Object& enemy) {
  if (auto* e = enemy.getComponent<EnemyScript>()) e->doit = false;
  forEachEye(enemy, [](EyeScript& eye) { eye.hideEyes(); });
}

eng::Routine EnemyScript::deactivate(eng::Ref<eng::Object> g) {
  co_await eng::waitSeconds(0.3);
  if (g) g->setActive(false);
}

// ----- helpers -----

void EnemyScript::hideAllEyes() {
  forEachEye(object(), [](EyeScript& e) { e.hideEyes(); });
}

void EnemyScript::setEyesTransparent() {
  forEachEye(object(), [](EyeScript& e) { e.transparentEnemy = true; });
}

void EnemyScript::tint(eng::Color c) {
  if (mySpriteRenderer) mySpriteRenderer->color = c;
}

eng::Vec2 EnemyScript::velocity() const {
  return rb ? rb->velocity() : eng::Vec2{};
}

void EnemyScript::setVelocity(eng::Vec2 v) {
  if (rb) rb->setVelocity(v);
}

// The zig-zag loop compares speeds with !=, so target and current speed must both pass through
// this rounding to meet exactly.
float EnemyScript::roundTo(float v, int places) {
  double m = std::pow(10.0, places);
  return static_cast<float>(std::round(static_cast<double>(v) * m) / m);
}

// The caller starts with d = -1, so the first step keeps its size. From 0 to 0.05 with step 0.03:
// 0.03, 0.06, back by 0.02 to 0.04, then by 0.01 to 0.05. A component already on target stays put
// while the other moves on.
void EnemyScript::zigZagStep(float& c, float t, float& st, int& d) {
  if (c < t) {
    if (d == 1) st -= 0.01f;
    d = 0;
    c += st;
  } else if (c > t) {
    if (d == 0) st -= 0.01f;
    d = 1;
    c -= st;
  }
}
