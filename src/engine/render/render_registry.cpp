/*
 * Keeps flat lists of a world's live drawing components, joined and left in constant time because
 * each component remembers its own index in its list.
 */
#include "engine/render/render_registry.h"

#include "engine/render/renderable.h"
#include "engine/render/sprite_renderer.h"
#include "engine/world.h"

namespace eng {

template <class T>
void RenderRegistry::addTo(std::vector<T*>& list, T& item) {
  item.registryIndex_ = static_cast<int>(list.size());
  list.push_back(&item);
}

// Fills the hole with the last entry, so order is not kept: removing A from [A, B, C] leaves [C,
// B]. An item that is not at its remembered index is ignored. The item's index is reset last,
// because when it is itself the last entry the line for the moved entry writes to it too.
template <class T>
void RenderRegistry::removeFrom(std::vector<T*>& list, T& item) {
  int i = item.registryIndex_;
  if (i < 0 || i >= static_cast<int>(list.size()) || list[static_cast<std::size_t>(i)] != &item)
    return;
  list[static_cast<std::size_t>(i)] = list.back();
  list[static_cast<std::size_t>(i)]->registryIndex_ = i;
  list.pop_back();
  item.registryIndex_ = -1;
}
// Each world keeps its own, and drops it with itself: a world made later never sees another's.
RenderRegistry& RenderRegistry::of(const World& world) {
  return const_cast<World&>(world).attachment<RenderRegistry>();
}

RenderRegistry* RenderRegistry::find(const World& world) {
  return world.findAttachment<RenderRegistry>();
}

void RenderRegistry::add(Renderable& r) {
  addTo(renderables, r);
}
void RenderRegistry::remove(Renderable& r) {
  removeFrom(renderables, r);
}
void RenderRegistry::add(SpriteMask& m) {
  addTo(masks, m);
}
void RenderRegistry::remove(SpriteMask& m) {
  removeFrom(masks, m);
}

// Subtracting the transformed origin leaves the two axes as plain directions that still carry
// rotation and scale.
Placement2D Placement2D::of(const Transform& t) {
  Vec3 o = t.transformPoint({0, 0, 0});
  Vec3 x = t.transformPoint({1, 0, 0});
  Vec3 y = t.transformPoint({0, 1, 0});
  return {o.xy(), (x - o).xy(), (y - o).xy()};
}

}  // namespace eng
