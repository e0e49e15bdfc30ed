// Contact sheets of the giant letters: the 83 level letters on their screens with the walls drawn
// over the art and the start points marked, and the 26 endless shapes with their portal points.
// Usage: letter_sheet [OUT_DIR] [PIXELS_PER_UNIT] [FIRST_LEVEL LAST_LEVEL]
// (default: ., 28 and all levels; a level range draws only those letters, for a closer look).

#include <chrono>
#include <cmath>
#include <cstdio>
#include <exception>
#include <string>

#include "content/letters/endless_shapes.h"
#include "content/letters/glyph_font.h"
#include "content/letters/letter_shape.h"
#include "content/letters/raster.h"

namespace {

using namespace letters;

constexpr Rgba BACKGROUND{24, 26, 48, 255};
constexpr Rgba SCREEN{42, 46, 86, 255};
constexpr Rgba WALL{230, 40, 90, 255};
constexpr Rgba START{60, 220, 120, 200};
constexpr Rgba ENTRY{70, 170, 255, 220};
constexpr Rgba EXIT{255, 90, 220, 220};
constexpr Rgba LABEL{235, 235, 245, 255};
// Pixels to one unit of the font, and the base of the label strip too: sheet gives each label 18 +
// 8 = 26 rows.
constexpr int LABEL_PX = 18;

// 48 corners stand 7.5 degrees apart, so the flat sides fall short of the true circle by at most
// about 0.2% of r. The first corner is not repeated: the path is meant for filling, which closes
// it.
Path circle(Point c, double r) {
  Path p;
  for (int i = 0; i < 48; ++i) {
    const double a = i * 2 * 3.14159265358979323846 / 48;
    p.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
  }
  return p;
}

// The closed paths as thin lines `halfWidth` units wide on each side.
Paths outlineOf(const Paths& paths, double halfWidth) {
  Paths lines;
  for (Path p : paths) {
    // A stroked polyline is open, so without the repeated first point the side from the last
    // corner back to the first would have no line. Each path needs at least one point for front()
    // to be valid.
    p.push_back(p.front());
    lines.push_back(std::move(p));
  }
  return strokePolylines(lines, halfWidth);
}

// Writes UTF-8 text with the letter font, its baseline at pixel row `baseline`.
void drawText(RgbaImage& image, const std::string& text, int left, int baseline, Rgba colour) {
  const double px = LABEL_PX;
  // The frame covers the whole image in font units, with y upwards, and puts the font's origin at
  // pixel (left, baseline). With a baseline of 24 in an image 100 rows high, y runs from -76/18 to
  // 24/18.
  const PixelFrame frame{
      {-left / px, (baseline - image.height) / px, (image.width - left) / px, baseline / px}, px};
  double pen = 0;
  for (std::size_t i = 0; i < text.size();) {
    // Only what the labels use: ASCII and two-byte sequences (Greek, Cyrillic).
    char32_t c = static_cast<unsigned char>(text[i]);
    if (c >= 0xC0 && i + 1 < text.size()) {
      // The lead byte gives its low five bits and the next byte its low six: CE 91 becomes (0x0E
      // << 6) | 0x11 = 0x391, the Greek capital alpha. A lead byte that ends the text takes the
      // other branch, so nothing is read past the end.
      c = ((c & 0x1F) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3F);
      i += 2;
    } else {
      ++i;
    }
    if (c == U' ') {
      pen += 0.35;
      continue;
    }
    const GlyphOutline g = GlyphFont::standard().outline(c);
    fillRegion(image, frame, transformed(unite(g.contours, g.rule), 1, 1, {pen, 0}), colour);
    pen += g.advance;
  }
}

// One cell: the world rectangle `area` drawn at `ppu` with the shape in it.
RgbaImage drawCell(const LetterShape& shape, const Bounds& area, double ppu,
                   const std::vector<PortalSpot>& entries, const std::vector<PortalSpot>& exits) {
  // Everything here is in the shape's own units, `area` included. World sizes such as the screen's
  // half-widths and the rocket's radius are therefore divided by shape.scale: at a scale of 2, a
  // world length of 1 is drawn as 0.5.
  const PixelFrame frame{area, ppu};
  RgbaImage cell(frame.width(), frame.height(), BACKGROUND);
  const Bounds screen{-SCB_X / shape.scale, -SCB_Y / shape.scale, SCB_X / shape.scale,
                      SCB_Y / shape.scale};
  // The layers go on from back to front: screen, art, walls, then marks. Another order would hide
  // the walls or the marks under the art.
  fillRegion(cell, frame,
             {{{screen.minX, screen.minY},
               {screen.maxX, screen.minY},
               {screen.maxX, screen.maxY},
               {screen.minX, screen.maxY}}},
             SCREEN);
  // Pixel rows run down while y runs up, so the image's top left is minX with maxY. blitOver gets
  // a position but no size, so the art has to come in at the cell's density.
  const Point corner = frame.toPixel({shape.art.frame.area.minX, shape.art.frame.area.maxY});
  blitOver(cell, shape.art.image, static_cast<int>(std::lround(corner.x)),
           static_cast<int>(std::lround(corner.y)));
  fillRegion(cell, frame, outlineOf(shape.walls(), 0.7 / ppu), WALL);
  const double r = ROCKET_RADIUS / shape.scale;
  for (const Point& p : shape.startPoints) fillRegion(cell, frame, {circle(p, r)}, START);
  auto mark = [&](const std::vector<PortalSpot>& spots, Rgba colour) {
    for (const PortalSpot& s : spots) {
      // A spot whose ends are equal has no length to stroke, so the discs alone show it. Otherwise
      // the band is as wide as the rocket, from one end to the other.
      if (!(s.from == s.to)) fillRegion(cell, frame, strokePolylines({{s.from, s.to}}, r), colour);
      fillRegion(cell, frame, {circle(s.from, r)}, colour);
      fillRegion(cell, frame, {circle(s.to, r)}, colour);
    }
  };
  mark(entries, ENTRY);
  mark(exits, EXIT);
  return cell;
}

// The first cell sets the size for the whole grid, so `cells` must not be empty and its images
// should match. `labels` runs parallel to it and needs at least as many entries.
RgbaImage sheet(const std::vector<RgbaImage>& cells, const std::vector<std::string>& labels,
                int columns) {
  const int gap = 6, labelHeight = LABEL_PX + 8;
  const int cw = cells.front().width, ch = cells.front().height;
  // Rounds up, so a part-filled last row still gets its space: 83 cells in 12 columns make 94 / 12
  // = 7 rows.
  const int rows = (static_cast<int>(cells.size()) + columns - 1) / columns;
  RgbaImage out(gap + columns * (cw + gap), gap + rows * (ch + labelHeight + gap),
                {12, 12, 24, 255});
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const int x = gap + static_cast<int>(i % columns) * (cw + gap);
    const int y = gap + static_cast<int>(i / columns) * (ch + labelHeight + gap);
    blitOver(out, cells[i], x, y + labelHeight);
    // The baseline is 18 rows into the 26-row strip, which leaves 8 rows for descenders before the
    // cell begins.
    drawText(out, labels[i], x + 2, y + LABEL_PX, LABEL);
  }
  return out;
}

