/*
 * Keeps one process-wide table of animatable channels, each with the functions that read and write
 * it on a component. Component kinds add entries through add(); the transform's are there from the
 * start. bind() searches an object once for a channel and returns the component with the entry's
 * index, and the set and get functions use that index to reach the component without another
 * search by name. They return false when the binding is not valid or is of the wrong kind.
 */
#include "engine/anim_channels.h"

namespace eng {
namespace {

// One channel of one component kind. Only the pair of functions that matches kind is filled, the
// other is null, so kind must be checked before calling.
struct Entry {
  std::string name;
  ChannelKind kind;
  std::type_index type;
  std::function<bool(const Component&)> accepts;
  std::function<float(const Component&)> getF;
  std::function<void(Component&, float)> setF;
  std::function<Color(const Component&)> getC;
  std::function<void(Component&, Color)> setC;
};

void addTransformChannels(std::vector<Entry>& out) {
  // The casts in tf and tm are unchecked; they rely on bind() having paired the entry only with a
  // component this test accepts.
  auto accepts = [](const Component& c) { return dynamic_cast<const Transform*>(&c) != nullptr; };
  auto tf = [](const Component& c) -> const Transform& { return static_cast<const Transform&>(c); };
  auto tm = [](Component& c) -> Transform& { return static_cast<Transform&>(c); };
  // Returns a reference into the vector it is given. The setters below change one axis of a local
  // copy this way and write the whole vector back, which keeps the other two axes.
  auto axisOf = [](Vec3& v, int axis) -> float& { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; };
  const char* axes[] = {"x", "y", "z"};
  for (int axis = 0; axis < 3; ++axis) {
    std::string a = axes[axis];
    out.push_back({"position." + a, ChannelKind::Float, typeid(Transform), accepts,
                   [=](const Component& c) {
                     Vec3 p = tf(c).localPosition();
                     return axisOf(p, axis);
                   },
                   [=](Component& c, float v) {
                     Vec3 p = tm(c).localPosition();
                     axisOf(p, axis) = v;
                     tm(c).setLocalPosition(p);
                   },
                   nullptr, nullptr});
    out.push_back({"scale." + a, ChannelKind::Float, typeid(Transform), accepts,
                   [=](const Component& c) {
                     Vec3 s = tf(c).localScale();
                     return axisOf(s, axis);
                   },
                   [=](Component& c, float v) {
                     Vec3 s = tm(c).localScale();
                     axisOf(s, axis) = v;
                     tm(c).setLocalScale(s);
                   },
                   nullptr, nullptr});
    // Local Euler angles in degrees. Keys blend as angles, not as rotations, so keys 0 and 720
    // spin twice; reading back gives 0..360.
    out.push_back({"rotation." + a, ChannelKind::Float, typeid(Transform), accepts,
                   [=](const Component& c) {
                     Vec3 e = tf(c).localEulerAngles();
                     return axisOf(e, axis);
                   },
                   [=](Component& c, float v) {
                     Vec3 e = tm(c).localEulerAngles();
                     axisOf(e, axis) = v;
                     tm(c).setLocalRotation(Quat::euler(e.x, e.y, e.z));
                   },
                   nullptr, nullptr});
  }
}

// Created on first use, so a component kind can register at any point of static initialisation,
// and never deleted, so it outlives other statics. The transform's nine channels take indices 0 to
// 8.
std::vector<Entry>& entries() {
  static auto* e = [] {
    auto* v = new std::vector<Entry>();
    addTransformChannels(*v);
    return v;
  }();
  return *e;
}

// Resolves a binding, or gives null if it is unbound or its component reference is empty. The
// pointer leads into the vector, so it must not be kept across a registration, which can move the
// entries.
const Entry* entryOf(const ChannelBinding& b) {
  if (!b.valid()) return nullptr;
  auto& all = entries();
  if (b.entry >= static_cast<int>(all.size())) return nullptr;
  return &all[static_cast<std::size_t>(b.entry)];
}

}  // namespace

void AnimChannels::add(std::string channel, ChannelKind kind, std::type_index type, Accepts accepts,
                       std::function<float(const Component&)> getF,
                       std::function<void(Component&, float)> setF,
                       std::function<Color(const Component&)> getC,
                       std::function<void(Component&, Color)> setC) {
  Entry e{std::move(channel),
          kind,
          type,
          std::move(accepts),
          std::move(getF),
          std::move(setF),
          std::move(getC),
          std::move(setC)};
  // Indices stay stable (bindings hold them): registering a channel again for the same
  // component kind replaces it in place.
  for (auto& old : entries())
    if (old.name == e.name && old.kind == e.kind && old.type == e.type) {
      old = std::move(e);
      return;
    }
  entries().push_back(std::move(e));
}

// Looks for exact registrations only: the fallback from "alpha" to "color" in bind() does not
// count here.
bool AnimChannels::isKnown(std::string_view channel, ChannelKind kind) {
  for (auto& e : entries())
    if (e.name == channel && e.kind == kind) return true;
  return false;
}

// Components form the outer loop, so their order on the object decides between two matches, not
// the order of registration.
ChannelBinding AnimChannels::bind(Object& object, std::string_view channel, ChannelKind kind) {
  auto& all = entries();
  for (auto& c : object.components())
    for (std::size_t i = 0; i < all.size(); ++i)
      if (all[i].kind == kind && all[i].name == channel && all[i].accepts(*c))
        return {Ref<Component>(c.get()), static_cast<int>(i), false};
  // Reached only when no component has a float "alpha". The nested call asks for a Color, so it
  // cannot come back into this branch.
  if (kind == ChannelKind::Float && channel == "alpha") {
    ChannelBinding b = bind(object, "color", ChannelKind::Color);
    b.alphaOfColor = b.valid();
    return b;
  }
  return {};
}

bool AnimChannels::setFloat(const ChannelBinding& b, float v) {
  const Entry* e = entryOf(b);
  if (!e) return false;
  // Must come before the kind check: this binding points at a Color entry, whose setF is null.
  // Only the alpha changes; red, green and blue are read and written back.
  if (b.alphaOfColor) {
    Color c = e->getC(*b.component);
    c.a = v;
    e->setC(*b.component, c);
    return true;
  }
  if (e->kind != ChannelKind::Float) return false;
  e->setF(*b.component, v);
  return true;
}

bool AnimChannels::getFloat(const ChannelBinding& b, float& out) {
  const Entry* e = entryOf(b);
  if (!e) return false;
  if (b.alphaOfColor) {
    out = e->getC(*b.component).a;
    return true;
  }
  if (e->kind != ChannelKind::Float) return false;
  out = e->getF(*b.component);
  return true;
}

// An alpha binding is refused although its entry is a Color, so that it cannot overwrite the other
// three components.
bool AnimChannels::setColor(const ChannelBinding& b, Color v) {
  const Entry* e = entryOf(b);
  if (!e || e->kind != ChannelKind::Color || b.alphaOfColor) return false;
  e->setC(*b.component, v);
  return true;
}

bool AnimChannels::getColor(const ChannelBinding& b, Color& out) {
  const Entry* e = entryOf(b);
  if (!e || e->kind != ChannelKind::Color || b.alphaOfColor) return false;
  out = e->getC(*b.component);
  return true;
}

}  // namespace eng
