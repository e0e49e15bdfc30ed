// Scenes: groups of root objects loaded and unloaded together, addressed by build number.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/object.h"

namespace eng {

class Scene {
 public:
  int buildIndex() const { return buildIndex_; }
  const std::string& name() const { return name_; }
  bool isLoaded() const { return loaded_; }
  World& world() const { return *world_; }

  // A new object at the root of this scene, or under `parent` (which must be in this scene).
  // While the scene is being built, hooks wait until the build is over.
  Object& createObject(std::string name, Object* parent = nullptr);
  const std::vector<std::unique_ptr<Object>>& rootObjects() const { return roots_; }
  // First object with this name anywhere in the scene, hidden ones included.
  Object* find(std::string_view objectName) const;
  // Look-ups within this scene alone, as a scene's objects find each other: another scene loaded
  // beside it (a level over a level) never answers them. Same rules as the world-wide ones.
  Object* findWithTag(std::string_view tag) const;  // first active object with the tag
  std::vector<Object*> findAllWithTag(std::string_view tag) const;
  Object* findActive(std::string_view objectName) const;  // first active object with the name
  // First object with the name, hidden ones included, active ones first.
  Object* findIncludingHidden(std::string_view objectName) const;

  Scene(World& world, int buildIndex, std::string name);
  ~Scene();

 private:
  friend class World;
  friend class Object;
  friend class Component;
  World* world_;
  int buildIndex_;
  std::string name_;
  bool loaded_ = false;
  bool building_ = false;
  std::vector<std::unique_ptr<Object>> roots_;
};

// Fills a freshly made scene with its objects.
using SceneBuilder = std::function<void(Scene&)>;

// The progress of an asynchronous scene load or unload.
struct AsyncOperation {
  bool isDone = false;
  bool failed = false;
  std::string error;
  int buildIndex = -1;
  Scene* scene = nullptr;  // the scene once loaded (null after an unload)
};

}  // namespace eng
