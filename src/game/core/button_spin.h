// The quick turn a button makes about its vertical axis while the scene it asked for loads or
// while the pause menu opens.
#pragma once

#include "engine/math.h"
#include "engine/object.h"
#include "engine/ui/rect_transform.h"

namespace buttonspin {

inline constexpr float DEG_PER_S = -700;

// One frame of the turn: `seconds` is the frame's time (game or real, as the caller's wait is).
inline void turn(eng::ui::RectTransform& r, float seconds) {
  eng::Transform& t = r.transform();
  t.setLocalRotation(t.localRotation() * eng::Quat::axisAngle({0, 1, 0}, DEG_PER_S * seconds));
}

}  // namespace buttonspin
