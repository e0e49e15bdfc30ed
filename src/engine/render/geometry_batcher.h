// Engine-internal: gathers the triangles of a frame in drawing order and sends those that share
// a texture (and a clip rectangle) in as few draw calls as the picture allows. A piece may join
// an earlier call with its texture only when nothing drawn between them touches its pixels, so
// the picture is the same as drawing every piece in order; pieces that cannot change a pixel
// (fully transparent) are left out.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <span>
#include <vector>

namespace eng::detail {

class GeometryBatcher {
 public:
  struct Key {
    SDL_Texture* texture = nullptr;  // null: plain colour
    bool clipped = false;
    SDL_Rect clip{};  // in target pixels, when clipped
  };
  // Screen-space box of a call's triangles (target pixels), grown by the pixels that filtering
  // and rasterising may touch past the vertices.
  struct Box {
    float x0, y0, x1, y1;
  };
  struct Batch {
    Key key;
    std::vector<SDL_Vertex> vertices;
    std::vector<int> indices;  // into this batch's vertices
    Box box{};
  };

  // How many earlier calls a piece looks back across for one with its texture.
  static constexpr std::size_t LOOK_BACK = 32;

  // Off: every piece goes out in order, joined only to the call just before it.
  bool reorder = true;

  // Adds triangles drawn after everything added so far (three indices per triangle into
  // `vertices`; indices out of range are taken as the first vertex).
  void add(const Key& key, std::span<const SDL_Vertex> vertices, std::span<const int> indices);
  // The calls in the order they are to be made.
  std::span<const Batch> batches() const { return {batches_.data(), used_}; }
  // Sends every call to the renderer's current target and empties the batcher. Returns how many
  // calls were made.
  int flush(SDL_Renderer* sdl);
  void clear();

 private:
  std::vector<Batch> batches_;  // kept with their capacity from frame to frame
  std::size_t used_ = 0;
};

}  // namespace eng::detail
