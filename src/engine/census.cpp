#include "engine/census.h"

#include <unordered_set>

#include "engine/physics.h"
#include "engine/render/render_registry.h"
#include "engine/render/sprite_renderer.h"
#include "engine/render/texture.h"
#include "engine/world.h"

namespace eng {

WorldCensus census(World& world) {
  WorldCensus c;
  std::unordered_set<const Texture*> textures;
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
  const PhysicsWorld::Stats physics = world.physics().stats();
  c.bodies = physics.bodies;
  c.contacts = physics.contacts;
  if (const RenderRegistry* registry = RenderRegistry::find(world))
    c.renderables = registry->renderables.size();
  c.textures = textures.size();
  c.cachedTextures = Texture::cacheSize();
  return c;
}

std::string describe(const WorldCensus& c) {
  return "scenes " + std::to_string(c.scenes) + ", objects " + std::to_string(c.objects) +
         ", components " + std::to_string(c.components) + ", routines " +
         std::to_string(c.routines) + ", bodies " + std::to_string(c.bodies) + ", contacts " +
         std::to_string(c.contacts) + ", renderables " + std::to_string(c.renderables) +
         ", textures " + std::to_string(c.textures) + ", cached textures " +
         std::to_string(c.cachedTextures);
}

}  // namespace eng
