/*
 * Builds the letter shapes of the levels and of endless play and checks that a rocket can fly in
 * them. Level numbers lead to glyphs, glyphs to font outlines, and those to fitted walls, start
 * points and optional pictures; endless shapes come from strokes and keep their own drawing frame
 * plus a scale. Whole ranges of levels and letters are looped over, so a changed constant or table
 * shows up under the name of the letter it breaks. The level letters need the standard font to be
 * installed on the machine.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "content/letters/endless_shapes.h"
#include "content/letters/glyph_font.h"
#include "content/letters/letter_shape.h"

namespace {

using namespace letters;

// For tests that read outlines, start points and clearances but never touch the pictures.
BuildOptions geometryOnly() {
  BuildOptions o;
  o.pixelsPerUnit = 0;
  return o;
}

// The physics chain of the outline needs its neighbouring points apart.
void expectSpacedWalls(const LetterShape& shape, const std::string& name) {
  double closest = 1e9;
  for (const Path& p : shape.walls()) {
    // A failed ASSERT leaves only this helper, which has to return void for it; the calling test
    // carries on.
    ASSERT_GE(p.size(), 3u) << name;
    for (std::size_t i = 0; i < p.size(); ++i) {
      // The modulo joins the last point to the first, since the wall is a closed loop.
      const Point d = p[i] - p[(i + 1) % p.size()];
      // Points are in the shape's own frame, while the required spacing is in world units, hence
      // the scale.
      closest = std::min(closest, std::hypot(d.x, d.y) * shape.scale);
    }
  }
  EXPECT_GE(closest, WALL_POINT_SPACING * 0.99) << name;
}

// The least room along a portal spot (a point or a segment), sampled finely enough that the
// true least room is at most half a step below the figure returned.
constexpr double SPOT_STEP = 0.01;
double leastRoom(const LetterShape& shape, const PortalSpot& spot) {
  const Point d = spot.to - spot.from;
  // At least one step, so a spot that is a single point does not divide by zero below. A segment
  // 0.035 long gets ceil(3.5) = 4 steps.
  const int n = std::max(1, static_cast<int>(std::ceil(std::hypot(d.x, d.y) / SPOT_STEP)));
  double least = shape.clearance(spot.from);
  for (int i = 1; i <= n; ++i)
    least = std::min(least, shape.clearance(spot.from + d * (1.0 * i / n)));
  // Clearance cannot change faster than the distance moved, and no place on the segment is more
  // than half a step from a sample. Taking that half step off gives a figure the true least room
  // cannot fall below.
  return least - SPOT_STEP / 2;
}

TEST(LevelGlyphs, FollowTheMapLabels) {
  // The entries pin the ends of the alphabets and places where the order could slip. Latin takes
  // 26 levels, 4 to 29, Greek starts at 30, and Cyrillic runs from 57 to 86.
  const std::pair<int, char32_t> cases[] = {
      {4, U'A'},  {29, U'Z'}, {30, U'α'}, {42, U'ν'}, {43, U'Ξ'}, {48, U'Σ'}, {50, U'ς'},
      {56, U'ω'}, {57, U'а'}, {62, U'ђ'}, {67, U'ј'}, {80, U'у'}, {85, U'џ'}, {86, U'ш'},
  };
  for (const auto& [level, glyph] : cases) EXPECT_EQ(levelGlyph(level), glyph) << level;
  // The numbers just outside both ends must be refused rather than mapped to a neighbouring
  // character.
  EXPECT_THROW(levelGlyph(3), std::out_of_range);
  EXPECT_THROW(levelGlyph(87), std::out_of_range);
  EXPECT_EQ(toUtf8(U'ђ'), "ђ");
  EXPECT_EQ(toUtf8(U'A'), "A");
}

TEST(LetterFit, SmallerShareWinsAndRoundLettersKeepTheirShape) {
  // 80 % of the width is 4.5 units, 60 % of the height 6.
  struct Case {
    double w, h;
    char32_t name;
    double x, y;
  };
  const Case cases[] = {
      {9, 1, U'A', 0.5, 0.54},   // wide: the width share decides
      {1, 12, U'A', 0.5, 0.54},  // tall: the height share decides
      {4.5, 6, U'E', 1, 1.04},   // art made at its fitted size keeps it, plus the extra height
      {9, 1, U'O', 0.5, 0.5},   {9, 1, U'W', 0.5, 0.5}, {1, 12, U'Q', 0.5, 0.5},
  };
  for (const Case& c : cases) {
    // For 9 x 1 the shares allow 4.5 / 9 = 0.5 and 6 / 1 = 6, and the smaller wins for both axes.
    // The extra height is then added, not multiplied: 0.5 becomes 0.54 and 1 becomes 1.04.
    const FitScale s = fitScale(c.w, c.h, c.name);
    EXPECT_NEAR(s.x, c.x, 1e-12) << c.w << "x" << c.h;
    EXPECT_NEAR(s.y, c.y, 1e-12) << c.w << "x" << c.h;
  }
  EXPECT_THROW(fitScale(0, 1, U'A'), std::invalid_argument);
}

TEST(LevelLetters, EveryLevelBuildsFitsAndTakesTheRocket) {
  for (int level = FIRST_LEVEL; level <= LAST_LEVEL; ++level) {
    // A fresh build per level; the name with number and glyph goes into each message, as the loop
    // covers them all.
    const LetterShape shape = buildLevelLetter(level, geometryOnly());
    const std::string name = std::to_string(level) + " " + toUtf8(shape.glyph);
    ASSERT_FALSE(shape.outers.empty()) << name;
    for (const Path& p : shape.outers) EXPECT_GT(signedArea(p), 0) << name;
    for (const Path& p : shape.holes) EXPECT_LT(signedArea(p), 0) << name;
    expectSpacedWalls(shape, name);

    // On screen, below the overlay, and filling its share of the screen.
    const Bounds& b = shape.bounds;
    // The screen is centred on the origin, so SCB_X and SCB_Y are half its width and height.
    EXPECT_GE(b.minX, -SCB_X) << name;
    EXPECT_LE(b.maxX, SCB_X) << name;
    EXPECT_GE(b.minY, -SCB_Y) << name;
    EXPECT_LE(b.maxY, SCB_Y - 2) << name;
    // Unstretched, it meets one share exactly; O, W and Q are not stretched.
    const bool square = shape.glyph == U'O' || shape.glyph == U'W' || shape.glyph == U'Q';
    // The extra height is divided out first, because the share of the screen is fitted before the
    // stretch.
    const double naturalHeight = b.height() / (square ? 1 : 1 + FIT_Y_EXTRA);
    // The side that decided the scale reaches exactly 1 and the other stays at or below it, so the
    // larger must be 1. A letter that is too small fails just as one that is too big.
    const double share = std::max(b.width() / (2 * SCB_X * FIT_WIDTH_SHARE),
                                  naturalHeight / (2 * SCB_Y * FIT_HEIGHT_SHARE));
    EXPECT_NEAR(share, 1, 1e-4) << name;

    EXPECT_TRUE(corridorsAtLeast(shape.walls(), MIN_CORRIDOR)) << name;
    EXPECT_GE(shape.startPoints.size(), 3u) << name;
    for (const Point& p : shape.startPoints) {
      EXPECT_GE(shape.clearance(p), ROCKET_RADIUS + START_MARGIN) << name;
    }
  }
}

TEST(LevelLetters, CountersBecomeHoles) {
  const std::pair<char32_t, std::size_t> cases[] = {
      {U'A', 1}, {U'B', 2}, {U'O', 1}, {U'θ', 2}, {U'в', 2}, {U'ф', 2}, {U'L', 0}, {U'Ξ', 0},
  };
  for (const auto& [glyph, holes] : cases) {
    const LetterShape shape = buildLetter(glyph, geometryOnly());
    EXPECT_EQ(shape.holes.size(), holes) << toUtf8(glyph);
    for (const Path& hole : shape.holes) {
      EXPECT_TRUE(std::any_of(shape.outers.begin(), shape.outers.end(), [&](const Path& outer) {
        // Only the outer loop is passed, without its holes, because hole[0] would lie right on the
        // edge of the full region.
        return insideRegion({outer}, hole[0]);
      })) << toUtf8(glyph);
    }
  }
  // Three bars of Ξ are three separate walls.
  EXPECT_EQ(buildLetter(U'Ξ', geometryOnly()).outers.size(), 3u);
}

TEST(LevelLetters, ArtAndMaskAreTheWalls) {
  BuildOptions options;
  options.pixelsPerUnit = 24;
  for (char32_t glyph : {U'A', U'ж', U'θ'}) {
    const LetterShape shape = buildLetter(glyph, options);
    const LetterArt& art = shape.art;
    ASSERT_FALSE(art.image.empty());
    ASSERT_EQ(art.image.width, art.mask.width);
    ASSERT_EQ(art.image.height, art.mask.height);
    // Picture and walls share a centre, so drawing the picture there lines it up with the outline.
    EXPECT_NEAR(art.frame.area.centre().x, shape.bounds.centre().x, 1e-9);
    EXPECT_NEAR(art.frame.area.centre().y, shape.bounds.centre().y, 1e-9);
    const double px = 1 / options.pixelsPerUnit;
    int inside = 0, outside = 0;
    for (int y = 0; y < art.image.height; ++y) {
      for (int x = 0; x < art.image.width; ++x) {
        // The world position of the pixel's centre. Rows run down while y runs up, so y is counted
        // from maxY: at 24 pixels per unit row 0 lies 1/48 below the top.
        const Point p{art.frame.area.minX + (x + 0.5) * px, art.frame.area.maxY - (y + 0.5) * px};
        const double room = shape.clearance(p);
        // A pixel's corner is about 0.71 px from its centre, so one whose centre is a full px from
        // the wall lies wholly on one side and must be fully opaque or fully clear.
        if (std::abs(room) < px) continue;  // an edge pixel, partly covered
        const std::uint8_t alpha = room > 0 ? 255 : 0;
        EXPECT_EQ(art.image.at(x, y).a, alpha) << toUtf8(glyph) << " " << x << "," << y;
        EXPECT_EQ(art.mask.at(x, y).a, alpha) << toUtf8(glyph) << " " << x << "," << y;
        (room > 0 ? inside : outside)++;
        // The light rim runs along the walls; the body colour fills the middle.
        if (room > options.style.rimWidth + px) {
          EXPECT_EQ(art.image.at(x, y), options.style.fill);
        }
        // Only the third of the rim nearest the wall is held to being clearly bluer than the body.
        if (room > px && room < options.style.rimWidth / 3) {
          EXPECT_GT(art.image.at(x, y).b, options.style.fill.b + 40);
        }
      }
    }
    // Without these counts the loop could pass by skipping every pixel.
    EXPECT_GT(inside, 100) << toUtf8(glyph);
    EXPECT_GT(outside, 100) << toUtf8(glyph);
  }
}

TEST(EndlessShapes, EveryPortalPointHasRoomForTheRocket) {
  const double room = ROCKET_RADIUS / ENDLESS_SHAPE_SCALE;  // the rocket's radius in the frame
  for (char c : ENDLESS_ALPHABET) {
    const LetterShape shape = buildEndlessShape(c, geometryOnly());
    // The scale is stored beside the shape and not applied to its points, so the clearances below
    // are in frame units and the world checks transform the walls first.
    EXPECT_EQ(shape.scale, ENDLESS_SHAPE_SCALE);
    expectSpacedWalls(shape, std::string(1, c));
    ASSERT_FALSE(endlessEntrySpots(c).empty()) << c;
    ASSERT_FALSE(endlessExitSpots(c).empty()) << c;
    for (const auto* table : {&endlessEntrySpots(c), &endlessExitSpots(c)}) {
      for (const PortalSpot& s : *table) {
        // The half step is already taken off, so a pass holds for the whole segment and not just
        // for the samples.
        EXPECT_GE(leastRoom(shape, s), room) << c << " (" << s.from.x << ", " << s.from.y << ")-("
                                             << s.to.x << ", " << s.to.y << ")";
      }
    }
    // In the world, on screen across (W is the widest), and corridors as wide as a level's.
    const Paths world = transformed(shape.walls(), shape.scale, shape.scale, {0, 0});
    const Bounds b = boundsOf(world);
    EXPECT_GE(b.minX, -SCB_X) << c;
    EXPECT_LE(b.maxX, SCB_X) << c;
    EXPECT_LT(b.height(), 2 * SCB_Y * 0.7) << c;
    EXPECT_TRUE(corridorsAtLeast(world, MIN_CORRIDOR)) << c;
    for (const Point& p : shape.startPoints) EXPECT_GE(shape.clearance(p), room) << c;
  }
  // Lower case and punctuation are refused, not folded to a known letter.
  EXPECT_THROW(buildEndlessShape('a'), std::invalid_argument);
  EXPECT_THROW(endlessEntrySpots('?'), std::invalid_argument);
}

TEST(EndlessShapes, CountersAndArtComeFromTheStrokes) {
  const std::pair<char, std::size_t> cases[] = {{'A', 1}, {'B', 2}, {'D', 1}, {'O', 1},
                                                {'P', 1}, {'Q', 1}, {'R', 1}, {'C', 0}};
  for (const auto& [c, holes] : cases) {
    EXPECT_EQ(buildEndlessShape(c, geometryOnly()).holes.size(), holes) << c;
  }
  BuildOptions options;
  options.pixelsPerUnit = 16;
  const LetterShape o = buildEndlessShape('O', options);
  // The pictures are made at world density for a shape drawn at its own scale.
  EXPECT_NEAR(o.art.frame.pixelsPerUnit, 16 * ENDLESS_SHAPE_SCALE, 1e-12);
  // The frame's origin lies in the open middle of the O and must be clear in the mask; the point
  // 2.55 above it lies in the top stroke and must be solid.
  const Point centre = o.art.frame.toPixel({0, 0});
  EXPECT_EQ(o.art.mask.at(static_cast<int>(centre.x), static_cast<int>(centre.y)).a, 0);
  const Point top = o.art.frame.toPixel({0, 2.55});
  EXPECT_EQ(o.art.mask.at(static_cast<int>(top.x), static_cast<int>(top.y)).a, 255);
}

TEST(LetterFont, MissingFontGlyphOrFileGivesAClearError) {
  try {
    GlyphFont::findFontFile("NoSuchFont-Bold.ttf", "fonts-nosuch");
    FAIL() << "a missing font was found";
  } catch (const std::runtime_error& e) {
    const std::string what = e.what();
    // The message has to name the file, the folder and a place that was searched, so that a
    // missing font can be put right from the text alone.
    EXPECT_NE(what.find("NoSuchFont-Bold.ttf"), std::string::npos) << what;
    EXPECT_NE(what.find("fonts-nosuch"), std::string::npos) << what;
    EXPECT_NE(what.find("/usr/share/fonts"), std::string::npos) << what;
  }
  EXPECT_NE(GlyphFont::findFontFile().find(LETTER_FONT_FILE), std::string::npos);

  const auto bogus = std::filesystem::path(NIMBRA_BINARY_DIR) / "not_a_font.ttf";
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // font loader opens the file.
  std::ofstream(bogus) << "this is not a font";
  EXPECT_THROW(GlyphFont{bogus.string()}, std::runtime_error);

  const GlyphFont& font = GlyphFont::standard();
  EXPECT_FALSE(font.hasGlyph(U'\uE000'));  // private use: in no ordinary font
  EXPECT_THROW(font.outline(U'\uE000'), std::runtime_error);
  EXPECT_THROW(buildLetter(U'\uE000'), std::runtime_error);
  // A glyph the font lacks makes the build throw, so each level's character has to be present.
  for (int level = FIRST_LEVEL; level <= LAST_LEVEL; ++level) {
    EXPECT_TRUE(font.hasGlyph(levelGlyph(level))) << level;
  }
}

}  // namespace
