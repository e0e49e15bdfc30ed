#include "content/letters/letter_shape.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "content/letters/glyph_font.h"

namespace letters {
namespace {

// The map labels of planets 2, 3 and 4 in level order.
constexpr std::array<char32_t, 26> LATIN = {U'A', U'B', U'C', U'D', U'E', U'F', U'G', U'H', U'I',
                                            U'J', U'K', U'L', U'M', U'N', U'O', U'P', U'Q', U'R',
                                            U'S', U'T', U'U', U'V', U'W', U'X', U'Y', U'Z'};
constexpr std::array<char32_t, 27> GREEK = {U'α', U'β', U'γ', U'δ', U'ε', U'ζ', U'η', U'θ', U'ι',
                                            U'κ', U'λ', U'μ', U'ν', U'Ξ', U'ξ', U'ο', U'π', U'ρ',
                                            U'Σ', U'σ', U'ς', U'τ', U'υ', U'φ', U'χ', U'ψ', U'ω'};
constexpr std::array<char32_t, 30> SERBIAN = {
    U'а', U'б', U'в', U'г', U'д', U'ђ', U'е', U'ж', U'з', U'и', U'ј', U'к', U'л', U'љ', U'м',
    U'н', U'њ', U'о', U'п', U'р', U'с', U'т', U'ћ', U'у', U'ф', U'х', U'ц', U'ч', U'џ', U'ш'};
static_assert(LATIN.size() + GREEK.size() + SERBIAN.size() == LAST_LEVEL - FIRST_LEVEL + 1);

// Thin glyphs are grown in steps of this share of the em until their strokes take the rocket.
constexpr double THICKEN_STEP_EM = 0.002;
constexpr double MAX_THICKEN_EM = 0.08;
// Pieces lost to the corridor test no longer than this many corridor widths are the corners of
// strokes (down to a 30 degree point), which a disc cannot reach whatever the stroke's width,
// or spurs too short to be a corridor.
constexpr double CORNER_SLIVER_LENGTH = 1.5;
constexpr double SEAM_WIDTH = 0.01;
// Start points are searched on a grid this fine (world units).
constexpr double START_GRID = 0.08;

Rgba mix(Rgba a, Rgba b, double t) {
  auto lerp = [t](std::uint8_t x, std::uint8_t y) {
    return static_cast<std::uint8_t>(std::lround(x + (y - x) * t));
  };
  return {lerp(a.r, b.r), lerp(a.g, b.g), lerp(a.b, b.b), lerp(a.a, b.a)};
}

}  // namespace

char32_t levelGlyph(int level) {
  if (level < FIRST_LEVEL || level > LAST_LEVEL) {
    throw std::out_of_range("there is no level " + std::to_string(level) + " (levels are " +
                            std::to_string(FIRST_LEVEL) + " to " + std::to_string(LAST_LEVEL) +
                            ")");
  }
  std::size_t i = static_cast<std::size_t>(level - FIRST_LEVEL);
  if (i < LATIN.size()) return LATIN[i];
  i -= LATIN.size();
  if (i < GREEK.size()) return GREEK[i];
  return SERBIAN[i - GREEK.size()];
}

std::string toUtf8(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

FitScale fitScale(double width, double height, char32_t name) {
  if (!(width > 0) || !(height > 0)) throw std::invalid_argument("letter art needs a size");
  const double s =
      std::min(2 * SCB_X / width * FIT_WIDTH_SHARE, 2 * SCB_Y / height * FIT_HEIGHT_SHARE);
  const bool square = name == U'O' || name == U'W' || name == U'Q';
  return {s, square ? s : s + FIT_Y_EXTRA};
}

std::vector<std::vector<eng::Vec2>> toEnginePaths(const Paths& paths) {
  std::vector<std::vector<eng::Vec2>> out;
  out.reserve(paths.size());
  for (const Path& path : paths) {
    std::vector<eng::Vec2>& p = out.emplace_back();
    p.reserve(path.size());
    for (const Point& pt : path) p.emplace_back(static_cast<float>(pt.x), static_cast<float>(pt.y));
  }
  return out;
}

Paths LetterShape::walls() const {
  Paths all = outers;
  all.insert(all.end(), holes.begin(), holes.end());
  return all;
}

bool LetterShape::contains(Point p) const {
  return insideRegion(walls(), p);
}

double LetterShape::clearance(Point p) const {
  return letters::clearance(walls(), p);
}

bool corridorsAtLeast(const Paths& region, double corridor) {
  const double r = corridor / 2;
  const Paths opened = offsetRegion(offsetRegion(region, -r), r);
  // Shaving the lost part drops the hair-thin seams that flattening the round offsets leaves.
  const Paths lost = offsetRegion(subtract(region, opened), -SEAM_WIDTH);
  const double sliver = CORNER_SLIVER_LENGTH * corridor;
  Paths outers, holes;
  splitOuterAndHoles(lost, outers, holes);
  for (const Path& piece : outers) {
    for (std::size_t i = 0; i < piece.size(); ++i) {
      for (std::size_t j = i + 1; j < piece.size(); ++j) {
        const Point d = piece[i] - piece[j];
        if (d.x * d.x + d.y * d.y > sliver * sliver) return false;
      }
    }
  }
  return true;
}

std::vector<Point> findStartPoints(const Paths& region, double minRoom, int count) {
  const Bounds b = boundsOf(region);
  const int nx = static_cast<int>(b.width() / START_GRID) + 1;
  const int ny = static_cast<int>(b.height() / START_GRID) + 1;
  auto pointAt = [&](int i, int j) {
    return Point{b.minX + (i + 0.5) * START_GRID, b.minY + (j + 0.5) * START_GRID};
  };
  const Paths inner = offsetRegion(region, -minRoom);
  std::vector<double> room(static_cast<std::size_t>(nx) * ny, -1);
  for (int j = 0; j < ny; ++j) {
    for (int i = 0; i < nx; ++i) {
      const Point p = pointAt(i, j);
      if (insideRegion(inner, p)) room[j * nx + i] = clearance(region, p);
    }
  }
  // Candidates lie on the ridge of the room (the middle of a stroke), not against a wall.
  struct Candidate {
    Point p;
    double room;
  };
  std::vector<Candidate> candidates;
  for (int j = 0; j < ny; ++j) {
    for (int i = 0; i < nx; ++i) {
      const double r = room[j * nx + i];
      if (r < minRoom) continue;
      // On the ridge when some line through the point has no higher neighbour on it.
      int higherPairs = 0;
      const int dirs[4][2] = {{1, 0}, {0, 1}, {1, 1}, {1, -1}};
      for (const auto& d : dirs) {
        const int ai = i + d[0], aj = j + d[1], bi = i - d[0], bj = j - d[1];
        const double ra = (ai >= 0 && aj >= 0 && ai < nx && aj < ny) ? room[aj * nx + ai] : -1;
        const double rb = (bi >= 0 && bj >= 0 && bi < nx && bj < ny) ? room[bj * nx + bi] : -1;
        if (ra > r || rb > r) ++higherPairs;
      }
      if (higherPairs < 4) candidates.push_back({pointAt(i, j), r});
    }
  }
  std::vector<Point> chosen;
  std::vector<double> nearest(candidates.size(), std::numeric_limits<double>::max());
  while (static_cast<int>(chosen.size()) < count && !candidates.empty()) {
    std::size_t pick = 0;
    double pickScore = -1;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
      // The roomiest first, then always the one farthest from those already taken.
      const double score = chosen.empty() ? candidates[i].room : nearest[i];
      if (score > pickScore) {
        pickScore = score;
        pick = i;
      }
    }
    if (!chosen.empty() && pickScore < 4 * minRoom) break;  // the rest crowd the others
    const Point p = candidates[pick].p;
    chosen.push_back(p);
    for (std::size_t i = 0; i < candidates.size(); ++i) {
      const Point d = candidates[i].p - p;
      nearest[i] = std::min(nearest[i], std::sqrt(d.x * d.x + d.y * d.y));
    }
  }
  std::sort(chosen.begin(), chosen.end(),
            [](Point l, Point r) { return l.y != r.y ? l.y < r.y : l.x < r.x; });
  return chosen;
}

LetterArt rasterise(const Paths& region, const Bounds& bounds, const ArtStyle& style,
                    double pixelsPerUnit) {
  if (!(pixelsPerUnit > 0)) throw std::invalid_argument("the art needs a positive density");
  LetterArt art;
  // Whole pixels, grown evenly about the letter's centre.
  const int w = std::max(1, static_cast<int>(std::ceil(bounds.width() * pixelsPerUnit - 1e-6)));
  const int h = std::max(1, static_cast<int>(std::ceil(bounds.height() * pixelsPerUnit - 1e-6)));
  const Point c = bounds.centre();
  const double hw = w / pixelsPerUnit / 2, hh = h / pixelsPerUnit / 2;
  art.frame = {{c.x - hw, c.y - hh, c.x + hw, c.y + hh}, pixelsPerUnit};

  art.image = RgbaImage(w, h);
  fillRegion(art.image, art.frame, region, style.rim);
  const int steps = std::max(1, style.rimSteps);
  for (int i = 1; i <= steps; ++i) {
    const double t = static_cast<double>(i) / steps;
    // The rim fades into the body: light at the wall, full colour a rim's width inside.
    fillRegion(art.image, art.frame, offsetRegion(region, -style.rimWidth * t),
               mix(style.rim, style.fill, t));
  }
  art.mask = RgbaImage(w, h, {255, 255, 255, 0});
  fillRegion(art.mask, art.frame, region, {255, 255, 255, 255});
  return art;
}

void finishShape(LetterShape& shape, const BuildOptions& options) {
  const Paths region = shape.walls();
  shape.bounds = boundsOf(shape.outers);
  // Room is measured in the shape's frame; the object's scale shrinks it in the world.
  const double room = (ROCKET_RADIUS + START_MARGIN) / shape.scale;
  shape.startPoints = findStartPoints(region, room, options.startPointCount);
  if (options.pixelsPerUnit > 0) {
    shape.art = rasterise(region, shape.bounds, options.style, options.pixelsPerUnit * shape.scale);
  }
}

LetterShape buildLetter(char32_t glyph, const BuildOptions& options) {
  const GlyphOutline outline = GlyphFont::standard().outline(glyph);
  const Paths em = unite(outline.contours, outline.rule);
  if (em.empty()) {
    throw std::runtime_error("the glyph " + toUtf8(glyph) + " has an empty outline");
  }
  LetterShape shape;
  shape.glyph = glyph;
  Paths world;
  double grownEm = 0;
  for (;;) {
    const Paths grown = grownEm > 0 ? offsetRegion(em, grownEm) : em;
    // Cleaned before fitting, so that the fit and the corridor test see the final walls.
    const Bounds raw = boundsOf(grown);
    const Paths tidy =
        cleaned(grown, WALL_POINT_SPACING / fitScale(raw.width(), raw.height(), glyph).x);
    const Bounds b = boundsOf(tidy);
    // The art is made at its fitted size, so the letter art behaviour's own fit leaves it at
    // scale 1 and only adds its extra height; the walls get the same stretch.
    const double k = fitScale(b.width(), b.height(), glyph).x;
    const FitScale stretch = fitScale(b.width() * k, b.height() * k, glyph);
    const double sx = k * stretch.x, sy = k * stretch.y;
    const Point centre = b.centre();
    world = transformed(tidy, sx, sy, {-centre.x * sx, LEVEL_LETTER_CENTRE_Y - centre.y * sy});
    shape.thickenedBy = grownEm * sx;
    if (corridorsAtLeast(world, MIN_CORRIDOR)) break;
    if (grownEm >= MAX_THICKEN_EM) {
      throw std::runtime_error("the strokes of the glyph " + toUtf8(glyph) +
                               " cannot be made wide enough for the rocket");
    }
    grownEm += THICKEN_STEP_EM;
  }
  splitOuterAndHoles(world, shape.outers, shape.holes);
  finishShape(shape, options);
  return shape;
}

LetterShape buildLevelLetter(int level, const BuildOptions& options) {
  return buildLetter(levelGlyph(level), options);
}

}  // namespace letters
