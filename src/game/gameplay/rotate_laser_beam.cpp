/*
 * Lays a beam between two objects by working out its middle, turn and length from their local
 * positions, once at the start and then on each update while the game runs.
 */
#include "game/gameplay/rotate_laser_beam.h"

#include <algorithm>
#include <cmath>

#include "game/gameplay/player.h"

namespace {

// The beam's ends reach a little past the end points so no gap shows at the emitters.
constexpr float BEAM_OVERHANG = 0.2f;
constexpr float BEAM_HEIGHT = 1.8f;

}  // namespace

void RotateLaserBeam::start() {
  follow();
}

void RotateLaserBeam::update() {
  if (Player::runGame) follow();
}

void RotateLaserBeam::follow() {
  if (!g1 || !g2) return;
  const eng::Vec3 a = g1->transform().localPosition(), b = g2->transform().localPosition();
  const eng::Vec2 p1{a.x, a.y}, p2{b.x, b.y};
  transform().setLocalPosition({(p1.x + p2.x) / 2, (p1.y + p2.y) / 2, 0});
  transform().setLocalRotation(eng::Quat::eulerZ(AngleBetweenVector2(p1, p2)));
  transform().setLocalScale({eng::Vec2::distance(p1, p2) + BEAM_OVERHANG, BEAM_HEIGHT, 0});
}

float RotateLaserBeam::AngleBetweenVector2(eng::Vec2 vec1, eng::Vec2 vec2) {
  const eng::Vec2 d = vec2 - vec1;
  const float len = d.length();
  if (len == 0) return 0;
  // Rounding could push the ratio just past 1, where acos gives NaN.
  const float c = std::clamp(d.x / len, -1.0f, 1.0f);
  const float angle = std::acos(c) * eng::RAD2DEG;
  // acos yields only 0 to 180, so y decides the sign: a step of (0, -2) gives 90, returned as -90.
  return vec2.y < vec1.y ? -angle : angle;
}
