/*
 * Keeps a table of drawings for the letters A to Z, each made of centre lines and portal spots,
 * and turns the centre lines into the outlines of a letter shape. The table is built on the first
 * look-up and never changes, so the spot and stroke accessors return references that last as long
 * as the program. Building a shape widens the strokes, thins their outline points, sorts the
 * outlines into outers and holes and then finishes the shape. Table coordinates are unscaled; the
 * scale is stored beside them in the shape.
 */
#include "content/letters/endless_shapes.h"

#include <array>
#include <cmath>
#include <stdexcept>
#include <string>

namespace letters {
namespace {

constexpr double PI = 3.14159265358979323846;

// A fixed spot is a span whose two ends coincide, so fixed spots and spans share one type.
PortalSpot at(double x, double y) {
  return {{x, y}, {x, y}};
}
// A level span: alongX(-2, 0.15, 2.55) runs from (-2, 2.55) to (0.15, 2.55).
PortalSpot alongX(double x0, double x1, double y) {
  return {{x0, y}, {x1, y}};
}

// Points of an elliptic arc from angle a0 to a1 (degrees, counter-clockwise positive), ends
// included, about one point every 3 degrees.
Path arc(Point c, double rx, double ry, double a0, double a1) {
  // Rounding up keeps each step at 3 degrees or less, and there are at least two steps. From 50 to
  // 310 degrees, 260 / 3 gives 87 steps and so 88 points.
  const int n = std::max(2, static_cast<int>(std::ceil(std::abs(a1 - a0) / 3)));
  Path p;
  for (int i = 0; i <= n; ++i) {
    // The sign of a1 - a0 sets the direction: 90 to -90 runs clockwise through the right side, 90
    // to 270 counter-clockwise through the left. 90 to 450 is a full turn whose last point meets
    // the first, which closes the ring of O and Q.
    const double a = (a0 + (a1 - a0) * i / n) * PI / 180;
    p.push_back({c.x + rx * std::cos(a), c.y + ry * std::sin(a)});
  }
  return p;
}

// A polyline made of straight pieces and arcs, joined end to start.
Path chain(std::initializer_list<Path> parts) {
  Path out;
  for (const Path& part : parts) {
    for (const Point& p : part) {
      // Only a point equal to the one just before it is dropped. Where one part ends away from the
      // next part's start, the gap becomes a straight piece: in B, (-2, 2.55) followed by an arc
      // starting at (0.2, 2.55) draws the top bar.
      if (out.empty() || !(out.back() == p)) out.push_back(p);
    }
  }
  return out;
}

// One letter's portal spots and centre lines, all in the same unscaled coordinates. The strokes
// carry no width; it is added when the shape is built.
struct Design {
  std::vector<PortalSpot> exits;
  std::vector<PortalSpot> entries;
  Paths strokes;
};

// The tables' coordinates are fixed by the portal logic; the strokes are drawn around them.
std::array<Design, 26> makeDesigns() {
  std::array<Design, 26> d;
  // Exits come before entries, and both lists have the same type, so swapping them would still
  // compile. In this table every entry lies above y = 0 and every exit at or below it, which helps
  // to check a new row.
  auto set = [&d](char c, std::vector<PortalSpot> exits, std::vector<PortalSpot> entries,
                  Paths strokes) {
    // A lands in slot 0 and Z in slot 25. The index is not checked, so only capitals A to Z may be
    // passed, and a letter that is never set would keep empty lists.
    d[static_cast<std::size_t>(c - 'A')] = {std::move(exits), std::move(entries),
                                            std::move(strokes)};
  };
  set('A', {at(1.98, -2.6), at(-1.98, -2.6)}, {at(0, 2.6)},
      {{{-2.0, -2.75}, {0, 2.75}, {2.0, -2.75}}, {{-1.2, -0.55}, {1.2, -0.55}}});
  set('B', {at(-0.2, -2.8), at(-1.95, -2.55)}, {alongX(-2, 0.15, 2.55)},
      {{{-2, -2.7}, {-2, 2.55}},
       chain({{{-2, 2.55}}, arc({0.2, 1.3}, 1.25, 1.25, 90, -90), {{-2, 0.05}}}),
       chain({{{-2, 0.05}}, arc({0.45, -1.325}, 1.375, 1.375, 90, -90), {{-2, -2.7}}})});
  set('C', {at(1.56, -2.33)}, {at(1.56, 2.33)}, {arc({0, 0}, 2.5, 2.85, 50, 310)});
  set('D', {at(-2, -2.35)}, {at(-2, 2.5)},
      {{{-2, -2.6}, {-2, 2.6}},
       chain({{{-2, 2.6}}, arc({-0.2, 0}, 2.3, 2.6, 90, -90), {{-2, -2.6}}})});
  set('E', {alongX(-1.3, 1.4, -2.5)}, {alongX(-1.2, 1.45, 2.55)},
      {{{1.65, 2.55}, {-1.9, 2.55}, {-1.9, -2.5}, {1.65, -2.5}}, {{-1.9, 0.02}, {1.1, 0.02}}});
  set('F', {at(-1.1, -2.6)}, {alongX(-1.2, 1.45, 2.55)},
      {{{1.7, 2.55}, {-1.2, 2.55}, {-1.2, -2.75}}, {{-1.2, 0.15}, {1.15, 0.15}}});
  set('G', {at(2, -2.6), at(1, 0), at(2, 0)}, {at(1.25, 2.37)},
      {chain({arc({0, 0}, 2.35, 2.75, 57, 280), {{2.0, -2.65}, {2.0, 0}, {0.95, 0}}})});
  set('H', {at(-2, -2.6), at(2, -2.6)}, {at(-1.87, 2.6), at(1.87, 2.6)},
      {{{-1.93, -2.75}, {-1.93, 2.75}}, {{1.93, -2.75}, {1.93, 2.75}}, {{-1.93, 0}, {1.93, 0}}});
  set('I', {at(0, -2.6)}, {at(0, 2.6)},
      {{{0, -2.75}, {0, 2.75}}, {{-1.0, 2.75}, {1.0, 2.75}}, {{-1.0, -2.75}, {1.0, -2.75}}});
  set('J', {at(-1.78, -1.35)}, {at(1.8, 2.7)},
      {{{0.6, 2.75}, {1.8, 2.75}},
       chain({{{1.8, 2.75}}, arc({0, -1.0}, 1.8, 1.8, 0, -180), {{-1.8, -0.85}}})});
  set('K', {at(1.85, -2.6), at(-2.11, -2.6)}, {at(-2.1, 2.6), at(1.8, 2.6)},
      {{{-2.1, -2.75}, {-2.1, 2.75}}, {{-2.0, -0.3}, {1.85, 2.75}}, {{-0.55, 0.85}, {1.9, -2.75}}});
  set('L', {at(0.95, -2.5)}, {at(-0.9, 2.6)}, {{{-1.1, 2.75}, {-1.1, -2.5}, {1.7, -2.5}}});
  set('M', {at(-2.45, -2.8), at(2.5, -2.8)}, {at(-1.1, 1.7), at(2.4, 2.1)},
      {{{-2.4, -2.85}, {-2.4, 2.7}, {0.05, 0.7}, {2.45, 2.7}, {2.45, -2.85}}});
  set('N', {at(-2.05, -2.8), at(2.05, -2.8)}, {at(-0.6, 2.25), at(2, 2.5)},
      {{{-2.05, -2.85}, {-2.05, 2.7}, {-1.0, 2.7}, {2.05, -2.8}, {2.05, 2.75}}});
  set('O', {at(0, -2.55)}, {at(0, 2.55)}, {arc({0, 0}, 2.2, 2.55, 90, 450)});
  set('P', {at(-1.99, -2.6)}, {alongX(-2.1, 0.75, 2.43)},
      {{{-2.0, -2.75}, {-2.0, 2.43}},
       chain({{{-2.0, 2.43}}, arc({0.55, 1.0}, 1.43, 1.43, 90, -90), {{-2.0, -0.43}}})});
  set('Q', {at(1.25, -2.88), at(0.38, -0.45)}, {at(0, 3.1)},
      {arc({0, 0.3}, 2.2, 2.8, 90, 450), {{0.15, -0.15}, {1.3, -2.95}}});
  set('R', {at(-2.1, -2.6), at(1.6, -2.6)}, {alongX(-2.1, 0.75, 2.43)},
      {{{-2.0, -2.75}, {-2.0, 2.43}},
       chain({{{-2.0, 2.43}}, arc({0.55, 1.0}, 1.43, 1.43, 90, -90), {{-2.0, -0.43}}}),
       {{-0.3, -0.43}, {1.65, -2.75}}});
  set('S', {at(-1.47, -2.3)}, {at(1.3, 2.66)},
      {chain({{{1.65, 2.4}, {0.9, 2.68}},
              arc({0, 1.35}, 1.75, 1.35, 90, 270),
              arc({0, -1.35}, 1.75, 1.35, 90, -90),
              {{-0.9, -2.68}, {-1.65, -2.4}}})});
  set('T', {at(0, -2.7)}, {alongX(-1.6, 0.75, 2.45)},
      {{{-2.1, 2.45}, {2.1, 2.45}}, {{0, 2.45}, {0, -2.8}}});
  set('U', {at(0, -2.7)}, {at(2.05, 2.6), at(-2.05, 2.6)},
      {chain({{{-2.05, 2.75}}, arc({0, -0.6}, 2.05, 2.05, 180, 360), {{2.05, 2.75}}})});
  set('V', {at(0, -2.7)}, {at(2.05, 2.6), at(-2.05, 2.6)},
      {{{-2.1, 2.75}, {0, -2.75}, {2.1, 2.75}}});
  set('W', {at(-1.78, -1.78), at(1.05, -1.45)}, {at(-3.2, 2.85), at(2.75, 2.85)},
      {{{-2.78, 2.85}, {-1.85, -2.45}, {-0.35, 1.1}, {1.1, -2.45}, {2.6, 2.85}}});
  set('X', {at(-2.22, -2.7), at(2.22, -2.7)}, {at(1.75, 2.6), at(-1.75, 2.6)},
      {{{-1.8, 2.75}, {2.25, -2.8}}, {{1.8, 2.75}, {-2.25, -2.8}}});
  set('Y', {at(0, -2.7)}, {at(2.05, 2.6), at(-2.05, 2.6)},
      {{{-2.1, 2.75}, {0, 0.1}, {2.1, 2.75}}, {{0, 0.1}, {0, -2.8}}});
  set('Z', {at(2.25, -2.35)}, {at(-1.8, 2.55)},
      {{{-2.0, 2.55}, {2.0, 2.55}, {-2.0, -2.45}, {2.3, -2.45}}});
  return d;
}

const Design& design(char letter) {
  static const std::array<Design, 26> designs = makeDesigns();
  // The position in ENDLESS_ALPHABET is used directly as the table slot, so that string has to
  // keep the same order as the c - 'A' index in makeDesigns().
  const std::size_t i = ENDLESS_ALPHABET.find(letter);
  if (i == std::string_view::npos) {
    throw std::invalid_argument(std::string("there is no endless shape for '") + letter +
                                "' (only A to Z)");
  }
  return designs[i];
}

}  // namespace

// Throws std::invalid_argument through design() for a letter outside the alphabet, as do the other
// functions here that take a letter.
const std::vector<PortalSpot>& endlessExitSpots(char letter) {
  return design(letter).exits;
}
const std::vector<PortalSpot>& endlessEntrySpots(char letter) {
  return design(letter).entries;
}
// The bare centre lines, before any widening or scaling.
const Paths& endlessStrokes(char letter) {
  return design(letter).strokes;
}

LetterShape buildEndlessShape(char letter, const BuildOptions& options) {
  // Looked up first, so an unknown letter throws before any geometry is built.
  const Design& d = design(letter);
  LetterShape shape;
  shape.glyph = static_cast<char32_t>(letter);
  shape.scale = ENDLESS_SHAPE_SCALE;
  // The half width is applied in the table's units. The point spacing is divided by the scale
  // because the outlines are still unscaled here; once they are scaled, the spacing comes out as
  // WALL_POINT_SPACING.
  splitOuterAndHoles(cleaned(strokePolylines(d.strokes, ENDLESS_HALF_WIDTH),
                             WALL_POINT_SPACING / ENDLESS_SHAPE_SCALE),
                     shape.outers, shape.holes);
  // Comes last because it works on the shape as a whole, with its glyph, scale, outers and holes
  // already filled in.
  finishShape(shape, options);
  return shape;
}

}  // namespace letters
