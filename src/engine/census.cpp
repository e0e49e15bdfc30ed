/*
 * Counts what a world holds and puts the figures on one line. census() walks the object trees of
 * the world's scenes, gathering sprite textures into a set, then takes the remaining figures from
 * the world's routines and physics, the render registry and the texture cache. describe() works
 * only on the finished figures and needs no world.
 */
#include "engine/census.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <typeinfo>
#include <unordered_set>

#include "engine/behaviour.h"

#include "engine/physics.h"
#include "engine/render/render_registry.h"
#include "engine/render/sprite_renderer.h"
#include "engine/render/texture.h"
#include "engine/world.h"

namespace eng {
namespace {

std::string typeName(const std::type_info& type) {
  int status = 0;
  // __cxa_demangle returns a malloc'd buffer, so it is released with free, not delete.
  std::unique_ptr<char, void (*)(void*)> name(
      abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
  return status == 0 && name ? std::string(name.get()) : std::string(type.name());
}

// "Type on Root/Child/Object".
std::string ownerName(const Behaviour* owner) {
  if (!owner) return "(destroyed)";
  const Behaviour& b = *owner;
  std::string path;
  // Walks from the object up to its root, putting each name in front: "Fade" first, then
  // "Canvas/Fade".
  for (const Object* o = &b.object(); o; o = o->parent())
    path = o->name + (path.empty() ? "" : "/") + path;
  return typeName(typeid(b)) + " on " + path;
}

}  // namespace

WorldCensus census(World& world) {
  WorldCensus c;
  std::unordered_set<const Texture*> textures;
  // The set holds addresses, so ten sprites cut from one texture count as one texture. A null
  // sprite or one without a texture adds nothing.
  const auto addSprite = [&](const std::shared_ptr<const Sprite>& sprite) {
    if (sprite && sprite->texture()) textures.insert(sprite->texture().get());
  };
  c.scenes = static_cast<std::size_t>(world.sceneCount());
  for (int i = 0; i < world.sceneCount(); ++i) {
    for (const auto& root : world.sceneAt(i)->rootObjects()) {
      root->visit([&](const Object& o) {
        ++c.objects;
        c.components += o.components().size();
        if (const auto* r = o.getComponent<SpriteRenderer>()) addSprite(r->sprite);
        if (const auto* m = o.getComponent<SpriteMask>()) addSprite(m->sprite);
        return true;
      });
    }
  }
  c.routines = world.runningRoutineCount();
  for (const Behaviour* owner : world.runningRoutineOwners())
    c.routineOwners.push_back(ownerName(owner));
  // Comparing two censuses compares this list element by element, so the order in which the
  // routines happen to be kept must not matter.
  std::sort(c.routineOwners.begin(), c.routineOwners.end());
  const PhysicsWorld::Stats physics = world.physics().stats();
  c.bodies = physics.bodies;
  c.contacts = physics.contacts;
  // Without a registry for this world the count stays 0.
  if (const RenderRegistry* registry = RenderRegistry::find(world))
    c.renderables = registry->renderables.size();
  c.textures = textures.size();
  c.cachedTextures = Texture::cacheSize();
  c.madeTextures = Texture::madeCount();
  return c;
}

std::string describe(const WorldCensus& c) {
  std::string owners;
  // The first owner opens the bracket and later ones follow a comma: two owners give " (A on X, B
  // on Y)", none gives no brackets at all.
  for (const std::string& o : c.routineOwners) owners += (owners.empty() ? " (" : ", ") + o;
  if (!owners.empty()) owners += ")";
  return "scenes " + std::to_string(c.scenes) + ", objects " + std::to_string(c.objects) +
         ", components " + std::to_string(c.components) + ", routines " +
         std::to_string(c.routines) + owners + ", bodies " + std::to_string(c.bodies) +
         ", contacts " + std::to_string(c.contacts) + ", renderables " +
         std::to_string(c.renderables) + ", textures " + std::to_string(c.textures) +
         ", cached textures " + std::to_string(c.cachedTextures) + ", made textures " +
         std::to_string(c.madeTextures);
}

}  // namespace eng
