/*
 * Gathers triangles into batches by texture for the renderer, and gives each renderable a creation
 * number and its place in the world's registry.
 */
#include "engine/render/renderable.h"

#include <atomic>

#include "engine/render/render_registry.h"

namespace eng {

namespace {
std::atomic<std::uint64_t> g_creation{1};
}

void DrawList::triangles(const Texture* texture, std::span<const DrawVertex> vertices,
                         std::span<const int> indices) {
  if (vertices.empty() || indices.size() < 3) return;
  int base = static_cast<int>(vertices_.size());
  if (batches_.empty() || batches_.back().texture != texture)
    batches_.push_back({texture, base, static_cast<int>(indices_.size()), 0});
  // base was taken before this insert, so it is where the new vertices start. A second quad with
  // the same texture has base 4 and offset 4, and its indices 0, 1, 2, 0, 2, 3 become 4, 5, 6, 4,
  // 6, 7.
  vertices_.insert(vertices_.end(), vertices.begin(), vertices.end());
  std::size_t whole = indices.size() - indices.size() % 3;
  int vcount = static_cast<int>(vertices.size());
  // Indices are stored relative to the batch's first vertex, as the draw call wants them.
  int offset = base - batches_.back().firstVertex;
  for (std::size_t i = 0; i < whole; ++i) {
    int idx = indices[i];
    indices_.push_back(idx >= 0 && idx < vcount ? idx + offset : offset);
  }
  batches_.back().indexCount += static_cast<int>(whole);
}

void DrawList::quad(const Texture* texture, const DrawVertex (&corners)[4]) {
  static const int QUAD[6] = {0, 1, 2, 0, 2, 3};
  triangles(texture, corners, QUAD);
}

void DrawList::clear() {
  vertices_.clear();
  indices_.clear();
  batches_.clear();
}

Renderable::Renderable() : creationOrder_(g_creation++) {}

// The copy takes a new creation number and starts outside any registry; copying the slot or index
// would make it act on the other object's entry.
Renderable::Renderable(const Renderable& other)
    : Component(other),
      sortingOrder(other.sortingOrder),
      maskInteraction(other.maskInteraction),
      creationOrder_(g_creation++) {}

Renderable::~Renderable() {
  if (registry_) registry_->remove(*this);
}

void Renderable::onLiveChanged(bool live) {
  RenderRegistry::track(*this, registry_, live);
}

}  // namespace eng
