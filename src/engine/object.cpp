/*
 * Runs the object tree: component liveness, world placement, re-parenting, searches and subtree
 * copies. Activity changes walk down a subtree calling hooks that may alter it, so the walk
 * rechecks its state after them. A changed local transform takes a new stamp from the world, and
 * cached world values last while the newest stamp up the parent chain stays the same. A copy is
 * built whole, then its internal references are redirected, and only then do hooks run.
 */
#include "engine/object.h"

#include <algorithm>
#include <unordered_map>

#include "engine/log.h"
#include "engine/scene.h"
#include "engine/world.h"

namespace eng {

// ---------- weak reference remapping during instantiate ----------

namespace detail {
namespace {
struct RemapContext {
  std::vector<RefBase*> refs;
};
// Non-null only while a copy is being made on this thread, so copies on other threads keep
// separate lists.
thread_local RemapContext* g_remap = nullptr;
}  // namespace

bool remapActive() {
  return g_remap != nullptr;
}
// Call only while remapActive() is true; the context pointer is not checked here.
void noteCopiedRef(RefBase* ref) {
  g_remap->refs.push_back(ref);
}
// A ref that goes away during the copy must be removed, since finish() dereferences each pointer
// in the list.
void forgetRef(RefBase* ref) {
  auto& v = g_remap->refs;
  v.erase(std::remove(v.begin(), v.end(), ref), v.end());
}

// Opened by World::instantiate around the copy; closed by remapping every noted ref.
struct RemapScope {
  RemapContext ctx;
  RemapContext* prev;
  RemapScope() : prev(g_remap) { g_remap = &ctx; }
  void finish(const std::unordered_map<Trackable*, Trackable*>& map) {
    // Recording stops first, so nothing assign() does can grow the list being walked. Restoring
    // the previous context lets scopes nest.
    g_remap = prev;
    for (RefBase* r : ctx.refs) {
      auto it = map.find(r->rawTarget());
      // Targets outside the copied tree are not in the map, so those refs keep pointing at the
      // original target.
      if (it != map.end()) r->assign(it->second);
    }
    ctx.refs.clear();
  }
  ~RemapScope() {
    // Covers leaving by an exception before finish(); after finish() the context no longer matches
    // and nothing happens.
    if (g_remap == &ctx) g_remap = prev;
  }
};
}  // namespace detail

// ---------- Component ----------

void Component::setEnabled(bool on) {
  if (enabled_ == on) return;
  enabled_ = on;
  refreshLive();
}

void Component::refreshLive() {
  bool want = enabled_ && created_ && object_ && object_->scene_ && object_->scene_->loaded_ &&
              !object_->scene_->building_ && object_->activeInHierarchy();
  if (want == live_) return;
  // Stored before the hook runs, so isLive() is already right inside it and a nested refresh
  // compares against the new state.
  live_ = want;
  onLiveChanged(want);
}

// ---------- Transform ----------

Vec3 Transform::transformPoint(Vec3 local) const {
  // Each transform's own scale, turn and shift, from this one out to the root.
  Vec3 p = local;
  // A point at x 1 in a child shifted by 1, under a parent scaled by 2 and placed at 10, becomes
  // 2, then 2 * 2 + 10 = 14.
  for (const Transform* t = this; t; t = t->parent())
    p = t->localRotation_.rotate(Vec3::scale(p, t->localScale_)) + t->localPosition_;
  return p;
}

Vec3 Transform::inverseTransformPoint(Vec3 world) const {
  Vec3 p = world;
  // The recursion undoes the root first and this transform last. Each level then removes shift,
  // turn and scale, the reverse of transformPoint.
  if (Transform* par = parent()) p = par->inverseTransformPoint(world);
  p = localRotation_.inverse().rotate(p - localPosition_);
  // An axis scaled to zero cannot be undone, so its coordinate becomes 0 instead of infinity or
  // NaN.
  auto safeDiv = [](float a, float b) { return std::fabs(b) < 1e-12f ? 0.0f : a / b; };
  return {safeDiv(p.x, localScale_.x), safeDiv(p.y, localScale_.y), safeDiv(p.z, localScale_.z)};
}

void Transform::touch() {
  stamp_ = object().world().nextTransformStamp();
}

Vec3 Transform::position() const {
  Transform* par = parent();
  if (!par) return localPosition_;
  Cached& c = cached(worldStamp());
  if (!c.hasPosition) {
    c.position = par->transformPoint(localPosition_);
    c.hasPosition = true;
  }
  return c.position;
}

void Transform::setPosition(Vec3 p) {
  if (Transform* par = parent())
    assign(localPosition_, par->inverseTransformPoint(p));
  else
    assign(localPosition_, p);
}

Quat Transform::rotation() const {
  Transform* par = parent();
  if (!par) return localRotation_;
  Cached& c = cached(worldStamp());
  if (!c.hasRotation) {
    c.rotation = (par->rotation() * localRotation_).normalized();
    c.hasRotation = true;
  }
  return c.rotation;
}

void Transform::setRotation(Quat q) {
  // World rotation is parent * local, so the local part is inverse(parent) * world. Under a parent
  // turned 30 degrees about z, a world turn of 90 is stored as 60.
  if (Transform* par = parent())
    assign(localRotation_, (par->rotation().inverse() * q).normalized());
  else
    assign(localRotation_, q.normalized());
}

Vec3 Transform::lossyScale() const {
  Transform* par = parent();
  if (!par) return localScale_;
  Cached& c = cached(worldStamp());
  if (!c.hasScale) {
    c.scale = Vec3::scale(par->lossyScale(), localScale_);
    c.hasScale = true;
  }
  return c.scale;
}

// ---------- Object ----------

Object::Object(World& world, std::string n) : name(std::move(n)), world_(&world) {
  auto t = std::make_unique<Transform>();
  t->object_ = this;
  transform_ = t.get();
  components_.push_back(std::move(t));
  // Must follow the object_ assignment, because touch() reaches the world through it.
  transform_->touch();
}

Object::~Object() = default;

bool Object::activeInHierarchy() const {
  for (const Object* o = this; o; o = o->parent_)
    if (!o->activeSelf_) return false;
  return true;
}

static bool inLiveScene(const Object& o) {
  return o.scene() && o.scene()->isLoaded();
}

void Object::setActive(bool active) {
  if (activeSelf_ == active) return;
  bool before = activeInHierarchy();
  activeSelf_ = active;
  bool after = activeInHierarchy();
  // Switching an object on under an inactive parent changes only its own flag; the hooks wait
  // until the hierarchy state really flips.
  if (before != after && inLiveScene(*this)) propagateActive(after);
}

void Object::propagateActive(bool nowActive) {
  // The hooks may change activity or add components; re-check as we go.
  Ref<Object> self(this);
  // Indexing survives a hook that adds a component and makes the vector reallocate, where an
  // iterator would not.
  for (std::size_t i = 0; i < components_.size(); ++i) {
    Component* c = components_[i].get();
    if (nowActive) {
      if (!activeInHierarchy()) return;
      if (!c->created_) {
        c->created_ = true;
        c->onCreateInWorld();
        if (!self) return;
      }
      c->onObjectActiveChanged(true);
      c->refreshLive();
    } else {
      if (activeInHierarchy()) return;
      // The reverse of activation: the component stops being live before it hears that its object
      // is inactive.
      c->refreshLive();
      c->onObjectActiveChanged(false);
    }
    if (!self) return;
  }
  for (std::size_t i = 0; i < children_.size(); ++i) {
    Object* ch = children_[i].get();
    // A child switched off by itself was inactive before and still is, so its subtree has no
    // change to report.
    if (ch->activeSelf_) ch->propagateActive(nowActive);
    if (!self) return;
  }
}

void Object::attach(std::unique_ptr<Component> c) {
  world_->hierarchyChanged();
  Component* raw = c.get();
  raw->object_ = this;
  components_.push_back(std::move(c));
  // On an inactive object in a loaded scene, creation waits for the first propagateActive(true).
  if (inLiveScene(*this) && !scene_->building_ && activeInHierarchy()) {
    raw->created_ = true;
    raw->onCreateInWorld();
    raw->onObjectActiveChanged(true);
    raw->refreshLive();
  }
}

void Object::setParent(Object* newParent, bool keepWorld) {
  if (newParent == parent_) return;
  // A cycle would make the walks up the parent chain endless.
  if (newParent && (newParent == this || newParent->isChildOf(this))) {
    logError("setParent: '" + name + "' cannot go under its own descendant");
    return;
  }
  if (newParent && newParent->isTemplate() != isTemplate()) {
    logError("setParent: '" + name + "' cannot move between a template and a scene");
    return;
  }
  // Read before the move, because these values depend on the old parent chain.
  Vec3 wp = transform_->position();
  Quat wr = transform_->rotation();
  Vec3 ws = transform_->lossyScale();
  bool before = activeInHierarchy();

  // Take ownership out of the old container.
  std::unique_ptr<Object> me;
  auto& from = parent_ ? parent_->children_ : (scene_ ? scene_->roots_ : world_->templates_);
  for (auto it = from.begin(); it != from.end(); ++it) {
    if (it->get() == this) {
      me = std::move(*it);
      from.erase(it);
      break;
    }
  }
  if (!me) {
    logError("setParent: '" + name + "' was not found under its parent");
    return;
  }
  // Without a new parent the object becomes a root of its own scene, or stays among the templates.
  Scene* newScene = newParent ? newParent->scene_ : scene_;
  auto& to = newParent ? newParent->children_ : (newScene ? newScene->roots_ : world_->templates_);
  to.push_back(std::move(me));
  parent_ = newParent;
  world_->hierarchyChanged();
  // The local values have not changed but the parent chain has, so a new stamp retires placements
  // cached under the old parents.
  transform_->touch();
  if (newScene != scene_) {
    visitMutable([&](Object& o) {
      o.scene_ = newScene;
      return true;
    });
  }
  if (keepWorld) {
    transform_->setPosition(wp);
    transform_->setRotation(wr);
    Vec3 ps = newParent ? newParent->transform().lossyScale() : Vec3{1, 1, 1};
    auto safeDiv = [](float a, float b) { return std::fabs(b) < 1e-12f ? a : a / b; };
    // World scale 6 under a parent scale of 3 gives local 2. On an axis where the parent scale is
    // almost zero, the world value is used as it is.
    transform_->setLocalScale({safeDiv(ws.x, ps.x), safeDiv(ws.y, ps.y), safeDiv(ws.z, ps.z)});
  }
  bool after = activeInHierarchy();
  if (before != after && inLiveScene(*this)) propagateActive(after);
}

Object* Object::findChild(std::string_view childName) {
  Object* found = nullptr;
  visitMutable([&](Object& o) {
    // Returning false skips only one object's children, so later siblings are still visited and
    // must not replace the first match.
    if (found) return false;
    if (o.name == childName) {
      found = &o;
      return false;
    }
    return true;
  });
  return found;
}

// An empty path returns this object and a missing name returns null. "Panel/Button" first matches
// "Panel", then looks for "Button" among its children.
Object* Object::findPath(std::string_view path) {
  Object* cur = this;
  while (!path.empty() && cur) {
    auto slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    Object* next = nullptr;
    for (auto& c : cur->children_)
      if (c->name == part) {
        next = c.get();
        break;
      }
    cur = next;
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  return cur;
}

bool Object::isChildOf(const Object* other) const {
  for (const Object* p = parent_; p; p = p->parent_)
    if (p == other) return true;
  return false;
}

Object* Object::root() {
  Object* o = this;
  while (o->parent_) o = o->parent_;
  return o;
}

void Object::visit(const std::function<bool(const Object&)>& f) const {
  if (!f(*this)) return;
  for (std::size_t i = 0; i < children_.size(); ++i) children_[i]->visit(f);
}

void Object::visitMutable(const std::function<bool(Object&)>& f) {
  if (!f(*this)) return;
  for (std::size_t i = 0; i < children_.size(); ++i) children_[i]->visitMutable(f);
}

}  // namespace eng

namespace eng {

// ---------- instantiate (lives here beside the remapping it needs) ----------

std::unique_ptr<Object> World::cloneTree(const Object& src, Object* parent, Scene* scene,
                                         std::unordered_map<Trackable*, Trackable*>& map) {
  // Uses new directly because the constructor is private and make_unique could not call it.
  std::unique_ptr<Object> o(new Object(*this, src.name));
  o->tag = src.tag;
  o->layer = src.layer;
  o->activeSelf_ = src.activeSelf_;
  o->parent_ = parent;
  o->scene_ = scene;
  map[const_cast<Object*>(&src)] = o.get();
  // The transform's values go into the one the new object already has.
  Transform& t = *o->transform_;
  t.localPosition_ = src.transform_->localPosition_;
  t.localRotation_ = src.transform_->localRotation_;
  t.localScale_ = src.transform_->localScale_;
  t.touch();
  map[src.transform_] = &t;
  // Component 0 is the transform, which the constructor made and the lines above filled.
  for (std::size_t i = 1; i < src.components_.size(); ++i) {
    const Component& c = *src.components_[i];
    std::unique_ptr<Component> cc = c.clone();
    cc->object_ = o.get();
    cc->live_ = false;
    cc->created_ = false;
    map[const_cast<Component*>(&c)] = cc.get();
    o->components_.push_back(std::move(cc));
  }
  for (auto& ch : src.children_) o->children_.push_back(cloneTree(*ch, o.get(), scene, map));
  return o;
}

Object& World::instantiate(const Object& original, Object* parent, Scene* scene) {
  Scene* target = parent ? parent->scene() : scene;
  // Without a parent or a scene, a template's copy goes to the active scene and any other copy
  // joins its original's scene.
  if (!parent && !target) target = original.isTemplate() ? activeScene() : original.scene();
  if (!target && !parent)
    logWarning("instantiate: no loaded scene for a copy of '" + original.name +
               "'; it is kept as a template");
  std::unordered_map<Trackable*, Trackable*> map;
  std::unique_ptr<Object> copy;
  {
    detail::RemapScope scope;
    copy = cloneTree(original, parent, target, map);
    // Runs once the whole tree exists, because a ref may point to an object copied later than
    // itself.
    scope.finish(map);
  }
  Object& ref = *copy;
  auto& to = parent ? parent->children_ : (target ? target->roots_ : templates_);
  to.push_back(std::move(copy));
  // Hooks start only after the copy is in its owner's list and its refs are redirected, so they
  // see a finished tree.
  if (target && target->isLoaded() && !target->building_ && ref.activeInHierarchy())
    ref.propagateActive(true);
  return ref;
}

}  // namespace eng
