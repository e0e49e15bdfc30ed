#include "content/kit/level_letters.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <map>
#include <stdexcept>

#include "content/letters/geometry.h"
#include "content/letters/raster.h"
#include "engine/world.h"

namespace content::kit {
namespace {

using letters::Paths;
using letters::Rgba;

float mixF(float a, float b, float t) {
  return a + (b - a) * t;
}

}  // namespace

LetterLook dayLook() {
  LetterLook l;
  l.fill = {255, 186, 48, 150};
  l.rim = {255, 243, 205, 255};
  return l;
}

LetterLook nightLook() {
  LetterLook l;
  l.fill = {64, 84, 196, 150};
  l.rim = {170, 228, 255, 255};
  return l;
}

letters::LetterArt paintLetter(const Paths& region, const LetterLook& look, double ppu) {
  if (!(ppu > 0)) throw std::invalid_argument("letter art needs a positive density");
  const Paths grown = letters::offsetRegion(region, look.outlineWidth);
  letters::Bounds b = letters::boundsOf(grown);
  // One pixel to spare on every side, so the antialiased edge is never cut.
  const double pad = 1.0 / ppu;
  b = {b.minX - pad, b.minY - pad, b.maxX + pad, b.maxY + pad};
  letters::LetterArt art;
  art.frame = {b, ppu};
  const int w = art.frame.width(), h = art.frame.height();

  const std::vector<float> inside = letters::coverage(art.frame, region);
  const std::vector<float> outer = letters::coverage(art.frame, grown);
  // How deep each pixel lies in the rim: 0 at the wall, 1 a rim's width inside. The rim is a
  // smooth ramp, so its bands are measured on a coarser grid and read back smoothly; only the
  // edge itself needs every pixel.
  constexpr int COARSE = 4;
  const letters::PixelFrame coarse{b, ppu / COARSE};
  const int cw = coarse.width(), ch = coarse.height();
  std::vector<float> coarseDepth(static_cast<std::size_t>(cw) * ch, 0.0f);
  const int steps = std::max(1, look.rimSteps);
  for (int i = 1; i <= steps; ++i) {
    const Paths band = letters::offsetRegion(region, -look.rimWidth * i / steps);
    if (band.empty()) break;
    const std::vector<float> c = letters::coverage(coarse, band);
    for (std::size_t p = 0; p < c.size(); ++p) coarseDepth[p] += c[p] / steps;
  }
  art.image = letters::RgbaImage(w, h);
  art.mask = letters::RgbaImage(w, h, {255, 255, 255, 0});
  const float rimA = look.rim.a / 255.0f, fillA = look.fill.a / 255.0f;
  const float lineA = look.outline.a / 255.0f;
  for (int y = 0; y < h; ++y) {
    const float v = std::clamp((y + 0.5f) / COARSE - 0.5f, 0.0f, ch - 1.0f);
    const int y0 = static_cast<int>(v), y1 = std::min(y0 + 1, ch - 1);
    const float fy = v - y0;
    const float* row0 = &coarseDepth[static_cast<std::size_t>(y0) * cw];
    const float* row1 = &coarseDepth[static_cast<std::size_t>(y1) * cw];
    for (int x = 0; x < w; ++x) {
      const std::size_t p = static_cast<std::size_t>(y) * w + x;
      const float out = outer[p], in = std::clamp(inside[p], 0.0f, 1.0f);
      if (out <= 0) continue;
      const float u = std::clamp((x + 0.5f) / COARSE - 0.5f, 0.0f, cw - 1.0f);
      const int x0 = static_cast<int>(u), x1 = std::min(x0 + 1, cw - 1);
      const float fx = u - x0;
      const float t = std::clamp(
          mixF(mixF(row0[x0], row0[x1], fx), mixF(row1[x0], row1[x1], fx), fy), 0.0f, 1.0f);
      // The letter itself, over the outline ring that lies under it.
      const float la = in * mixF(rimA, fillA, t);
      const float oa = std::clamp(out - in, 0.0f, 1.0f) * lineA;
      const float a = la + oa * (1 - la);
      if (a <= 0) continue;
      const float wl = la / a, wo = oa * (1 - la) / a;
      std::uint8_t* px = &art.image.pixels[p * 4];
      px[0] = static_cast<std::uint8_t>(mixF(look.rim.r, look.fill.r, t) * wl +
                                        look.outline.r * wo + 0.5f);
      px[1] = static_cast<std::uint8_t>(mixF(look.rim.g, look.fill.g, t) * wl +
                                        look.outline.g * wo + 0.5f);
      px[2] = static_cast<std::uint8_t>(mixF(look.rim.b, look.fill.b, t) * wl +
                                        look.outline.b * wo + 0.5f);
      px[3] = static_cast<std::uint8_t>(std::min(a, 1.0f) * 255.0f + 0.5f);
      art.mask.pixels[p * 4 + 3] = static_cast<std::uint8_t>(in * 255.0f + 0.5f);
    }
  }
  return art;
}

std::shared_ptr<const eng::Sprite> spriteOf(const letters::RgbaImage& image,
                                            const letters::PixelFrame& frame,
                                            const std::string& name) {
  eng::Image img;
  img.width = image.width;
  img.height = image.height;
  img.rgba = image.pixels;
  auto texture = eng::Texture::fromImage(std::move(img), name);
  const letters::Bounds& a = frame.area;
  // The pivot is where the object's position lands: the plane's origin.
  const eng::Vec2 pivot{static_cast<float>(-a.minX / a.width()),
                        static_cast<float>(-a.minY / a.height())};
  const float ppu = static_cast<float>(frame.pixelsPerUnit);
  return eng::Sprite::create(std::move(texture), {}, pivot, ppu);
}

std::shared_ptr<const LevelLetterShape> levelLetterShape(int level) {
  static std::map<int, std::shared_ptr<const LevelLetterShape>> shapes;
  if (auto it = shapes.find(level); it != shapes.end()) return it->second;
  letters::BuildOptions options;
  options.pixelsPerUnit = 0;  // the pictures are painted here, in the game's looks
  // Exactly the table's count: the points are sorted, so another count would renumber them.
  options.startPointCount = LETTER_POINTS;
  auto s = std::make_shared<LevelLetterShape>();
  s->level = level;
  s->shape = letters::buildLevelLetter(level, options);
  s->walls = letters::toEnginePaths(s->shape.walls());
  for (const letters::Point& p : s->shape.startPoints) {
    s->points.push_back({static_cast<float>(p.x), static_cast<float>(p.y)});
  }
  shapes.emplace(level, s);
  return s;
}

namespace {

// The letter pictures a game has painted, the most recently used first. Each world keeps its own
// and drops them with itself: one game's letters never evict another's, and what a finished game
// painted does not stay in memory after it.
struct LetterPictures {
  std::deque<std::shared_ptr<const LevelLetter>> kept;
};

}  // namespace

std::shared_ptr<const LevelLetter> levelLetter(int level) {
  LetterPictures* pictures =
      eng::World::hasCurrent() ? &eng::World::current().attachment<LetterPictures>() : nullptr;
  if (pictures) {
    auto& kept = pictures->kept;
    for (auto it = kept.begin(); it != kept.end(); ++it) {
      if ((*it)->geometry->level == level) {
        auto hit = *it;
        kept.erase(it);
        kept.push_front(hit);
        return hit;
      }
    }
  }
  auto l = std::make_shared<LevelLetter>();
  l->geometry = levelLetterShape(level);
  const LevelDef* def = findLevel(level);
  l->night = def && def->dark;
  const letters::LetterArt art = paintLetter(
      l->geometry->shape.walls(), l->night ? nightLook() : dayLook(), LETTER_PIXELS_PER_UNIT);
  const std::string name = "letter_" + std::to_string(level);
  l->art = spriteOf(art.image, art.frame, name);
  l->mask = spriteOf(art.mask, art.frame, name + "_mask");
  if (pictures) {
    pictures->kept.push_front(l);
    while (static_cast<int>(pictures->kept.size()) > LETTER_PICTURES_KEPT)
      pictures->kept.pop_back();
  }
  return l;
}

std::optional<eng::Vec2> letterPoint(const LevelDef& def, int k) {
  const auto s = levelLetterShape(def.level);
  if (k < 0 || k >= static_cast<int>(s->points.size())) return std::nullopt;
  return s->points[static_cast<std::size_t>(k)];
}

RoomFn rocketRoom(const LevelDef& def) {
  const auto s = levelLetterShape(def.level);
  // Where the rocket's centre can be: the corridors shrunk by its radius. Only the parts it gets
  // into count, the one it starts in and those portals drop it in, not a letter's separate dot.
  letters::Paths outers, holes;
  letters::splitOuterAndHoles(letters::offsetRegion(s->shape.walls(), -letters::ROCKET_RADIUS),
                              outers, holes);
  std::vector<letters::Point> arrivals;
  const auto pointAt = [&](int k) {
    if (k >= 0 && k < static_cast<int>(s->points.size())) {
      const eng::Vec2 p = s->points[static_cast<std::size_t>(k)];
      arrivals.push_back({p.x, p.y});
    }
  };
  pointAt(def.startPoint);
  for (const PortalDef& p : def.portals) pointAt(p.to);
  letters::Paths reached;
  for (const letters::Path& outer : outers) {
    letters::Paths part = {outer};
    for (const letters::Path& hole : holes) {
      if (!hole.empty() && letters::insideRegion({outer}, hole.front())) part.push_back(hole);
    }
    const bool entered = std::any_of(arrivals.begin(), arrivals.end(), [&](letters::Point p) {
      return letters::insideRegion(part, p);
    });
    if (entered) reached.insert(reached.end(), part.begin(), part.end());
  }
  return [reached = std::move(reached)](eng::Vec2 p) {
    return static_cast<float>(letters::clearance(reached, {p.x, p.y}));
  };
}

}  // namespace content::kit
