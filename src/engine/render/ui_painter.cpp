/*
 * Turns the interface's draw items into textured triangles, queues them in a batcher and flushes
 * them once per paint. Quads take their picture from a texture or a sprite path; texts are
 * rasterised into white textures, cached by everything that shapes their pixels and tinted through
 * the vertex colour. Each paint advances a frame counter, and cache entries are stamped with it as
 * they are used, so that eviction can tell which ones have gone stale. Eviction has to follow the
 * flush, because queued geometry refers to the cached textures by raw pointer. Item coordinates
 * have y pointing up and are flipped for SDL on the way out.
 */
#include "engine/render/ui_painter.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>

#include "engine/log.h"
#include "engine/render/sdl_util.h"
#include "engine/render/texture.h"
#include "engine/render/ui_text.h"

namespace eng::detail {

namespace {

// The largest font size rasterised; bigger texts are that picture scaled up.
constexpr int MAX_RASTER_SIZE = 512;
// Limit on either side of a text texture, in pixels. It also bounds memory: 4096x4096 at four
// bytes a pixel is 64 MiB.
constexpr int MAX_TEXT_PICTURE = 4096;
// The caret's width as a fraction of the font size (at least one pixel).
constexpr float CARET_WIDTH_EM = 0.06f;
// Sprite pictures nobody drew for this long are let go (the texture cache may free them).
constexpr std::uint64_t PICTURE_KEEP_FRAMES = 120;

// Clamping comes first because converting an out-of-range float to an integer is undefined. Adding
// 0.5 rounds to nearest: 0.5 gives 128.
std::uint8_t channel(float v) {
  return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

SDL_Color sdlColor(Color c) {
  return {channel(c.r), channel(c.g), channel(c.b), channel(c.a)};
}

enum class HAlign { Left, Center, Right };
enum class VAlign { Upper, Middle, Lower };

HAlign hAlign(ui::TextAnchor a) {
  switch (a) {
    case ui::TextAnchor::UpperCenter:
    case ui::TextAnchor::MiddleCenter:
    case ui::TextAnchor::LowerCenter:
      return HAlign::Center;
    case ui::TextAnchor::UpperRight:
    case ui::TextAnchor::MiddleRight:
    case ui::TextAnchor::LowerRight:
      return HAlign::Right;
    default:
      return HAlign::Left;
  }
}

VAlign vAlign(ui::TextAnchor a) {
  switch (a) {
    case ui::TextAnchor::MiddleLeft:
    case ui::TextAnchor::MiddleCenter:
    case ui::TextAnchor::MiddleRight:
      return VAlign::Middle;
    case ui::TextAnchor::LowerLeft:
    case ui::TextAnchor::LowerCenter:
    case ui::TextAnchor::LowerRight:
      return VAlign::Lower;
    default:
      return VAlign::Upper;
  }
}

// Offset of something `size` long inside `room`: for 50 in 200 it is 0, 75 or 150. When the
// content is larger than the room the offset turns negative, so centred text sticks out equally on
// both sides.
float alignedStart(HAlign a, float room, float size) {
  return a == HAlign::Left ? 0 : a == HAlign::Center ? (room - size) * 0.5f : room - size;
}

// A clip rectangle from the bottom-left screen rectangle, in the target's top-left pixels.
SDL_Rect targetRect(const ui::Rect& r, int width, int height) {
  // Edges are rounded rather than sizes, so rectangles that touch still touch in whole pixels. For
  // a target 600 high, y = 100 with height 50 becomes rows 450 to 500. A rectangle wholly outside
  // the target clamps to an empty one, which paint() skips.
  int x0 = std::clamp(static_cast<int>(std::lround(r.x)), 0, width);
  int x1 = std::clamp(static_cast<int>(std::lround(r.x + r.width)), 0, width);
  int y0 = std::clamp(static_cast<int>(std::lround(height - (r.y + r.height))), 0, height);
  int y1 = std::clamp(static_cast<int>(std::lround(height - r.y)), 0, height);
  return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace

UiPainter::UiPainter(SDL_Renderer* sdl, Upload upload) : sdl_(sdl), upload_(std::move(upload)) {}

// Text textures belong to this class, so the SDL renderer must still be alive here. Those obtained
// through upload_ are not destroyed by the painter.
UiPainter::~UiPainter() {
  for (auto& [key, t] : texts_)
    if (t.texture) SDL_DestroyTexture(t.texture);
}

const Texture* UiPainter::pictureFor(const std::string& path, SDL_Texture*& gpu) {
  auto it = pictures_.find(path);
  // A failed load is remembered as null too, so a bad path is not opened and logged again every
  // frame.
  if (it == pictures_.end()) it = pictures_.emplace(path, Picture{Texture::load(path), 0}).first;
  it->second.lastUsed = frame_;
  const Texture* t = it->second.texture.get();
  gpu = t ? upload_(t) : nullptr;
  return t;
}

// Returns the cached picture for this look of the text, rasterising it on a miss. The reference
// stays valid while other texts are added, since unordered_map does not move its elements, but not
// past evict().
const UiPainter::TextPicture& UiPainter::textPicture(const ui::UiDrawItem& item, int raster,
                                                     int wrapWidth) {
  const std::string& fontPath = uiFontPath(item.font);
  HAlign align = hAlign(item.alignment);
  float spacing = std::max(item.lineSpacing, 0.0f);
  // Whatever changes the pixels has to be in the key. Horizontal alignment is, because it shifts
  // lines inside the picture; vertical alignment and colour are applied when drawing and stay out.
  // Spacing is compared in thousandths.
  std::string key = fontPath + '\x1f' + std::to_string(raster) + '\x1f' +
                    std::to_string(wrapWidth) + '\x1f' + std::to_string(static_cast<int>(align)) +
                    '\x1f' + std::to_string(std::lround(spacing * 1000)) + '\x1f' + item.text;
  auto it = texts_.find(key);
  if (it != texts_.end()) {
    it->second.lastUsed = frame_;
    return it->second;
  }
  // The entry is made before anything can fail, so a text that cannot be drawn is remembered with
  // a null texture instead of being retried and logged every frame.
  TextPicture& pic = texts_[key];
  pic.lastUsed = frame_;
  TTF_Font* font = cachedFont(fontPath, raster);
  if (!font) return pic;
  TextLayout layout = layoutText(font, item.text, static_cast<float>(wrapWidth));
  if (layout.lines.empty()) return pic;
  auto lineTop = [&](std::size_t i) {
    return static_cast<int>(std::lround(static_cast<float>(i) * layout.lineSkip * spacing));
  };
  int w = std::max(layout.width, 1);
  // The last line counts with its full font height, so its descenders fit even when spacing is
  // below 1.
  int h = lineTop(layout.lines.size() - 1) + layout.fontHeight;
  // Checked before the pixel block is allocated.
  if (w > MAX_TEXT_PICTURE || h > MAX_TEXT_PICTURE) {
    logError("text: '" + item.text.substr(0, 40) + "' is too big to draw (" + std::to_string(w) +
             "x" + std::to_string(h) + " pixels)");
    return pic;
  }
  // White glyphs: the item's colour tints them when drawn, so a fading text is not drawn again.
  Image block(w, h, Color{1, 1, 1, 0});
  for (std::size_t i = 0; i < layout.lines.size(); ++i) {
    const TextLine& line = layout.lines[i];
    // An empty line has nothing to render but still takes its place through its index.
    if (line.text.empty()) continue;
    SDL_Surface* s = TTF_RenderUTF8_Blended(font, line.text.c_str(), SDL_Color{255, 255, 255, 255});
    if (!s) {
      logError("text: cannot draw '" + line.text + "': " + TTF_GetError());
      continue;
    }
    std::string why;
    Image img = imageFromSurface(s, &why);
    SDL_FreeSurface(s);
    int x0 = static_cast<int>(
        std::lround(alignedStart(align, static_cast<float>(w), static_cast<float>(line.width))));
    int y0 = lineTop(i);
    // Lines closer than their own height overlap: the more opaque pixel wins.
    for (int y = 0; y < img.height && y0 + y < h; ++y)
      for (int x = 0; x < img.width && x0 + x < w; ++x) {
        if (x0 + x < 0) continue;
        std::uint8_t a = img.rgba[(static_cast<std::size_t>(y) * img.width + x) * 4 + 3];
        // Only alpha is written. Colour stays white even where the block is transparent, so linear
        // filtering does not darken the glyph edges.
        std::uint8_t& dst = block.rgba[(static_cast<std::size_t>(y0 + y) * w + x0 + x) * 4 + 3];
        dst = std::max(dst, a);
      }
  }
  const TextLine& last = layout.lines.back();
  // The caret follows the last line, so after a trailing newline it stands on the new, empty line,
  // placed by the alignment.
  pic.caretX = alignedStart(align, static_cast<float>(w), static_cast<float>(last.width)) +
               static_cast<float>(last.width);
  pic.caretTop = static_cast<float>(lineTop(layout.lines.size() - 1));
  pic.caretHeight = static_cast<float>(layout.fontHeight);
  pic.width = w;
  pic.height = h;
  pic.texture = SDL_CreateTexture(sdl_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, w, h);
  if (!pic.texture) {
    logError(std::string("text: cannot make a texture: ") + SDL_GetError());
    return pic;
  }
  SDL_UpdateTexture(pic.texture, nullptr, block.rgba.data(), w * 4);
  SDL_SetTextureBlendMode(pic.texture, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(pic.texture, SDL_ScaleModeLinear);
  return pic;
}

// Frees text textures by age first and by number second, then now and then lets go of sprite
// pictures. Every text texture has to be destroyed before its entry is erased, as the entry holds
// a plain pointer.
void UiPainter::evict() {
  for (auto it = texts_.begin(); it != texts_.end();) {
    if (frame_ - it->second.lastUsed > static_cast<std::uint64_t>(TEXT_KEEP_FRAMES)) {
      if (it->second.texture) SDL_DestroyTexture(it->second.texture);
      it = texts_.erase(it);
    } else {
      ++it;
    }
  }
  if (texts_.size() > MAX_TEXT_TEXTURES) {
    // A screen with more texts than that: the least recently drawn go first.
    std::vector<std::pair<std::uint64_t, std::string>> byAge;
    byAge.reserve(texts_.size());
    for (auto& [key, t] : texts_) byAge.emplace_back(t.lastUsed, key);
    std::sort(byAge.begin(), byAge.end());
    std::size_t excess = texts_.size() - MAX_TEXT_TEXTURES;
    for (std::size_t i = 0; i < excess; ++i) {
      auto it = texts_.find(byAge[i].second);
      if (it->second.texture) SDL_DestroyTexture(it->second.texture);
      texts_.erase(it);
    }
  }
  // Looked at only every 120 frames, so a picture can outlive the limit: last drawn on frame 120,
  // it is exactly 120 old at frame 240 and goes at 360.
  if (frame_ % PICTURE_KEEP_FRAMES == 0)
    std::erase_if(pictures_,
                  [&](const auto& p) { return frame_ - p.second.lastUsed > PICTURE_KEEP_FRAMES; });
}

void UiPainter::paint(const std::vector<ui::UiDrawItem>& items, int width, int height,
                      RenderStats& stats) {
  // Advanced before any lookup, so that everything used in this call carries the current frame
  // number.
  ++frame_;
  SDL_SetRenderDrawBlendMode(sdl_, SDL_BLENDMODE_BLEND);
  const float H = static_cast<float>(height);
  auto vertex = [&](Vec2 screen, SDL_Color c, float u, float v) {
    return SDL_Vertex{{screen.x, H - screen.y}, c, {u, v}};
  };

  for (const ui::UiDrawItem& item : items) {
    SDL_Rect clip{};
    if (item.clipped) {
      clip = targetRect(item.clip, width, height);
      if (clip.w <= 0 || clip.h <= 0) continue;
    }
    SDL_Color color = sdlColor(item.color);

    if (item.kind == ui::UiDrawKind::Quad) {
      SDL_Texture* tex = nullptr;
      // A plain fill has no texture; a size of 1x1 keeps the divisions below valid.
      float tw = 1, th = 1;
      if (item.texture) {
        tex = upload_(item.texture.get());
        if (!tex) continue;
        tw = static_cast<float>(std::max(item.texture->width(), 1));
        th = static_cast<float>(std::max(item.texture->height(), 1));
      } else if (!item.sprite.empty()) {
        const Texture* t = pictureFor(item.sprite, tex);
        // A picture that cannot be loaded draws nothing rather than a block of colour.
        if (!tex) continue;
        tw = static_cast<float>(std::max(t->width(), 1));
        th = static_cast<float>(std::max(t->height(), 1));
      }
      ui::IntRect region = item.region;
      if (region.empty()) region = {0, 0, static_cast<int>(tw), static_cast<int>(th)};
      meshVertices_.clear();
      meshIndices_.clear();
      // The mesh buffers are members cleared for each item, which reuses their memory from one
      // item to the next.
      ui::buildQuadMesh(item, meshVertices_, meshIndices_);
      if (meshIndices_.empty()) continue;
      itemVertices_.clear();
      // Mesh v runs upward while texture rows run downward, hence 1 - v. For a region at y = 10,
      // 20 high, in a texture 100 high, v = 1 maps to 0.1 and v = 0 to 0.3.
      for (const ui::UiVertex& v : meshVertices_)
        itemVertices_.push_back(vertex(v.position, color, (region.x + v.uv.x * region.w) / tw,
                                       (region.y + (1 - v.uv.y) * region.h) / th));
      batcher_.add({tex, item.clipped, clip}, itemVertices_, meshIndices_);
      stats.uiItems++;
      continue;
    }

    // Text: rasterised at the size it takes on the screen, laid out in the element's own
    // (unturned) rectangle and carried onto the screen by its corners.
    if (item.text.empty() || item.pixelSize <= 0) continue;
    int raster = std::clamp(static_cast<int>(std::lround(item.pixelSize)), 1, MAX_RASTER_SIZE);
    // Makes up for rounding and for the size limit: 600 is rasterised at 512 and stretched by
    // about 1.17, 24.3 at 24 and stretched by 1.0125.
    float scale = item.pixelSize / static_cast<float>(raster);
    float W = item.rect.width, Hr = item.rect.height;
    // The wrap width is in raster pixels, so it is divided by the scale; 0 turns wrapping off.
    int wrap = item.wrap && W > 0 ? static_cast<int>(std::lround(W / scale)) : 0;
    const TextPicture& pic = textPicture(item, raster, wrap);
    if (!pic.texture) continue;
    Vec2 bl = item.corners[0];
    // ex and ey are the screen steps for one element pixel along its width and height, so rotation
    // and scaling carry over to the text. An element without extent falls back to the screen axes,
    // avoiding a division by zero.
    Vec2 ex = W > 0 ? (item.corners[3] - bl) * (1 / W) : Vec2{1, 0};
    Vec2 ey = Hr > 0 ? (item.corners[1] - bl) * (1 / Hr) : Vec2{0, 1};
    float bw = pic.width * scale, bh = pic.height * scale;
    float x0 = alignedStart(hAlign(item.alignment), W, bw);
    VAlign va = vAlign(item.alignment);
    // Measured from the element's bottom edge: a block 40 high in 100 starts at 60, 30 or 0.
    float y0 = va == VAlign::Upper ? Hr - bh : va == VAlign::Middle ? (Hr - bh) * 0.5f : 0;
    Vec2 origin = bl + ex * x0 + ey * y0;
    // Upright and unscaled: whole pixels keep the glyphs sharp.
    bool upright = std::fabs(ex.x - 1) < 1e-4f && std::fabs(ex.y) < 1e-4f &&
                   std::fabs(ey.x) < 1e-4f && std::fabs(ey.y - 1) < 1e-4f;
    // The exact comparison works because a whole pixel size within the limit divides by itself to
    // give 1.
    if (upright && scale == 1) origin = {std::round(origin.x), std::round(origin.y)};
    // Picture pixels (from its top-left) onto the screen.
    auto at = [&](float px, float py) {
      // Picture rows count down from the top while ey points up, so py = 0 lands at the block's
      // top, bh.
      return origin + ex * (px * scale) + ey * (bh - py * scale);
    };
    static constexpr int QUAD[6] = {0, 1, 2, 0, 2, 3};
    float pw = static_cast<float>(pic.width), ph = static_cast<float>(pic.height);
    const SDL_Vertex text[4] = {vertex(at(0, ph), color, 0, 1), vertex(at(0, 0), color, 0, 0),
                                vertex(at(pw, 0), color, 1, 0), vertex(at(pw, ph), color, 1, 1)};
    batcher_.add({pic.texture, item.clipped, clip}, text, QUAD);
    stats.uiItems++;

    if (item.caret) {
      // In raster pixels, like the caret position: a size of 50 gives a width of 3. at() then
      // scales and turns it together with the text.
      float cw = std::max(1.0f, raster * CARET_WIDTH_EM);
      float cx = pic.caretX + 1, top = pic.caretTop, bottom = pic.caretTop + pic.caretHeight;
      const SDL_Vertex caret[4] = {
          vertex(at(cx, bottom), color, 0, 0), vertex(at(cx, top), color, 0, 0),
          vertex(at(cx + cw, top), color, 0, 0), vertex(at(cx + cw, bottom), color, 0, 0)};
      batcher_.add({nullptr, item.clipped, clip}, caret, QUAD);
    }
  }
  {
    BackendTimer timer(stats.backendSeconds);
    // Has to come before evict(), which may destroy textures that the queued geometry still uses.
    stats.drawCalls += batcher_.flush(sdl_);
  }
  evict();
  stats.textTextures = static_cast<int>(texts_.size());
}

}  // namespace eng::detail
