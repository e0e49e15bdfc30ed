// Objects, their components and transforms: the tree every scene is made of.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "engine/math.h"
#include "engine/ref.h"

namespace eng {

class Object;
class Scene;
class Transform;
class World;

// Anything attached to an object. Concrete kinds declare NIMBRA_COMPONENT(Type) so that
// instantiate() can copy them with all their field values.
class Component : public Trackable {
 public:
  Component() = default;
  Component(const Component& o) : Trackable(o), enabled_(o.enabled_) {}
  Component& operator=(const Component&) = delete;
  ~Component() override = default;

  Object& object() const { return *object_; }
  Transform& transform() const;
  World& world() const;

  // Behaviours and colliders can be switched off; for other kinds the flag is kept but unused.
  bool enabled() const { return enabled_; }
  void setEnabled(bool on);
  // Enabled, on an object active in the hierarchy, in a loaded scene (not a template).
  bool isLive() const { return live_; }

  virtual std::unique_ptr<Component> clone() const = 0;

 protected:
  // Engine hooks for the kinds the engine itself provides (physics, drawing, behaviours).
  // Called when the object first becomes active in a loaded scene (once) ...
  virtual void onCreateInWorld() {}
  // ... when the component goes live or stops being live ...
  virtual void onLiveChanged(bool /*live*/) {}
  // ... when its object becomes active / inactive in the hierarchy (live or not) ...
  virtual void onObjectActiveChanged(bool /*active*/) {}
  // ... and once before it is freed (only when it was created in the world).
  virtual void onDestroyInWorld() {}

 private:
  friend class Object;
  friend class World;
  void refreshLive();
  Object* object_ = nullptr;
  bool enabled_ = true;
  bool live_ = false;
  bool created_ = false;
};

#define NIMBRA_COMPONENT(Type)                               \
 public:                                                     \
  std::unique_ptr<::eng::Component> clone() const override { \
    return std::make_unique<Type>(*this);                    \
  }                                                          \
                                                             \
 private:

// Position, rotation and scale relative to the parent. Every object has exactly one, first.
class Transform final : public Component {
  NIMBRA_COMPONENT(Transform)
 public:
  Transform() = default;
  // A copy is a new transform: its own stamp, nothing remembered.
  Transform(const Transform& o)
      : Component(o),
        localPosition_(o.localPosition_),
        localRotation_(o.localRotation_),
        localScale_(o.localScale_) {}

  Vec3 localPosition() const { return localPosition_; }
  void setLocalPosition(Vec3 p) { assign(localPosition_, p); }
  Quat localRotation() const { return localRotation_; }
  void setLocalRotation(Quat q) { assign(localRotation_, q.normalized()); }
  Vec3 localScale() const { return localScale_; }
  void setLocalScale(Vec3 s) { assign(localScale_, s); }

  Vec3 position() const;
  void setPosition(Vec3 p);
  Quat rotation() const;
  void setRotation(Quat q);
  // World scale, composed per axis through the parents (exact without rotated, skewed parents).
  Vec3 lossyScale() const;

  // Euler angles in degrees, read back in [0, 360).
  Vec3 eulerAngles() const { return rotation().eulerAngles(); }
  Vec3 localEulerAngles() const { return localRotation_.eulerAngles(); }
  void setEulerAngles(Vec3 e) { setRotation(Quat::euler(e.x, e.y, e.z)); }
  void setLocalEulerAngles(Vec3 e) { setLocalRotation(Quat::euler(e.x, e.y, e.z)); }
  void rotateZ(float degrees) { setLocalRotation(localRotation_ * Quat::eulerZ(degrees)); }
  void translate(Vec3 d) { setPosition(position() + d); }

  // Local point of this transform to world, and back.
  Vec3 transformPoint(Vec3 local) const;
  Vec3 inverseTransformPoint(Vec3 world) const;
  Vec3 transformDirection(Vec3 dir) const { return rotation().rotate(dir); }

  Transform* parent() const;

  // When this placement last changed, on the world's clock: the latest change of the local
  // values of this transform or of any parent (re-parenting counts). Equal stamps mean the world
  // placement is exactly what it was, so work derived from it can be kept.
  std::uint64_t worldStamp() const {
    std::uint64_t s = stamp_;
    for (const Transform* p = parent(); p; p = p->parent()) s = p->stamp_ > s ? p->stamp_ : s;
    return s;
  }

