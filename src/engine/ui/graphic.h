// What the user interface draws: images (sprites, plain colour, fills) and texts. Both can be
// touch targets.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/object.h"
#include "engine/ui/rect_transform.h"

namespace eng {
class Texture;
}

namespace eng::ui {

// Something drawn on a canvas. Touches land on the top-most graphic with raycastTarget under the
// finger, however transparent it is (a clear full-screen image blocks the screen below).
class Graphic : public Component {
 public:
  Color color = Color::white();
  bool raycastTarget = true;

  // The first graphic made registers the "color" channel (and so "alpha") of images and texts.
  Graphic();

  RectTransform* rectTransform() const { return object().getComponent<RectTransform>(); }
};

// A part of a texture in its pixels, origin at the top-left as in the image file; empty = whole.
struct IntRect {
  int x = 0, y = 0, w = 0, h = 0;
  constexpr bool empty() const { return w <= 0 || h <= 0; }
  constexpr bool operator==(const IntRect&) const = default;
};

// The fixed edges of a 9-slice picture, in its pixels.
struct SliceBorder {
  float left = 0, bottom = 0, right = 0, top = 0;
  constexpr bool empty() const { return left <= 0 && bottom <= 0 && right <= 0 && top <= 0; }
  constexpr bool operator==(const SliceBorder&) const = default;
};

// Sliced: a 9-slice picture; its corners keep their size, its edges stretch one way, its centre
// both (rounded panels and buttons of any size).
enum class ImageType { Simple, Filled, Sliced };
enum class FillMethod { Horizontal, Vertical, Radial360 };
// fillOrigin values per method.
enum class OriginHorizontal { Left = 0, Right = 1 };
enum class OriginVertical { Bottom = 0, Top = 1 };
enum class Origin360 { Bottom = 0, Right = 1, Top = 2, Left = 3 };

class Image final : public Graphic {
  NIMBRA_COMPONENT(Image)
 public:
  // A sprite name or a texture path; empty draws a plain colour.
  std::string sprite;
  // A picture made in code (a downloaded profile picture); drawn instead of `sprite` when set.
  std::shared_ptr<const Texture> texture;
  IntRect region;
  ImageType type = ImageType::Simple;
  FillMethod fillMethod = FillMethod::Radial360;
  int fillOrigin = 0;
  // 0..1, only for Filled images.
  float fillAmount = 1;
  bool fillClockwise = true;
  // Sliced images: the border, and how many picture pixels make one canvas unit (2 draws the
  // borders half as wide). At the reference resolution a canvas unit is a screen pixel.
  SliceBorder border;
  float pixelsPerUnitMultiplier = 1;
  // Keeps the picture's own proportions inside the rectangle (needs its size: the region's, or
  // what the sprite size resolver tells).
  bool preserveAspect = false;

  // The first image made registers the "fill" channel (the fill amount) for animation clips.
  Image();
  void setFillAmount(float f);
  // The picture's own size in pixels, when known.
  std::optional<Vec2> nativeSize() const;
  // Sizes the rectangle to the picture's own size; false when that is unknown.
  bool setNativeSize();
};

enum class TextAnchor {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight
};

class Text final : public Graphic {
  NIMBRA_COMPONENT(Text)
 public:
  std::string text;
  // A font name the renderer knows; empty = its default font.
  std::string font;
  int fontSize = 14;
  TextAnchor alignment = TextAnchor::UpperLeft;
  // Shrinks or grows the size within [minSize, maxSize] to fill the rectangle.
  bool bestFit = false;
  int minSize = 10;
  int maxSize = 40;
  // Lines wrap at the rectangle's width (off: they run past it).
  bool wrap = true;
  float lineSpacing = 1;

  // The size actually drawn inside a rectangle of this size (canvas units).
  int resolvedFontSize(Vec2 rectSize) const;
};

// How big a text is drawn, at line spacing 1: the renderer installs one that asks its fonts; until
// then an estimate (half an em per character, 1.2 em per line) is used.
using TextMeasurer = std::function<Vec2(std::string_view text, const std::string& font,
                                        int fontSize, float wrapWidth)>;
void setTextMeasurer(TextMeasurer measurer);
// wrapWidth <= 0: no wrapping.
Vec2 measureText(std::string_view text, const std::string& font, int fontSize, float wrapWidth);

// The pixel size of a sprite or texture, installed by the renderer (for preserveAspect and
// setNativeSize on images without a region).
using SpriteSizeResolver = std::function<std::optional<Vec2>(const std::string& sprite)>;
void setSpriteSizeResolver(SpriteSizeResolver resolver);

}  // namespace eng::ui
