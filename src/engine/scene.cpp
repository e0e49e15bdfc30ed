/*
 * Builds objects for a scene and looks them up among its roots. Creation is passed on to the
 * world, while the look-ups walk roots_ in order. The tag look-ups and findActive skip hidden
 * subtrees by returning false from the visitor, and the variants that want one object share
 * firstActive.
 */
#include "engine/scene.h"

#include "engine/log.h"
#include "engine/world.h"

namespace eng {

Scene::Scene(World& world, int buildIndex, std::string name)
    : world_(&world), buildIndex_(buildIndex), name_(std::move(name)) {}

Scene::~Scene() = default;

Object& Scene::createObject(std::string objectName, Object* parent) {
  // A parent from elsewhere is logged and dropped, so the object still gets made, at the root of
  // this scene.
  if (parent && parent->scene() != this) {
    logError("createObject: parent '" + parent->name + "' is not in scene '" + name_ + "'");
    parent = nullptr;
  }
  return world_->newObject(std::move(objectName), this, parent);
}

Object* Scene::find(std::string_view objectName) const {
  for (auto& r : roots_)
    if (Object* o = r->findChild(objectName)) return o;
  return nullptr;
}

std::vector<Object*> Scene::findAllWithTag(std::string_view tag) const {
  std::vector<Object*> out;
  for (auto& r : roots_)
    r->visit([&](const Object& o) {
      if (!o.activeSelf()) return false;
      if (o.tag == tag) out.push_back(const_cast<Object*>(&o));
      return true;
    });
  return out;
}

namespace {

// The first active object of the scene (depth first, hidden subtrees skipped) that `match` takes.
template <class Match>
Object* firstActive(const std::vector<std::unique_ptr<Object>>& roots, Match match) {
  Object* found = nullptr;
  for (auto& r : roots) {
    r->visit([&](const Object& o) {
      // Returning false does not end the visit of siblings, so `found` is tested first; without it
      // a later match would replace the first.
      if (found || !o.activeSelf()) return false;
      if (match(o)) found = const_cast<Object*>(&o);
      return !found;
    });
    if (found) return found;
  }
  return nullptr;
}

}  // namespace

Object* Scene::findWithTag(std::string_view tag) const {
  return firstActive(roots_, [&](const Object& o) { return o.tag == tag; });
}

Object* Scene::findActive(std::string_view objectName) const {
  return firstActive(roots_, [&](const Object& o) { return o.name == objectName; });
}

Object* Scene::findIncludingHidden(std::string_view objectName) const {
  // An active match wins even when a hidden namesake comes earlier in the tree.
  if (Object* o = findActive(objectName)) return o;
  return find(objectName);
}

}  // namespace eng
