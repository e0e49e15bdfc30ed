// Text placed in the world (labels on letters, scores floating over the play field), drawn with
// the sprites in sorting order. Rasterised once per change at the target's resolution.
#pragma once

#include <memory>
#include <string>

#include "engine/render/renderable.h"

namespace eng {

enum class TextAlignment { Left, Center, Right };

class TextMesh final : public Renderable {
  NIMBRA_COMPONENT(TextMesh)
 public:
  static constexpr const char* DEFAULT_FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  static constexpr const char* DEFAULT_BOLD_FONT =
      "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

  std::string text;
  // In text pixels; `pixelsPerUnit` of them make one world unit (as for sprites).
  int fontSize = 50;
  float pixelsPerUnit = 100.0f;
  Color color = Color::white();
  // Line alignment, and where the object's position sits horizontally (left edge, centre,
  // right edge); vertically the text is centred on it.
  TextAlignment alignment = TextAlignment::Center;
  std::string fontPath = DEFAULT_FONT;

  // The first one made registers the "color" channel (and so "alpha") for animation clips.
  TextMesh();
  void draw(DrawList& out) const override;
  // Measured without drawing (needs only the font).
  Bounds bounds() const override;

 private:
  struct Cache {
    std::string text;
    std::string fontPath;
    int rasterSize = 0;
    TextAlignment alignment = TextAlignment::Center;
    std::shared_ptr<Texture> texture;
  };
  mutable Cache cache_;
  // Size of the text block in world units; false when nothing is drawn.
  bool blockSize(Vec2& size) const;
};

}  // namespace eng
