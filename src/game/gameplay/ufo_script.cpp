#include "game/gameplay/ufo_script.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/random.h"
#include "engine/world.h"
#include "game/gameplay/player.h"
#include "game/levels/game_manager.h"
#include "game/menu/main_menu_script.h"

// ----- the list of all UFOs and the hooks that reach it -----

void UfoScript::install() {
  Player::magicHazards->ufoFreezeAll = [](bool freeze) {
    if (UfoScript* u = first()) u->freezeAll(freeze);
  };
  Player::magicHazards->ufoSlowOrNot = [](bool slow) {
    if (UfoScript* u = first()) u->slowOrNotUfo(slow);
  };
  Player::magicHazards->ufoChangeGravityAll = [] {
    if (UfoScript* u = first()) u->changeGravityAll();
  };
  Player::magicHazards->ufoRemoveLasersAll = [] {
    if (UfoScript* u = first()) u->removeUfoLasersAll();
  };
  GameManager::clearUfoInstances = [] { instances = std::nullopt; };
  GameManager::ufoLvlDoneStopAll = [] {
    if (UfoScript* u = first()) u->lvlDoneStopAll();
  };
}

UfoScript* UfoScript::first() {
  if (!instances) return nullptr;
  // A UFO of a scene that went away without the list being reset is no one to speak for.
  for (const auto& u : *instances)
    if (u) return u.get();
  return nullptr;
}

template <typename F>
void UfoScript::forEachUfo(F&& f) {
  if (!instances) return;
  const std::vector<eng::Ref<UfoScript>> all = *instances;
  for (const auto& u : all)
    if (u) f(*u);
}

void UfoScript::lvlDoneStopAll() {
  forEachUfo([](UfoScript& u) { u.lvlDoneStop(); });
}

void UfoScript::removeUfoLasersAll() {
  forEachUfo([](UfoScript& u) { u.removeUfoLasers(); });
}

void UfoScript::slowOrNotUfo(bool slow) {
  forEachUfo([slow](UfoScript& u) { u.setVelocity(slow); });
}

void UfoScript::changeGravityAll() {
  forEachUfo([](UfoScript& u) { u.changeGravity(); });
}

void UfoScript::freezeAll(bool freeze) {
  forEachUfo([freeze](UfoScript& u) { u.freezeUfo(freeze); });
}

// ----- life -----

void UfoScript::awake() {
  install();
  if (!instances) instances = std::vector<eng::Ref<UfoScript>>{};
  instances->push_back(this);
}

void UfoScript::start() {
  float scbX = 0;
  if (Player* p = Player::instance.get()) {
    scbX = p->scbX;
  } else {
    eng::Camera& cam = world().camera();
    scbX = cam.screenToWorld({static_cast<float>(cam.screenWidth()), 0}).x;
  }
  // Off the screen on the side it comes from; its pass begins when it crosses that edge.
  eng::Vec3 p = transform().position();
  p.x = (velocity < 0 ? 2 : -2) * scbX;
  transform().setPosition(p);
  if (offsetTime != 0)
    startRoutine(confCoUfo());
  else
    confUfo();
}

void UfoScript::confUfo() {
  rb = object().getComponent<eng::Rigidbody2D>();
  if (rb) rb->setVelocity({velocity, 0});
  if (anim) anim->setFloat("speed", static_cast<float>(animSpeed));
  pooledObjects.clear();
  randXs.clear();
  makeRandXs();
  if (!laserUfo) return;
  for (std::int32_t i = 0; i < amountLaserToPool; ++i) {
    eng::Object& l = instantiate(*laserUfo, &object());
    l.name = "LaserUfo_" + std::to_string(i);
    pooledObjects.push_back(&l);
  }
}

eng::Routine UfoScript::confCoUfo() {
  co_await eng::waitSeconds(offsetTime);
  confUfo();
}

float UfoScript::roundTenth(float v) {
  return static_cast<float>(std::round(static_cast<double>(v) * 10.0) / 10.0);
}

void UfoScript::makeRandXs() {
  brRem = 0;
  spawn = false;
  randXs.clear();
  for (std::int32_t i = 0; i < amountLaserToPool; ++i)
    randXs.push_back(roundTenth(eng::Random::range(xLimitCord.x, xLimitCord.y)));
  // In the order the UFO meets them.
  std::sort(randXs.begin(), randXs.end());
  if (velocity < 0) std::reverse(randXs.begin(), randXs.end());
  spawn = true;
}

// ----- every frame -----

