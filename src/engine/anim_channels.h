// Named float and colour channels that components expose so animation clips can drive them
// without knowing their kinds: the transform's "position.x", a sprite's "color", an image's
// "fill". A component kind registers its channels once, from its constructor (so the
// registration is linked in wherever the kind is used), e.g.
//   AnimChannels::addColor<SpriteRenderer>(
//       "color", [](const SpriteRenderer& s) { return s.color; },
//       [](SpriteRenderer& s, Color c) { s.color = c; });
// The engine's own: SpriteRenderer and TextMesh "color"; images and texts "color", images
// "fill"; CanvasGroup "alpha". An "alpha" track falls back to the alpha of a "color" channel when
// no "alpha" is registered for any component of the object.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "engine/math.h"
#include "engine/object.h"

namespace eng {

enum class ChannelKind { Float, Color };

// Where one track writes: a component and one of its channels.
struct ChannelBinding {
  Ref<Component> component;
  int entry = -1;
  bool alphaOfColor = false;  // an "alpha" track writing into a colour channel
  bool valid() const { return entry >= 0 && component; }
};

class AnimChannels {
 public:
  template <class T, class Get, class Set>
  static void addFloat(std::string channel, Get get, Set set) {
    add(
        std::move(channel), ChannelKind::Float, typeid(T), accepts<T>(),
        [get](const Component& c) { return static_cast<float>(get(static_cast<const T&>(c))); },
        [set](Component& c, float v) { set(static_cast<T&>(c), v); }, nullptr, nullptr);
  }
  template <class T, class Get, class Set>
  static void addColor(std::string channel, Get get, Set set) {
    add(
        std::move(channel), ChannelKind::Color, typeid(T), accepts<T>(), nullptr, nullptr,
        [get](const Component& c) { return static_cast<Color>(get(static_cast<const T&>(c))); },
        [set](Component& c, Color v) { set(static_cast<T&>(c), v); });
  }

  // Whether some component kind registered this channel.
  static bool isKnown(std::string_view channel, ChannelKind kind);
  // The first component of `object` (in component order) exposing the channel.
  static ChannelBinding bind(Object& object, std::string_view channel, ChannelKind kind);

  static bool setFloat(const ChannelBinding& b, float v);
  static bool getFloat(const ChannelBinding& b, float& out);
  static bool setColor(const ChannelBinding& b, Color v);
  static bool getColor(const ChannelBinding& b, Color& out);

 private:
  using Accepts = std::function<bool(const Component&)>;
  template <class T>
  static Accepts accepts() {
    return [](const Component& c) { return dynamic_cast<const T*>(&c) != nullptr; };
  }
  static void add(std::string channel, ChannelKind kind, std::type_index type, Accepts accepts,
                  std::function<float(const Component&)> getF,
                  std::function<void(Component&, float)> setF,
                  std::function<Color(const Component&)> getC,
                  std::function<void(Component&, Color)> setC);
};

}  // namespace eng
