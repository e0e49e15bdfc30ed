#include "engine/scene.h"

#include "engine/log.h"
#include "engine/world.h"

namespace eng {

Scene::Scene(World& world, int buildIndex, std::string name)
    : world_(&world), buildIndex_(buildIndex), name_(std::move(name)) {}

Scene::~Scene() = default;

Object& Scene::createObject(std::string objectName, Object* parent) {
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

}  // namespace eng
