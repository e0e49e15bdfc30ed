// 2D physics on Box2D: bodies, colliders, triggers, joints, and contacts delivered to behaviours.
#pragma once

#include <memory>

#include "engine/math.h"

namespace eng {

class World;

// The physics world of one engine world. Steps at a fixed rate inside the frame; contact
// events gathered during a step are dispatched after it.
class PhysicsWorld {
 public:
  explicit PhysicsWorld(World& world);
  ~PhysicsWorld();
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  // One fixed step of `dt` seconds of game time.
  void fixedStep(double dt);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  World& world_;
};

}  // namespace eng
