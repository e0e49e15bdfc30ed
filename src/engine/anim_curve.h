// Keyframes shared by animation clips and particle systems: eased keys, float curves and
// colour gradients.
#pragma once

#include <algorithm>
#include <vector>

#include "engine/math.h"

namespace eng {

// How a key's value moves on to the next key's value.
enum class Ease { Linear, EaseIn, EaseOut, EaseInOut, Step };

// Maps a segment's progress 0..1 through the ease.
inline float applyEase(Ease ease, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  switch (ease) {
    case Ease::Linear:
      return t;
    case Ease::EaseIn:
      return t * t;
    case Ease::EaseOut:
      return 1 - (1 - t) * (1 - t);
    case Ease::EaseInOut:
      return t * t * (3 - 2 * t);
    case Ease::Step:
      return t < 1 ? 0.0f : 1.0f;
  }
  return t;
}

// A value at a time; `ease` shapes the way from this key to the next one.
template <class T>
struct Keyframe {
  float time = 0;
  T value{};
  Ease ease = Ease::Linear;
};

using FloatKey = Keyframe<float>;
using ColorKey = Keyframe<Color>;
using BoolKey = Keyframe<bool>;

inline float mixValue(float a, float b, float t) {
  return a + (b - a) * t;
}
inline Color mixValue(Color a, Color b, float t) {
  return Color::lerp(a, b, t);
}
// Activity does not blend: it holds until the next key.
inline bool mixValue(bool a, bool b, float t) {
  return t < 1 ? a : b;
}

// The value at `time` of keys sorted by time. The first value holds before the first key and the
// last after the last key; two keys at the same time make a jump.
template <class T>
T evaluateKeys(const std::vector<Keyframe<T>>& keys, float time, T fallback = T{}) {
  if (keys.empty()) return fallback;
  if (time < keys.front().time) return keys.front().value;
  if (time >= keys.back().time) return keys.back().value;
  auto next = std::upper_bound(keys.begin(), keys.end(), time,
                               [](float t, const Keyframe<T>& k) { return t < k.time; });
  const Keyframe<T>& b = *next;
  const Keyframe<T>& a = *(next - 1);
  float span = b.time - a.time;
  if (span <= 0) return b.value;
  return mixValue(a.value, b.value, applyEase(a.ease, (time - a.time) / span));
}

// A float over a normalised 0..1 span (a particle's life); no keys means "leave the value be".
struct Curve {
  std::vector<FloatKey> keys;
  bool empty() const { return keys.empty(); }
  float evaluate(float t, float fallback = 1) const { return evaluateKeys(keys, t, fallback); }
};

// A colour over a normalised 0..1 span; no keys means white (multiplying changes nothing).
struct Gradient {
  std::vector<ColorKey> keys;
  bool empty() const { return keys.empty(); }
  Color evaluate(float t) const { return evaluateKeys(keys, t, Color::white()); }
};

inline Color multiply(Color a, Color b) {
  return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

}  // namespace eng