double secondsSince(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const std::string outDir = argc > 1 ? argv[1] : ".";
    const double ppu = argc > 2 ? std::stod(argv[2]) : 28;
    // Written as a negation so that NaN, which std::stod accepts as text, is refused as well; `ppu
    // <= 0` would let it through.
    if (!(ppu > 0)) throw std::invalid_argument("PIXELS_PER_UNIT must be positive");
    // A range counts only when both ends are given. With a first level alone, it is ignored and
    // the full run follows.
    const int first = argc > 4 ? std::stoi(argv[3]) : FIRST_LEVEL;
    const int last = argc > 4 ? std::stoi(argv[4]) : LAST_LEVEL;
    if (first < FIRST_LEVEL || last > LAST_LEVEL || first > last) {
      throw std::invalid_argument("the level range must lie within 4 to 86");
    }
    if (argc > 4) {
      BuildOptions options;
      options.pixelsPerUnit = ppu;
      std::vector<RgbaImage> cells;
      std::vector<std::string> labels;
      for (int level = first; level <= last; ++level) {
        const LetterShape shape = buildLevelLetter(level, options);
        cells.push_back(drawCell(shape, {-SCB_X, -SCB_Y, SCB_X, SCB_Y}, ppu, {}, {}));
        labels.push_back(std::to_string(level) + " " + toUtf8(shape.glyph));
      }
      writePng(
          outDir + "/letters_levels_" + std::to_string(first) + "_" + std::to_string(last) + ".png",
          sheet(cells, labels, 6));
      // A range run ends here, without the timings or the endless sheet. Its file name carries the
      // range, so it leaves the full sheet alone.
      return 0;
    }

    // Build figures at the game's density first.
    BuildOptions geometryOnly;
    geometryOnly.pixelsPerUnit = 0;
    auto t0 = std::chrono::steady_clock::now();
    // The shapes built in these three timed loops are thrown away; the sheets build theirs again
    // below at the density asked for.
    for (int level = FIRST_LEVEL; level <= LAST_LEVEL; ++level) {
      buildLevelLetter(level, geometryOnly);
    }
    const double levelGeometry = secondsSince(t0);
    t0 = std::chrono::steady_clock::now();
    for (int level = FIRST_LEVEL; level <= LAST_LEVEL; ++level) buildLevelLetter(level);
    const double levelWithArt = secondsSince(t0);
    t0 = std::chrono::steady_clock::now();
    for (char c : ENDLESS_ALPHABET) buildEndlessShape(c);
    const double endlessWithArt = secondsSince(t0);
    std::printf("83 level letters: %.2f s geometry only, %.2f s with art at 192 px/unit\n",
                levelGeometry, levelWithArt);
    std::printf("26 endless shapes: %.2f s with art at 192 px/unit\n", endlessWithArt);

    BuildOptions options;
    options.pixelsPerUnit = ppu;
    std::vector<RgbaImage> cells;
    std::vector<std::string> labels;
    const Bounds screen{-SCB_X, -SCB_Y, SCB_X, SCB_Y};
    for (int level = FIRST_LEVEL; level <= LAST_LEVEL; ++level) {
      const LetterShape shape = buildLevelLetter(level, options);
      cells.push_back(drawCell(shape, screen, ppu, {}, {}));
      labels.push_back(std::to_string(level) + " " + toUtf8(shape.glyph));
      std::printf("level %2d %s: %zu walls (%zu holes), %.2f x %.2f, grown %.3f, %zu starts\n",
                  level, toUtf8(shape.glyph).c_str(), shape.outers.size() + shape.holes.size(),
                  shape.holes.size(), shape.bounds.width(), shape.bounds.height(),
                  shape.thickenedBy, shape.startPoints.size());
    }
    writePng(outDir + "/letters_levels.png", sheet(cells, labels, 12));

    cells.clear();
    labels.clear();
    // A shape unit spans ENDLESS_SHAPE_SCALE world units, so the density grows by the factor the
    // area's width shrinks by. The cells come out as wide as the level cells, 2 * SCB_X * ppu
    // pixels before rounding.
    const double localPpu = ppu * ENDLESS_SHAPE_SCALE;
    const Bounds local{-SCB_X / ENDLESS_SHAPE_SCALE, -4.2, SCB_X / ENDLESS_SHAPE_SCALE, 4.2};
    for (char c : ENDLESS_ALPHABET) {
      const LetterShape shape = buildEndlessShape(c, options);
      cells.push_back(drawCell(shape, local, localPpu, endlessEntrySpots(c), endlessExitSpots(c)));
      labels.emplace_back(1, c);
    }
    writePng(outDir + "/letters_endless.png", sheet(cells, labels, 9));
    std::printf("wrote %s/letters_levels.png and %s/letters_endless.png\n", outDir.c_str(),
                outDir.c_str());
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "letter_sheet: %s\n", e.what());
    return 1;
  }
}
