/*
 * Gathers triangles into batches sharing a texture and clip, so that SDL gets fewer draw calls
 * while overlapping pieces keep their order. add() puts each piece into a recent matching batch or
 * opens a new one; flush() draws the batches in the order they were opened, then empties the
 * batcher.
 */
#include "engine/render/geometry_batcher.h"

#include <algorithm>

namespace eng::detail {

namespace {

// A triangle covers the pixels whose centres lie inside it, and filtering reads only inside it:
// one pixel past the vertices on every side holds all it can change.
constexpr float REACH = 1.0f;

bool sameKey(const GeometryBatcher::Key& a, const GeometryBatcher::Key& b) {
  if (a.texture != b.texture || a.clipped != b.clipped) return false;
  // Clip rectangles count only when clipping is on, so leftover values in an unclipped key do not
  // split a batch.
  return !a.clipped || (a.clip.x == b.clip.x && a.clip.y == b.clip.y && a.clip.w == b.clip.w &&
                        a.clip.h == b.clip.h);
}

bool overlaps(const GeometryBatcher::Box& a, const GeometryBatcher::Box& b) {
  return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

}  // namespace

void GeometryBatcher::add(const Key& key, std::span<const SDL_Vertex> vertices,
                          std::span<const int> indices) {
  // Indices that do not complete a triangle are dropped: 8 indices give 6.
  const std::size_t whole = indices.size() - indices.size() % 3;
  if (vertices.empty() || whole == 0) return;
  // Blending a colour of alpha 0 leaves every pixel as it was.
  if (std::all_of(vertices.begin(), vertices.end(),
                  [](const SDL_Vertex& v) { return v.color.a == 0; }))
    return;
  Box box{vertices[0].position.x, vertices[0].position.y, vertices[0].position.x,
          vertices[0].position.y};
  for (const SDL_Vertex& v : vertices) {
    box.x0 = std::min(box.x0, v.position.x);
    box.y0 = std::min(box.y0, v.position.y);
    box.x1 = std::max(box.x1, v.position.x);
    box.y1 = std::max(box.y1, v.position.y);
  }
  box = {box.x0 - REACH, box.y0 - REACH, box.x1 + REACH, box.y1 + REACH};
  if (key.clipped) {
    box = {std::max(box.x0, static_cast<float>(key.clip.x)),
           std::max(box.y0, static_cast<float>(key.clip.y)),
           std::min(box.x1, static_cast<float>(key.clip.x + key.clip.w)),
           std::min(box.y1, static_cast<float>(key.clip.y + key.clip.h))};
    if (box.x0 >= box.x1 || box.y0 >= box.y1) return;  // wholly clipped away
  }

  // The latest call with this texture that nothing drawn since overlaps: this piece may go in it.
  Batch* target = nullptr;
  const std::size_t stop = reorder && used_ > LOOK_BACK ? used_ - LOOK_BACK : 0;
  for (std::size_t j = used_; j > stop; --j) {
    Batch& b = batches_[j - 1];
    // Tested before overlap because joining is fine even where the boxes overlap: the piece is
    // appended after the batch's own triangles.
    if (sameKey(b.key, key)) {
      target = &b;
      break;
    }
    // Going back past an overlapping batch would draw this piece beneath something it must cover.
    // Without reorder only the newest batch is considered.
    if (!reorder || overlaps(b.box, box)) break;
  }
  if (!target) {
    if (used_ == batches_.size()) batches_.emplace_back();
    target = &batches_[used_++];
    target->key = key;
    target->vertices.clear();
    target->indices.clear();
    target->box = box;
  } else {
    // The union may cover empty space between pieces, which can only cost an extra batch, never a
    // wrong order.
    target->box = {std::min(target->box.x0, box.x0), std::min(target->box.y0, box.y0),
                   std::max(target->box.x1, box.x1), std::max(target->box.y1, box.y1)};
  }
  // Indices are shifted past the vertices already there: with 40 present, index 2 becomes 42. One
  // outside the piece falls back to its first vertex, here 40.
  const int base = static_cast<int>(target->vertices.size());
  const int count = static_cast<int>(vertices.size());
  target->vertices.insert(target->vertices.end(), vertices.begin(), vertices.end());
  for (std::size_t i = 0; i < whole; ++i) {
    const int idx = indices[i];
    target->indices.push_back(base + (idx >= 0 && idx < count ? idx : 0));
  }
}

int GeometryBatcher::flush(SDL_Renderer* sdl) {
  int calls = 0;
  for (const Batch& b : batches()) {
    if (b.key.clipped) SDL_RenderSetClipRect(sdl, &b.key.clip);
    SDL_RenderGeometry(sdl, b.key.texture, b.vertices.data(), static_cast<int>(b.vertices.size()),
                       b.indices.data(), static_cast<int>(b.indices.size()));
    if (b.key.clipped) SDL_RenderSetClipRect(sdl, nullptr);
    ++calls;
  }
  clear();
  return calls;
}

void GeometryBatcher::clear() {
  // Only the count is reset; the batches stay allocated and add() reuses their vectors.
  used_ = 0;
}

}  // namespace eng::detail
