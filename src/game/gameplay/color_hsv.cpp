/*
 * Converts colours by cutting the hue circle into six sectors: one direction picks the sector from
 * the hue, the other finds it from the strongest channel.
 */
#include "game/gameplay/color_hsv.h"

#include <algorithm>
#include <cmath>

namespace hsv {

eng::Color toRgb(float h, float s, float v, float a) {
  // Wraps any finite hue into one turn: 1.25 becomes 0.25 and -0.25 becomes 0.75.
  h = h - std::floor(h);
  float c = v * s;
  float hp = h * 6;
  float x = c * (1 - std::fabs(std::fmod(hp, 2.0f) - 1));
  float r = 0, g = 0, b = 0;
  switch (static_cast<int>(hp) % 6) {
    case 0:
      r = c;
      g = x;
      break;
    case 1:
      r = x;
      g = c;
      break;
    case 2:
      g = c;
      b = x;
      break;
    case 3:
      g = x;
      b = c;
      break;
    case 4:
      r = x;
      b = c;
      break;
    default:
      r = c;
      b = x;
      break;
  }
  float m = v - c;
  return {r + m, g + m, b + m, a};
}

void fromRgb(eng::Color col, float& h, float& s, float& v) {
  float r = std::clamp(col.r, 0.0f, 1.0f), g = std::clamp(col.g, 0.0f, 1.0f),
        b = std::clamp(col.b, 0.0f, 1.0f);
  float mx = std::max({r, g, b}), mn = std::min({r, g, b});
  float d = mx - mn;
  v = mx;
  s = mx > 0 ? d / mx : 0;
  if (d <= 0) {
    h = 0;
    return;
  }
  if (mx == r)
    h = std::fmod((g - b) / d, 6.0f);
  else if (mx == g)
    h = (b - r) / d + 2;
  else
    h = (r - g) / d + 4;
  h /= 6;
  // Red strongest with more blue than green gives a negative hue: (1, 0, 0.5) yields -0.083,
  // stored as 0.917.
  if (h < 0) h += 1;
}

}  // namespace hsv
