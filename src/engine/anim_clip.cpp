/*
 * Assembles animation clips from short builder calls and maps playing time to a position in a
 * clip. Each builder call appends one or more tracks to a private clip without checking the keys;
 * build() then copies that clip, checks and sorts the keys of each track and settles the duration.
 * Mistakes therefore surface in build(), and keys may be given in any order.
 */
#include "engine/anim_clip.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace eng {

// For a duration of 2, a time of 5 gives 1 when looping (5 - 2 * 2) and 2 otherwise. A looping
// clip never returns its full duration: time 2 is already 0 again. The remainder is taken in
// double, so a long running time is narrowed to float only after wrapping.
float AnimationClip::clipTime(double stateTime) const {
  if (duration <= 0) return 0;
  if (stateTime < 0) stateTime = 0;
  if (loop) return static_cast<float>(std::fmod(stateTime, static_cast<double>(duration)));
  return static_cast<float>(std::min(stateTime, static_cast<double>(duration)));
}

using Builder = AnimationClip::Builder;

Builder::Builder(std::string name) {
  clip_.name = std::move(name);
}

Builder& Builder::duration(float seconds) {
  clip_.duration = seconds;
  durationSet_ = true;
  return *this;
}

Builder& Builder::loop(bool on) {
  clip_.loop = on;
  return *this;
}

// Channels hold single floats, so a vector key is split over three tracks with the same time and
// ease: the value (1, 2, 3) at 0.5 puts 1 in x, 2 in y and 3 in z, each at 0.5.
void Builder::vec3(const std::string& path, const char* prefix, const std::vector<Vec3Key>& keys) {
  const char* axes[] = {"x", "y", "z"};
  for (int axis = 0; axis < 3; ++axis) {
    AnimationTrack t;
    t.path = path;
    t.channel = std::string(prefix) + axes[axis];
    for (auto& k : keys)
      t.floatKeys.push_back({k.time,
                             axis == 0   ? k.value.x
                             : axis == 1 ? k.value.y
                                         : k.value.z,
                             k.ease});
    clip_.tracks.push_back(std::move(t));
  }
}

Builder& Builder::position(std::string path, std::vector<Vec3Key> keys) {
  vec3(path, "position.", keys);
  return *this;
}

Builder& Builder::scale(std::string path, std::vector<Vec3Key> keys) {
  vec3(path, "scale.", keys);
  return *this;
}

Builder& Builder::rotationZ(std::string path, std::vector<FloatKey> keys) {
  return channel(std::move(path), "rotation.z", std::move(keys));
}

Builder& Builder::rotationY(std::string path, std::vector<FloatKey> keys) {
  return channel(std::move(path), "rotation.y", std::move(keys));
}

Builder& Builder::color(std::string path, std::vector<ColorKey> keys) {
  return colorChannel(std::move(path), "color", std::move(keys));
}

Builder& Builder::alpha(std::string path, std::vector<FloatKey> keys) {
  return channel(std::move(path), "alpha", std::move(keys));
}

Builder& Builder::channel(std::string path, std::string channel, std::vector<FloatKey> keys) {
  AnimationTrack t;
  t.path = std::move(path);
  t.channel = std::move(channel);
  t.floatKeys = std::move(keys);
  clip_.tracks.push_back(std::move(t));
  return *this;
}

Builder& Builder::colorChannel(std::string path, std::string channel, std::vector<ColorKey> keys) {
  AnimationTrack t;
  t.path = std::move(path);
  t.channel = std::move(channel);
  t.kind = AnimationTrack::Kind::Color;
  t.colorKeys = std::move(keys);
  clip_.tracks.push_back(std::move(t));
  return *this;
}

Builder& Builder::active(std::string path, std::vector<BoolKey> keys) {
  AnimationTrack t;
  t.path = std::move(path);
  t.kind = AnimationTrack::Kind::Active;
  // Visibility has no values between two keys, so an ease given by the caller is replaced.
  for (auto& k : keys) k.ease = Ease::Step;
  t.activeKeys = std::move(keys);
  clip_.tracks.push_back(std::move(t));
  return *this;
}

namespace {

// Times are checked before sorting because a NaN would break the ordering std::stable_sort
// requires. Returns the latest key time, which build() uses for the duration.
template <class K>
float checkAndSort(std::vector<K>& keys, const std::string& what) {
  for (auto& k : keys)
    if (!std::isfinite(k.time) || k.time < 0)
      throw std::invalid_argument(what + ": a key time must be a number >= 0");
  if (keys.empty()) throw std::invalid_argument(what + ": a track needs at least one key");
  // Stable, so two keys at one time keep their order and make a jump.
  std::stable_sort(keys.begin(), keys.end(),
                   [](const K& a, const K& b) { return a.time < b.time; });
  return keys.back().time;
}

}  // namespace

// Works on a copy, so the builder stays unchanged and can be extended and built again.
std::shared_ptr<const AnimationClip> Builder::build() const {
  auto clip = std::make_shared<AnimationClip>(clip_);
  std::string where = "clip '" + clip->name + "'";
  if (durationSet_ && (!std::isfinite(clip->duration) || clip->duration < 0))
    throw std::invalid_argument(where + ": the duration must be a number >= 0");
  float last = 0;
  for (auto& t : clip->tracks) {
    std::string what = where + ", track '" + (t.path.empty() ? "." : t.path) + "' " +
                       (t.kind == AnimationTrack::Kind::Active ? "active" : t.channel);
    switch (t.kind) {
      case AnimationTrack::Kind::Float:
        last = std::max(last, checkAndSort(t.floatKeys, what));
        break;
      case AnimationTrack::Kind::Color:
        last = std::max(last, checkAndSort(t.colorKeys, what));
        break;
      case AnimationTrack::Kind::Active:
        last = std::max(last, checkAndSort(t.activeKeys, what));
        break;
    }
  }
  // A duration set by the caller stands even if keys lie beyond it; clipTime() then stops short of
  // those keys. Otherwise tracks ending at 0.5 and 2 give a duration of 2.
  if (!durationSet_) clip->duration = last;
  return clip;
}

}  // namespace eng
