// A magic pickup (and the endless heart): each time it is shown it takes one of its spawn points,
// sits on the level letter, pops, and hides itself again if the rocket does not take it in time.
// On a black hole it only takes its spot, and swallows what drifts into it.
#pragma once

#include <vector>

#include "engine/behaviour.h"
#include "engine/math.h"
#include "engine/random.h"

class Magic_0Script final : public eng::Behaviour {
  NIMBRA_COMPONENT(Magic_0Script)
 public:
  // The layer the pickups live on; only they start the life timer and the pop.
  static constexpr int MAGIC_LAYER = 12;
  static constexpr double LIFE_SECONDS = 7;
  // What a black hole swallows: the token, the comets, the pickups and the UFOs' lasers.
  static bool swallowsLayer(int layer) {
    return layer == 10 || layer == 11 || layer == MAGIC_LAYER || layer == 15;
  }

  std::vector<eng::Vec2> whereToSpawn;
  bool spike = false;
  eng::RoutineHandle magicCo;
  eng::Vec3 ogScale{1, 1, 1};
  bool once = true;
  // Shared by every pickup: the draw of the spawn point.
  static eng::Rng& rnd();

  void onEnable() override;
  void onTriggerEnter2D(eng::Collider2D& other) override;
  void startMagic();

 private:
  void setUp();
  eng::Routine retrySetUp();
  eng::Routine lifeTimer();
  eng::Routine scaleUpDown();
};
