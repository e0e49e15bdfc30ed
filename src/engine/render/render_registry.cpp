#include "engine/render/render_registry.h"

#include <unordered_map>

#include "engine/render/renderable.h"
#include "engine/render/sprite_renderer.h"
#include "engine/world.h"

namespace eng {

namespace {
std::unordered_map<const World*, RenderRegistry>& registries() {
  static std::unordered_map<const World*, RenderRegistry> r;
  return r;
}

}  // namespace

template <class T>
void RenderRegistry::addTo(std::vector<T*>& list, T& item) {
  item.registryIndex_ = static_cast<int>(list.size());
  list.push_back(&item);
}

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
RenderRegistry& RenderRegistry::of(const World& world) {
  return registries()[&world];
}

RenderRegistry* RenderRegistry::find(const World& world) {
  auto& r = registries();
  auto it = r.find(&world);
  return it == r.end() ? nullptr : &it->second;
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

Placement2D Placement2D::of(const Transform& t) {
  Vec3 o = t.transformPoint({0, 0, 0});
  Vec3 x = t.transformPoint({1, 0, 0});
  Vec3 y = t.transformPoint({0, 1, 0});
  return {o.xy(), (x - o).xy(), (y - o).xy()};
}

}  // namespace eng
