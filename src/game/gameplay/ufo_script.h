// A UFO: flies back and forth across the screen at one height and drops a few lasers on each
// pass; and the laser it drops. Every UFO of the level is listed so that the magics and the level
// controller can act on all of them at once.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/animator.h"
#include "engine/behaviour.h"
#include "engine/math.h"
#include "engine/physics.h"
#include "engine/ref.h"
#include "game/core/game_state.h"

class UfoScript final : public eng::Behaviour {
  NIMBRA_COMPONENT(UfoScript)
 public:
  // Where a laser leaves the UFO, below it (above a low UFO whose lasers rise).
  static constexpr float LASER_DROP_Y = -1.9f;
  static constexpr float LASER_GRAVITY = 0.2f;
  static constexpr float LASER_REVERSED_GRAVITY = 0.5f;

  eng::Ref<eng::Rigidbody2D> rb;
  eng::Ref<eng::Object> laserUfo;
  std::vector<eng::Ref<eng::Object>> pooledObjects;
  eng::Vec2 xLimitCord{-2.2f, 2.2f};
  eng::Ref<eng::Animator> anim;
  std::vector<float> randXs;
  float offsetTime = 0;
  float velocity = 1.5f;
  bool spawn = false;
  bool upDown = false;
  std::int32_t amountLaserToPool = 1;
  std::int32_t brRem = 0;
  std::int32_t animSpeed = 1;
  // Every UFO created since the level controller last reset the list; none before the first.
  static inline GameField<&GameState::ufoInstances> instances{GAME_STATE};

  // Fills the rocket's and the level controller's UFO hooks (idempotent).
  static void install();
  // The UFO that speaks for all of them: the first of the list still alive, or none.
  static UfoScript* first();

  void awake() override;
  void start() override;
  void update() override;
  void onTriggerExit2D(eng::Collider2D& other) override;

  void confUfo();
  eng::Routine confCoUfo();
  void makeRandXs();
  void spawnLaser(int brRem);
  eng::Object* GetPooledObject(int brRem);
  void ufoChangeMove();
  // Configured: it has its body and its laser pool (not while it waits out `offsetTime`).
  bool configured() const { return rb && !pooledObjects.empty(); }

  // On every listed UFO.
  void lvlDoneStopAll();
  void removeUfoLasersAll();
  void slowOrNotUfo(bool slow);
  void changeGravityAll();
  void freezeAll(bool freeze);

  // On this UFO.
  void lvlDoneStop();
  void removeUfoLasers();
  void setVelocity(bool slow);
  void changeGravity();
  void freezeUfo(bool freeze);

  // Rounds half away from zero to one decimal, as drop positions and the UFO's x are compared.
  static float roundTenth(float v);

 private:
  template <typename F>
  void forEachActiveLaser(F&& f);
  template <typename F>
  static void forEachUfo(F&& f);
};

// A UFO's laser shot: it keeps its size from one drop to the next (a black hole may have shrunk
// it) and retires at the play area's limit frame.
class UfoLaserScript final : public eng::Behaviour {
  NIMBRA_COMPONENT(UfoLaserScript)
 public:
  bool first = true;
  eng::Vec2 scale{0, 0};

  void onEnable() override;
  void onTriggerEnter2D(eng::Collider2D& other) override;
};