 private:
  friend class World;
  friend class Object;
  // Only a real change (bit for bit) moves the clock: writing back the same value is common.
  template <class T>
  void assign(T& field, const T& value) {
    if (std::memcmp(&field, &value, sizeof(T)) == 0) return;
    field = value;
    touch();
  }
  void touch();

  Vec3 localPosition_{};
  Quat localRotation_{};
  Vec3 localScale_{1, 1, 1};
  std::uint64_t stamp_ = 0;
  // The world values last worked out, good while worldStamp() is still its stamp.
  struct Cached {
    std::uint64_t stamp = ~std::uint64_t{0};
    bool hasPosition = false, hasRotation = false, hasScale = false;
    Vec3 position;
    Quat rotation;
    Vec3 scale;
  };
  Cached& cached(std::uint64_t stamp) const {
    if (cache_.stamp != stamp) {
      cache_.stamp = stamp;
      cache_.hasPosition = cache_.hasRotation = cache_.hasScale = false;
    }
    return cache_;
  }
  mutable Cached cache_;
};

class Object final : public Trackable {
 public:
  std::string name;
  std::string tag = "Untagged";
  int layer = 0;

  ~Object() override;
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  // --- activity ---
  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const;
  void setActive(bool active);

  // --- tree ---
  Object* parent() const { return parent_; }
  const std::vector<std::unique_ptr<Object>>& children() const { return children_; }
  std::size_t childCount() const { return children_.size(); }
  Object* child(std::size_t i) const { return i < children_.size() ? children_[i].get() : nullptr; }
  // Re-parents (null = scene root). With keepWorld the world placement stays; otherwise the
  // local values stay.
  void setParent(Object* newParent, bool keepWorld = true);
  // By name, hidden objects included, depth first, this object itself first.
  Object* findChild(std::string_view childName);
  // A path of direct-child names split by '/', e.g. "Panel/Button".
  Object* findPath(std::string_view path);
  bool isChildOf(const Object* other) const;
  Object* root();

  // The loaded scene this object lives in; null for templates.
  Scene* scene() const { return scene_; }
  World& world() const { return *world_; }
  bool isTemplate() const { return scene_ == nullptr; }
  bool destroyRequested() const { return destroyRequested_; }

  // --- components ---
  Transform& transform() const { return *transform_; }
  template <class T, class... Args>
  T& addComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>);
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *c;
    attach(std::move(c));
    return ref;
  }
  template <class T>
  T* getComponent() const {
    // A kind nothing derives from is found by its exact type first, without walking the class
    // tree of every component on the way.
    if constexpr (std::is_final_v<T>) {
      for (auto& c : components_) {
        const auto& component = *c;
        if (typeid(component) == typeid(T)) return static_cast<T*>(c.get());
      }
    }
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> getComponents() const {
    std::vector<T*> out;
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
  }
  // This object and its descendants, depth first; hidden ones only when asked.
  template <class T>
  std::vector<T*> getComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    visit([&](const Object& o) {
      if (!includeInactive && !o.activeInHierarchy()) return false;
      for (auto& c : o.components_)
        if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
      return true;
    });
    return out;
  }
  template <class T>
  T* getComponentInChildren(bool includeInactive = false) const {
    auto all = getComponentsInChildren<T>(includeInactive);
    return all.empty() ? nullptr : all.front();
  }
  template <class T>
  T* getComponentInParent() const {
    for (const Object* o = this; o; o = o->parent_)
      if (auto* t = o->getComponent<T>()) return t;
    return nullptr;
  }
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  // Depth-first walk, this object first; the visitor returns false to skip an object's children.
  void visit(const std::function<bool(const Object&)>& f) const;
  void visitMutable(const std::function<bool(Object&)>& f);

 private:
  friend class World;
  friend class Scene;
  friend class Component;
  Object(World& world, std::string name);
  void attach(std::unique_ptr<Component> c);
  // Runs the hooks after this subtree's activity in the hierarchy changed.
  void propagateActive(bool nowActive);

  World* world_;
  Scene* scene_ = nullptr;
  Object* parent_ = nullptr;
  bool activeSelf_ = true;
  bool destroyRequested_ = false;
  Transform* transform_ = nullptr;
  std::vector<std::unique_ptr<Component>> components_;
  std::vector<std::unique_ptr<Object>> children_;
};

// Asked for by every placement read, many times a frame.
inline Transform& Component::transform() const {
  return object_->transform();
}
inline World& Component::world() const {
  return object_->world();
}
inline Transform* Transform::parent() const {
  Object* p = object().parent();
  return p ? &p->transform() : nullptr;
}

}  // namespace eng
