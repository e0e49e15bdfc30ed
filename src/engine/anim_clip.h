// Animation clips: tracks of keys that move, scale, turn, tint, fade, fill and show/hide an object
// or one of its children over a fixed duration, played by an Animator's states.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/anim_curve.h"
#include "engine/math.h"

namespace eng {

struct AnimationTrack {
  enum class Kind { Float, Color, Active };
  // Child path from the animated object ("" = the object itself, "Panel/Button" = a grandchild).
  std::string path;
  // The channel written (see AnimChannels): "position.x", "scale.y", "rotation.z", "color",
  // "alpha", "fill" ...; unused for activity tracks.
  std::string channel;
  Kind kind = Kind::Float;
  std::vector<FloatKey> floatKeys;
  std::vector<ColorKey> colorKeys;
  std::vector<BoolKey> activeKeys;
};

class AnimationClip {
 public:
  class Builder;

  std::string name;
  float duration = 0;  // seconds
  bool loop = false;
  std::vector<AnimationTrack> tracks;

  // Where in the clip `stateTime` seconds of playing land (wrapped when looping, else held at
  // the end).
  float clipTime(double stateTime) const;
};

// Builds a clip in a few lines, e.g. a fade-out that hides the object at its end:
//   auto clip = AnimationClip::Builder("FadeOut")
//                   .alpha("", {{0, 1}, {0.5f, 0}})
//                   .active("", {{0.5f, false}})
//                   .build();
// The duration is the last key's time unless set. Bad keys (negative or not-a-number times,
// a negative duration) make build() throw std::invalid_argument saying which track.
class AnimationClip::Builder {
 public:
  explicit Builder(std::string name = "");
  Builder& duration(float seconds);
  Builder& loop(bool on = true);

  struct Vec3Key {
    float time = 0;
    Vec3 value;
    Ease ease = Ease::Linear;
  };
  // Local position and scale (all three axes), local Euler z (and y, for the turning buttons).
  Builder& position(std::string path, std::vector<Vec3Key> keys);
  Builder& scale(std::string path, std::vector<Vec3Key> keys);
  Builder& rotationZ(std::string path, std::vector<FloatKey> keys);
  Builder& rotationY(std::string path, std::vector<FloatKey> keys);
  // The "color" and "alpha" channels (a sprite's tint, an image's colour).
  Builder& color(std::string path, std::vector<ColorKey> keys);
  Builder& alpha(std::string path, std::vector<FloatKey> keys);
  // Any float channel a component exposes ("fill", "position.x" ...).
  Builder& channel(std::string path, std::string channel, std::vector<FloatKey> keys);
  Builder& colorChannel(std::string path, std::string channel, std::vector<ColorKey> keys);
  // Shows or hides the object at each key.
  Builder& active(std::string path, std::vector<BoolKey> keys);

  std::shared_ptr<const AnimationClip> build() const;

 private:
  AnimationClip clip_;
  bool durationSet_ = false;
  void vec3(const std::string& path, const char* prefix, const std::vector<Vec3Key>& keys);
};

}  // namespace eng
