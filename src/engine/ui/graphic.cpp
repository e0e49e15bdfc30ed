/*
 * Measures texts and pictures and registers the animation channels for colour and fill. Text
 * measuring and sprite sizes go through replaceable functions held in function-local statics;
 * without them measureText estimates and nativeSize relies on the region or texture. Best fit
 * searches through measureText, so its result depends on the measurer installed at that moment.
 */
#include "engine/ui/graphic.h"

#include <algorithm>
#include <cmath>

#include "engine/anim_channels.h"
#include "engine/render/texture.h"
#include "engine/ui/utf8.h"

namespace eng::ui {

namespace {
TextMeasurer& measurerSlot() {
  static TextMeasurer m;
  return m;
}
SpriteSizeResolver& resolverSlot() {
  static SpriteSizeResolver r;
  return r;
}

constexpr float EST_ADVANCE_EM = 0.5f;
constexpr float EST_LINE_EM = 1.2f;

// Greedy word wrap on estimated advances: good enough to pick a best-fit size headless.
Vec2 estimateText(std::string_view text, int fontSize, float wrapWidth) {
  float advance = EST_ADVANCE_EM * static_cast<float>(fontSize);
  int lines = 0;
  float widest = 0;
  std::size_t start = 0;
  // The <= gives an empty text one line and a text ending in a newline an extra empty one: "a\n"
  // counts two.
  while (start <= text.size()) {
    std::size_t nl = text.find('\n', start);
    std::string_view para =
        text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
    float lineW = 0;
    int paraLines = 1;
    std::size_t i = 0;
    while (i < para.size()) {
      std::size_t sp = para.find(' ', i);
      std::string_view word =
          para.substr(i, sp == std::string_view::npos ? std::string_view::npos : sp - i);
      float wordW = static_cast<float>(utf8::countCodePoints(word)) * advance;
      float withSpace = lineW > 0 ? lineW + advance + wordW : wordW;
      // At size 10 an advance is 5, so "abc defg" needs 15 + 5 + 20 = 40; a wrap width of 30 makes
      // two lines, 20 wide and 24 high. A single word wider than the limit is not broken, since
      // lineW is still 0.
      if (wrapWidth > 0 && lineW > 0 && withSpace > wrapWidth) {
        widest = std::max(widest, lineW);
        ++paraLines;
        lineW = wordW;
      } else {
        lineW = withSpace;
      }
      if (sp == std::string_view::npos) break;
      i = sp + 1;
    }
    widest = std::max(widest, lineW);
    lines += paraLines;
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  return {widest, static_cast<float>(lines) * EST_LINE_EM * static_cast<float>(fontSize)};
}
}  // namespace

void setTextMeasurer(TextMeasurer measurer) {
  measurerSlot() = std::move(measurer);
}

Vec2 measureText(std::string_view text, const std::string& font, int fontSize, float wrapWidth) {
  if (auto& m = measurerSlot()) return m(text, font, fontSize, wrapWidth);
  return estimateText(text, fontSize, wrapWidth);
}

void setSpriteSizeResolver(SpriteSizeResolver resolver) {
  resolverSlot() = std::move(resolver);
}

// Channels are registered by the constructors: a static object in a static library is linked
// only when something else in its file is used.
Graphic::Graphic() {
  static const bool channels = [] {
    AnimChannels::addColor<Graphic>(
        "color", [](const Graphic& g) { return g.color; },
        [](Graphic& g, Color c) { g.color = c; });
    return true;
  }();
  (void)channels;
}

Image::Image() {
  static const bool channels = [] {
    AnimChannels::addFloat<Image>(
        "fill", [](const Image& i) { return i.fillAmount; },
        [](Image& i, float v) { i.setFillAmount(v); });
    return true;
  }();
  (void)channels;
}

void Image::setFillAmount(float f) {
  fillAmount = std::clamp(f, 0.0f, 1.0f);
}

std::optional<Vec2> Image::nativeSize() const {
  // The region comes first because it is the part drawn, then the texture, then the resolver's
  // answer for the sprite name.
  if (!region.empty()) return Vec2{static_cast<float>(region.w), static_cast<float>(region.h)};
  if (texture)
    return Vec2{static_cast<float>(texture->width()), static_cast<float>(texture->height())};
  if (sprite.empty()) return std::nullopt;
  if (auto& r = resolverSlot()) return r(sprite);
  return std::nullopt;
}

bool Image::setNativeSize() {
  auto size = nativeSize();
  RectTransform* rt = rectTransform();
  if (!size || !rt) return false;
  // Bringing the anchors together stops the rectangle stretching between them, so sizeDelta alone
  // sets its size.
  rt->anchorMax = rt->anchorMin;
  rt->sizeDelta = *size;
  return true;
}

int Text::resolvedFontSize(Vec2 rectSize) const {
  if (!bestFit) return fontSize;
  // Keeps the range usable: a minimum below 1 becomes 1, and swapped limits such as 40 and 10
  // leave only size 10.
  int lo = std::max(1, std::min(minSize, maxSize));
  int hi = std::max(lo, maxSize);
  auto fits = [&](int size) {
    Vec2 m = measureText(text, font, size, wrap ? rectSize.x : 0);
    return m.x <= rectSize.x + 0.01f && m.y * lineSpacing <= rectSize.y + 0.01f;
  };
  // Larger sizes never fit where a smaller one does not, so a binary search finds the largest.
  if (!fits(lo)) return lo;
  while (lo < hi) {
    // Rounds up so that lo = mid makes progress: 10 and 11 give 11, while rounding down would give
    // 10 again and never end.
    int mid = lo + (hi - lo + 1) / 2;
    if (fits(mid))
      lo = mid;
    else
      hi = mid - 1;
  }
  return lo;
}

}  // namespace eng::ui
