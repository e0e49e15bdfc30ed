// A comet: picks its difficulty profile, enters the screen on one of several paths, reacts to the
// rocket coming close, and hides itself when it leaves the play area or is destroyed.
#pragma once

#include <cstdint>
#include <optional>

#include "engine/animator.h"
#include "engine/behaviour.h"
#include "engine/math.h"
#include "engine/physics.h"
#include "engine/random.h"
#include "engine/ref.h"
#include "engine/render/sprite_renderer.h"
#include "game/gameplay/enemy_class.h"

class Player;

class EnemyScript final : public eng::Behaviour {
  NIMBRA_COMPONENT(EnemyScript)
 public:
  static constexpr std::int32_t MOVE_ANY_DIRECTION = -1;
  static constexpr std::int32_t MOVE_RADNOM = 0;
  static constexpr std::int32_t MOVE_ONLY_TOP = 1;
  static constexpr std::int32_t MOVE_ONLY_TOP_LEFT = 2;
  static constexpr std::int32_t MOVE_TOP_LEFT_RIGHT = 3;
  static constexpr std::int32_t MOVE_RADNOM_ZIGZAG = 4;
  static constexpr std::int32_t MOVE_CURVE = 5;

  eng::Ref<eng::Object> circleChild;
  eng::Ref<eng::Animator> animator;
  // Shared by every comet: the coin tosses of the paths.
  static eng::Rng& rnd();
  eng::Ref<eng::Rigidbody2D> rb;
  eng::Color whateverColor{0.8f, 0.8f, 0.8f, 1};
  eng::Color transColor{1, 1, 1, 0.01f};
  eng::Ref<eng::SpriteRenderer> mySpriteRenderer;
  bool doit = true;
  bool slowDownZigZag = false;
  bool freeze = false;
  bool infLvl = false;
  bool multScoreBool = true;
  bool transparentEnemy = false;
  bool scaleUpEnemy = false;
  bool checkChangeSpeedForX = false;
  bool checkChangeSpeedForY = false;
  std::int32_t movePathDirection = -1;
  std::int32_t movePathDirectionLocal = -1;
  std::int32_t difInf = 3;
  float enemySpeed = 4;
  float defVel = 0.5f;
  float scbX = 0, scbY = 0;
  float vCurveX = 0, vCurveY = 0;
  float defCurveLocalY = 0.04f, defCurveLocalX = 0.04f;
  float scaleEnemy = 0.5f;
  float zigZagMax = 0;
  float defDist = 1.5f;
  float scaleMax = 0.99f, scaleMin = 0.5f, scaleVar = 0.01f;
  float maxSpeedChangeConst = 0, minSpeedChangeConst = 0;
  float maxSpeedChangeVal = 0, minSpeedChangeVal = 0;
  float curSpeedChangeVal = 0;
  std::optional<CurveClass> curveClass;
  eng::Ref<Player> plScript;
  eng::Vec2 mainEnemyVelocity{0, 0};
  float randX = 0, randY = 0;
  std::int32_t decRound = 2;
  float zigConst = 0.03f;
  eng::RoutineHandle zigZagCo, curveCo, speedCo;
  bool isFirstCurve = true;

  // ===== engine hooks =====
  void awake() override;
  void onEnable() override;
  void update() override;
  void onTriggerEnter2D(eng::Collider2D& other) override;

  // ===== difficulty (enemy_script_difficulty.cpp) =====
  void chDif(int i);
  void setEnemyMovePath(int movePath);
  void setScaleChangeParms(float max, float min, float var);
  void setSpeedChangeParms(float maxConst, float minConst, float maxVal, float minVal);

  // ===== movement (enemy_script_movement.cpp) =====
  void moveEnemyOptions(int movePath);
  void moveEnemyRandom();
  float getVel(float rand, float scb);
  eng::Routine changeEnemyPathZigZag(eng::Vec3 from, bool wait);
  void moveInCurvePath(float defCurveLocal);
  eng::Routine turnCrve();
  void changeDirection();
  void setFreeze(bool freeze);
  eng::Routine deactivate(eng::Ref<eng::Object> g);

  // Rounds half away from zero to `places` decimals, in double precision.
  static float roundTo(float v, int places);
  // One speed step of a zig-zag leg for one component: overshoot, turn back a step smaller.
  static void zigZagStep(float& c, float t, float& st, int& d);
  // The rocket's touch: the same fade-out a UFO laser gives, with the comet's own step stopped.
  static void stopOnHit(eng::Object& enemy);

 private:
  void sizeSteps();
  void reactToRocket();
  void hideAllEyes();
  void setEyesTransparent();
  void tint(eng::Color c);
  eng::Vec2 velocity() const;
  void setVelocity(eng::Vec2 v);
};