void UfoScript::update() {
  if (!spawn || !Player::runGame) return;
  if (brRem < 0 || brRem >= static_cast<std::int32_t>(randXs.size())) {
    spawn = false;
    return;
  }
  // Exact after rounding: a UFO faster than a tenth a frame may pass a position and lose the
  // rest of its pass (the level table keeps them well below that).
  if (roundTenth(transform().position().x) != randXs[static_cast<std::size_t>(brRem)]) return;
  spawnLaser(brRem);
  ++brRem;
  if (brRem >= amountLaserToPool) spawn = false;
}

eng::Object* UfoScript::GetPooledObject(int i) {
  if (i < 0 || i >= static_cast<int>(pooledObjects.size())) return nullptr;
  eng::Object* l = pooledObjects[static_cast<std::size_t>(i)].get();
  return l && !l->activeSelf() ? l : nullptr;
}

void UfoScript::spawnLaser(int i) {
  // A laser still on its way from an earlier pass sits this one out.
  eng::Object* l = GetPooledObject(i);
  if (!l) return;
  // Our low UFO is not turned over (only its saucer art is), so its rising lasers leave from
  // above it, as a high UFO's falling ones leave from below.
  l->transform().setLocalPosition({0, upDown ? -LASER_DROP_Y : LASER_DROP_Y, 0});
  if (auto* body = l->getComponent<eng::Rigidbody2D>()) {
    // A body keeps its motion while hidden; a new drop starts from rest, not at the speed the
    // laser had when it last retired.
    body->setVelocity({0, 0});
    body->setGravityScale(upDown ? -LASER_GRAVITY : LASER_GRAVITY);
  }
  l->setActive(true);
}

// ----- the screen edges -----

void UfoScript::onTriggerExit2D(eng::Collider2D& other) {
  const std::string& n = other.object().name;
  const bool right = n == "RightColParent";
  const bool left = n == "LeftColParent";
  if (!right && !left) return;
  if ((right && velocity > 0) || (left && velocity < 0)) {
    ufoChangeMove();  // it has left the screen on its far side
  } else if (first() == this) {
    if (MainMenuScript* m = MainMenuScript::instance.get())
      m->playSoundOnce(MainMenuScript::SOUND_UFO_ENTER);
  }
}

void UfoScript::ufoChangeMove() {
  velocity = -velocity;
  if (rb) rb->setVelocity({velocity, 0});
  animSpeed = -animSpeed;
  if (anim) anim->setFloat("speed", static_cast<float>(animSpeed));
  makeRandXs();
}

// ----- what the magics and the level's end do to one UFO -----

template <typename F>
void UfoScript::forEachActiveLaser(F&& f) {
  for (const auto& l : pooledObjects) {
    if (!l || !l->activeSelf()) continue;
    if (auto* body = l->getComponent<eng::Rigidbody2D>()) f(*l, *body);
  }
}

void UfoScript::lvlDoneStop() {
  if (!configured()) return;
  rb->setVelocity({0, 0});
  forEachActiveLaser([](eng::Object&, eng::Rigidbody2D& b) {
    b.setVelocity({0, 0});
    b.setGravityScale(0);
  });
}

void UfoScript::removeUfoLasers() {
  if (!configured()) return;
  forEachActiveLaser([](eng::Object& l, eng::Rigidbody2D& b) {
    b.setVelocity({0, 0});
    l.setActive(false);
  });
}

void UfoScript::setVelocity(bool slow) {
  velocity *= slow ? 0.5f : 2.0f;
  if (configured()) rb->setVelocity({velocity, 0});
}

void UfoScript::changeGravity() {
  if (!configured()) return;
  const float g = upDown ? LASER_REVERSED_GRAVITY : -LASER_REVERSED_GRAVITY;
  forEachActiveLaser([g](eng::Object&, eng::Rigidbody2D& b) { b.setGravityScale(g); });
}

void UfoScript::freezeUfo(bool freeze) {
  if (!configured()) return;
  rb->setVelocity(freeze ? eng::Vec2{0, 0} : eng::Vec2{velocity, 0});
  const float g = freeze ? 0 : (upDown ? -LASER_GRAVITY : LASER_GRAVITY);
  forEachActiveLaser([g](eng::Object&, eng::Rigidbody2D& b) {
    b.setVelocity({0, 0});
    b.setGravityScale(g);
  });
}

// ----- the laser -----

void UfoLaserScript::onEnable() {
  if (first) {
    const eng::Vec3 s = transform().localScale();
    scale = {s.x, s.y};
    first = false;
  } else {
    // Depth stays 1: a flat 0 would leave the laser without an inverse placement.
    transform().setLocalScale({scale.x, scale.y, 1});
  }
}

void UfoLaserScript::onTriggerEnter2D(eng::Collider2D& other) {
  if (other.object().name == "EnemyLimitCol") object().setActive(false);
}
