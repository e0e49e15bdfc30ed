// Engine-internal: draws the user interface's draw list onto the renderer's picture, over the
// world: quads with their pictures, fills and clip rectangles, texts rasterised once per look
// and kept while they are shown.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/render/geometry_batcher.h"
#include "engine/render/renderer.h"
#include "engine/ui/draw_list.h"

namespace eng {
class Texture;
}

namespace eng::detail {

class UiPainter {
 public:
  // How the renderer turns a texture into one on the GPU (null when it cannot).
  using Upload = std::function<SDL_Texture*(const Texture*)>;

  // A text texture not drawn for this many frames is freed: a score that changes every frame
  // keeps only its latest few pictures.
  static constexpr int TEXT_KEEP_FRAMES = 30;
  // And never more than this many at once, whatever is on the screen.
  static constexpr std::size_t MAX_TEXT_TEXTURES = 256;

  UiPainter(SDL_Renderer* sdl, Upload upload);
  ~UiPainter();
  UiPainter(const UiPainter&) = delete;
  UiPainter& operator=(const UiPainter&) = delete;

  // Draws the items in order onto the current target of `width` x `height` pixels.
  void paint(const std::vector<ui::UiDrawItem>& items, int width, int height, RenderStats& stats);
  std::size_t cachedTexts() const { return texts_.size(); }
  // Whether items that share a picture may share a draw call across items between them.
  void joinDrawCalls(bool on) { batcher_.reorder = on; }

 private:
  struct TextPicture {
    SDL_Texture* texture = nullptr;  // null: nothing to draw (or it failed, logged once)
    int width = 0, height = 0;
    // Where a caret goes after the last character, in the picture's pixels from its top-left.
    float caretX = 0, caretTop = 0, caretHeight = 0;
    std::uint64_t lastUsed = 0;
  };
  struct Picture {
    std::shared_ptr<Texture> texture;  // null: the file could not be loaded
    std::uint64_t lastUsed = 0;
  };

  const TextPicture& textPicture(const ui::UiDrawItem& item, int raster, int wrapWidth);
  // The picture behind a sprite path (null when it cannot be loaded) and its GPU texture.
  const Texture* pictureFor(const std::string& path, SDL_Texture*& gpu);
  void evict();

  SDL_Renderer* sdl_;
  Upload upload_;
  std::uint64_t frame_ = 0;
  std::unordered_map<std::string, TextPicture> texts_;
  std::unordered_map<std::string, Picture> pictures_;
  std::vector<ui::UiVertex> meshVertices_;
  std::vector<int> meshIndices_;
  std::vector<SDL_Vertex> itemVertices_;
  std::vector<int> itemIndices_;
  GeometryBatcher batcher_;
};

}  // namespace eng::detail
