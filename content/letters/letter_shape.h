// The giant letters the rocket flies in: one outline per letter gives the walls (the polygon
// collider's outline mode), the mask and the art, so what the player sees is what the rocket hits.
#pragma once

#include <string>
#include <vector>

#include "content/letters/geometry.h"
#include "content/letters/raster.h"
#include "engine/math.h"
#include "game/levels/planets.h"

namespace letters {

// The world the letters are fitted to: camera size 5 on the portrait reference screen.
inline constexpr double SCB_X = 2.8125;  // half the visible width
inline constexpr double SCB_Y = 5.0;     // half the visible height
// The rocket's circle collider radius (world units), the size every corridor is made for: a
// rocket a little over a twentieth of the screen's width across.
inline constexpr double ROCKET_RADIUS = 0.15;
// Every corridor of a letter is at least three rocket diameters wide.
inline constexpr double MIN_CORRIDOR = 6 * ROCKET_RADIUS;
// Start points keep this much more than the rocket's radius from every wall.
inline constexpr double START_MARGIN = 0.12;
// Neighbouring wall points are at least this far apart (world units), well above what the
// physics needs to tell them apart.
inline constexpr double WALL_POINT_SPACING = 0.01;
// A level letter fills 80 % of the screen width or 60 % of its height, whichever comes first,
// and is centred this far below the middle of the screen, which leaves the top to the overlay.
inline constexpr double FIT_WIDTH_SHARE = 0.8;
inline constexpr double FIT_HEIGHT_SHARE = 0.6;
inline constexpr double FIT_Y_EXTRA = 0.04;
inline constexpr double LEVEL_LETTER_CENTRE_Y = -0.35;

using planets::FIRST_LEVEL;
using planets::LAST_LEVEL;

// The glyph of a level (4 to 86), as its map label shows it: A to Z, then the Greek list, then
// the Serbian Cyrillic list. Throws std::out_of_range for any other number.
char32_t levelGlyph(int level);
std::string toUtf8(char32_t c);

// The scale a piece of letter art of `width` x `height` world units gets from the letter art
// behaviour: the smaller of the two screen shares, with 0.04 more height unless the art is an
// 'O', 'W' or 'Q'.
struct FitScale {
  double x = 1, y = 1;
};
FitScale fitScale(double width, double height, char32_t name);

struct ArtStyle {
  Rgba fill{255, 186, 48, 255};  // the body of the letter
  Rgba rim{255, 243, 205, 255};  // the light inner border along the walls
  double rimWidth = 0.16;        // world units
  int rimSteps = 6;              // bands from the rim colour to the fill colour
};

struct BuildOptions {
  double pixelsPerUnit = 192;  // the reference screen's density; 0 builds no pictures
  ArtStyle style;
  int startPointCount = 5;
};

// The pictures of a letter: both cover `frame.area` exactly, centred on the letter.
struct LetterArt {
  PixelFrame frame;
  RgbaImage image;  // the art
  RgbaImage mask;   // white, alpha = the filled region (the sprite mask tagged "LetterVector")
};

struct LetterShape {
  char32_t glyph = 0;
  // The filled region: outers counter-clockwise, holes clockwise (y up), so the filled side of
  // every wall is on its left. In world units for level letters, in the shape's local frame for
  // the endless shapes.
  Paths outers;
  Paths holes;
  Bounds bounds;
  // The uniform scale the shape's object carries (endless shapes); 1 for level letters.
  double scale = 1;
  // World units the glyph was grown by so that its thinnest strokes take the rocket.
  double thickenedBy = 0;
  // Points inside the corridors with at least ROCKET_RADIUS + START_MARGIN of room, bottom first.
  std::vector<Point> startPoints;
  LetterArt art;

  // The polygon collider's paths in outline mode: outers first, then holes.
  Paths walls() const;
  bool contains(Point p) const;
  // Room around p in the shape's frame (negative outside); times `scale` for world units.
  double clearance(Point p) const;
};

// Paths in the engine's own vector type, for the polygon collider.
std::vector<std::vector<eng::Vec2>> toEnginePaths(const Paths& paths);

// A level letter: the glyph's outline from the letter font, fitted to the screen (see fitScale)
// and centred at (0, LEVEL_LETTER_CENTRE_Y). A glyph whose strokes are narrower than
// MIN_CORRIDOR at that size is grown evenly until they are not (`thickenedBy`). Throws
// std::runtime_error when the font or the glyph is missing or cannot be grown wide enough.
LetterShape buildLetter(char32_t glyph, const BuildOptions& options = {});
LetterShape buildLevelLetter(int level, const BuildOptions& options = {});

// Fills in startPoints and the pictures of a shape whose region is set.
void finishShape(LetterShape& shape, const BuildOptions& options);
std::vector<Point> findStartPoints(const Paths& region, double minRoom, int count);
LetterArt rasterise(const Paths& region, const Bounds& bounds, const ArtStyle& style,
                    double pixelsPerUnit);

// True when every stroke of the region takes a disc `corridor` wide: opening the region by that
// disc loses no more than small slivers at corners.
bool corridorsAtLeast(const Paths& region, double corridor);

}  // namespace letters
