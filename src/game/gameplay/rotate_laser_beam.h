// A beam held between two end points that move on their own: every running frame it sits
// halfway between them, turned along them and stretched a little past them.
#pragma once

#include "engine/behaviour.h"
#include "engine/math.h"
#include "engine/ref.h"

class RotateLaserBeam final : public eng::Behaviour {
  NIMBRA_COMPONENT(RotateLaserBeam)
 public:
  // The end points, in the beam's own parent frame.
  eng::Ref<eng::Object> g1, g2;

  void start() override;
  void update() override;

  // Degrees from the +x direction to vec2 - vec1: 0 to 180 upward, 0 to -180 downward.
  static float AngleBetweenVector2(eng::Vec2 vec1, eng::Vec2 vec2);

 private:
  void follow();
};
