// An axis-aligned box in world units: what a sprite or a text covers.
#pragma once

#include "engine/math.h"

namespace eng {

struct Bounds {
  Vec3 min;
  Vec3 max;
  Vec3 center() const { return (min + max) * 0.5f; }
  Vec3 size() const { return max - min; }
  Vec3 extents() const { return size() * 0.5f; }
  bool contains(Vec2 p) const {
    return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y;
  }
};

}  // namespace eng
