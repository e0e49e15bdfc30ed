// What the renderer draws: components that put textured triangles into a draw list, in order of
// sorting order, then depth (farther first), then creation. Sprites, world text and particles
// are renderables.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/math.h"
#include "engine/object.h"
#include "engine/render/bounds.h"

namespace eng {

class Texture;
struct RenderRegistry;

enum class SpriteMaskInteraction { None, VisibleInsideMask };

// A corner of a triangle in world units; `uv` is 0..1 across the texture, top-left origin.
struct DrawVertex {
  Vec2 position;
  Color color;
  Vec2 uv;
};

// Filled by each renderable at drawing time; the renderer turns it into draw calls.
class DrawList {
 public:
  // Three indices per triangle into `vertices`. A null texture draws plain colour.
  void triangles(const Texture* texture, std::span<const DrawVertex> vertices,
                 std::span<const int> indices);
  // Corners in order bottom-left, bottom-right, top-right, top-left.
  void quad(const Texture* texture, const DrawVertex (&corners)[4]);

  // Target pixels per world unit: a renderable that rasterises (text) matches it to stay sharp.
  float pixelsPerUnit() const { return pixelsPerUnit_; }

  struct Batch {
    const Texture* texture;
    int firstVertex;
    int firstIndex;
    int indexCount;
  };
  const std::vector<DrawVertex>& vertices() const { return vertices_; }
  const std::vector<int>& indices() const { return indices_; }
  const std::vector<Batch>& batches() const { return batches_; }
  void clear();
  void setPixelsPerUnit(float ppu) { pixelsPerUnit_ = ppu; }

 private:
  std::vector<DrawVertex> vertices_;
  std::vector<int> indices_;
  std::vector<Batch> batches_;
  float pixelsPerUnit_ = 100;
};

class Renderable : public Component {
 public:
  int sortingOrder = 0;
  SpriteMaskInteraction maskInteraction = SpriteMaskInteraction::None;

  Renderable();
  Renderable(const Renderable& other);
  ~Renderable() override;

  // Adds this frame's triangles. Called only for live renderables, by a renderer that draws.
  virtual void draw(DrawList& out) const = 0;
  // World-space box of what draw() would add (empty size when nothing).
  virtual Bounds bounds() const = 0;

  // Rank among equal sorting order and depth: later-made ones are drawn on top.
  std::uint64_t creationOrder() const { return creationOrder_; }

 protected:
  void onLiveChanged(bool live) override;

 private:
  friend struct RenderRegistry;
  std::uint64_t creationOrder_;
  RenderRegistry* registry_ = nullptr;
  int registryIndex_ = -1;
};

}  // namespace eng
