#include "engine/render/text_mesh.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "engine/anim_channels.h"
#include "engine/asset_file.h"
#include "engine/log.h"
#include "engine/render/render_registry.h"
#include "engine/render/sdl_util.h"
#include "engine/render/texture.h"

namespace eng {

namespace detail {

TTF_Font* cachedFont(const std::string& path, int pointSize) {
  // Fonts stay open for the life of the process: a handful of sizes of one or two faces. The
  // cache is never destroyed: torn down at exit it would strand the open fonts as leaks.
  static auto& fonts = *new std::map<std::pair<std::string, int>, TTF_Font*>;
  // A font reads its file as it draws, so the bytes stay for as long as it is open.
  static auto& files = *new std::map<std::string, std::vector<std::uint8_t>>;
  static auto& reported = *new std::set<std::string>;
  if (!TTF_WasInit() && TTF_Init() != 0) {
    if (reported.insert("").second)
      logError(std::string("text: cannot start SDL_ttf: ") + TTF_GetError());
    return nullptr;
  }
  auto key = std::make_pair(path, pointSize);
  if (auto it = fonts.find(key); it != fonts.end()) return it->second;
  auto file = files.find(path);
  if (file == files.end()) {
    AssetBytes read = readAsset(path);
    if (!read.ok()) {
      if (reported.insert(path).second) logError("text: the font '" + path + "' " + read.error);
      return nullptr;
    }
    file = files.emplace(path, std::move(read.bytes)).first;
  }
  SDL_RWops* rw = SDL_RWFromConstMem(file->second.data(), static_cast<int>(file->second.size()));
  TTF_Font* f = rw ? TTF_OpenFontRW(rw, 1, pointSize) : nullptr;
  if (!f) {
    if (reported.insert(path).second)
      logError("text: cannot open font '" + path + "': " + TTF_GetError());
    return nullptr;
  }
  fonts.emplace(key, f);
  return f;
}

}  // namespace detail

namespace {

constexpr int MAX_RASTER_SIZE = 512;

int wrappedAlign(TextAlignment a) {
  switch (a) {
    case TextAlignment::Left:
      return TTF_WRAPPED_ALIGN_LEFT;
    case TextAlignment::Right:
      return TTF_WRAPPED_ALIGN_RIGHT;
    default:
      return TTF_WRAPPED_ALIGN_CENTER;
  }
}

// Width of the widest line and the block's height, in the font's pixels.
bool measure(TTF_Font* font, const std::string& text, int& w, int& h) {
  w = 0;
  int lines = 0;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    int lw = 0, lh = 0;
    if (!line.empty() && TTF_SizeUTF8(font, line.c_str(), &lw, &lh) == 0) w = std::max(w, lw);
    ++lines;
    start = end + 1;
  }
  h = lines > 0 ? TTF_FontLineSkip(font) * (lines - 1) + TTF_FontHeight(font) : 0;
  return w > 0 && h > 0;
}

}  // namespace

TextMesh::TextMesh() {
  // Registered by the constructor: a static object in a static library may never be linked.
  static const bool channels = [] {
    AnimChannels::addColor<TextMesh>(
        "color", [](const TextMesh& t) { return t.color; },
        [](TextMesh& t, Color c) { t.color = c; });
    return true;
  }();
  (void)channels;
}

bool TextMesh::blockSize(Vec2& size) const {
  if (text.empty() || fontSize <= 0) return false;
  TTF_Font* font = detail::cachedFont(fontPath, fontSize);
  int w = 0, h = 0;
  if (!font || !measure(font, text, w, h)) return false;
  float ppu = pixelsPerUnit > 0 ? pixelsPerUnit : 100.0f;
  size = {w / ppu, h / ppu};
  return true;
}

Bounds TextMesh::bounds() const {
  Vec3 p = transform().position();
  Vec2 size;
  if (!blockSize(size)) return {p, p};
  float left = alignment == TextAlignment::Left    ? 0
               : alignment == TextAlignment::Right ? -size.x
                                                   : -size.x / 2;
  Placement2D pl = Placement2D::of(transform());
  Vec2 corners[4] = {pl.apply({left, -size.y / 2}), pl.apply({left + size.x, -size.y / 2}),
                     pl.apply({left + size.x, size.y / 2}), pl.apply({left, size.y / 2})};
  Bounds b{{corners[0], p.z}, {corners[0], p.z}};
  for (Vec2 c : corners) {
    b.min.x = std::min(b.min.x, c.x);
    b.min.y = std::min(b.min.y, c.y);
    b.max.x = std::max(b.max.x, c.x);
    b.max.y = std::max(b.max.y, c.y);
  }
  return b;
}

void TextMesh::draw(DrawList& out) const {
  if (text.empty() || fontSize <= 0 || color.a <= 0) return;
  float ppu = pixelsPerUnit > 0 ? pixelsPerUnit : 100.0f;
  // Rasterise at the size the text takes on the target, so it stays sharp on a big screen.
  float targetPxPerTextPx = out.pixelsPerUnit() / ppu;
  int raster =
      std::clamp(static_cast<int>(std::lround(fontSize * targetPxPerTextPx)), 1, MAX_RASTER_SIZE);

  // A text that failed to rasterise keeps its empty cache until it changes: one log line.
  if (cache_.rasterSize == 0 || cache_.text != text || cache_.fontPath != fontPath ||
      cache_.rasterSize != raster || cache_.alignment != alignment) {
    cache_ = Cache{text, fontPath, raster, alignment, nullptr};
    TTF_Font* font = detail::cachedFont(fontPath, raster);
    if (!font) return;
    TTF_SetFontWrappedAlign(font, wrappedAlign(alignment));
    SDL_Surface* s =
        TTF_RenderUTF8_Blended_Wrapped(font, text.c_str(), SDL_Color{255, 255, 255, 255}, 0);
    if (!s) {
      logError("text: cannot draw '" + text + "': " + TTF_GetError());
      return;
    }
    std::string why;
    Image img = detail::imageFromSurface(s, &why);
    SDL_FreeSurface(s);
    if (img.empty()) return;
    cache_.texture = Texture::fromImage(std::move(img), "text");
  }
  if (!cache_.texture) return;
  const Texture& tex = *cache_.texture;
  float scale = static_cast<float>(fontSize) / static_cast<float>(raster) / ppu;
  Vec2 size{tex.width() * scale, tex.height() * scale};
  float left = alignment == TextAlignment::Left    ? 0
               : alignment == TextAlignment::Right ? -size.x
                                                   : -size.x / 2;
  Placement2D p = Placement2D::of(transform());
  DrawVertex q[4] = {{p.apply({left, -size.y / 2}), color, {0, 1}},
                     {p.apply({left + size.x, -size.y / 2}), color, {1, 1}},
                     {p.apply({left + size.x, size.y / 2}), color, {1, 0}},
                     {p.apply({left, size.y / 2}), color, {0, 0}}};
  out.quad(cache_.texture.get(), q);
}

}  // namespace eng
