// Hue, saturation and value to red, green and blue and back, all in 0..1, as the clock line and
// the map's buttons colour themselves.
#pragma once

#include "engine/math.h"

namespace hsv {

eng::Color toRgb(float h, float s, float v, float a = 1);
// Hue, saturation and value of a colour's red, green and blue (clamped to 0..1 first).
void fromRgb(eng::Color c, float& h, float& s, float& v);

}  // namespace hsv
