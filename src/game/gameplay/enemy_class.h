// The plain records behind the comets: the rocket's pool and wave settings, and the shape of a
// curved path.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/object.h"
#include "engine/ref.h"

// The enemy pool and its waves, as the level (or the endless scene) sets them.
class EnemyClass {
 public:
  std::vector<eng::Ref<eng::Object>> enemies;  // templates, used in turn by the pool
  std::int32_t amountToPool = 10;
  std::int32_t numOfSpawns = 1;
  float respawnTime = 0.5f;

  void setNumOfSpawns(int n) { numOfSpawns += n; }
  void setRespawnTime(float r) { respawnTime -= r; }
};

// A snaking path: the sideways velocity swings by `defCurve` a frame, bending back every
// `secondsCurve` (the first bend) or twice that (every later one).
class CurveClass {
 public:
  bool randCurve = false;
  float defCurve = 0.04f;
  float secondsCurve = 1.06f;
  float speedCurve = 0.5f;

  CurveClass() = default;
  explicit CurveClass(bool rand) : randCurve(rand) {}
  // -1 keeps the default of that value.
  CurveClass(float def, float secCurv, float speed) {
    if (def != -1) defCurve = def;
    if (secCurv != -1) secondsCurve = secCurv;
    if (speed != -1) speedCurve = speed;
  }

  bool RandCurve() const { return randCurve; }
  void RandCurve(bool v) { randCurve = v; }
  float DefCurve() const { return defCurve; }
  void DefCurve(float v) { defCurve = v; }
  float SecCurv() const { return secondsCurve; }
  void SecCurv(float v) { secondsCurve = v; }
  float SpeedCurve() const { return speedCurve; }
  void SpeedCurve(float v) { speedCurve = v; }
};

// The level's timed laser beams: on for `showTime`, off for `hideTime`; no `showTime`, no beams.
class LaserBeamClass {
 public:
  std::vector<eng::Ref<eng::Object>> laserBeams;
  float showTime = 0;
  float hideTime = 0;
};
