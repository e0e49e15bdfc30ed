// Draw calls joined across the pieces between them only where those pieces leave their pixels
// alone, and pieces that cannot change a pixel left out.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/render/geometry_batcher.h"

namespace {

using eng::detail::GeometryBatcher;

// Turns a small number into a distinct non-null pointer (2 gives 0x2000), which calls() turns back
// into the number by comparing. It points at nothing, so it must not be dereferenced or handed to
// SDL.
SDL_Texture* texture(int n) {
  // Keys only: the batcher never looks inside a texture.
  return reinterpret_cast<SDL_Texture*>(static_cast<std::uintptr_t>(0x1000 * n));
}

// A piece: a square of `size` pixels at (x, y) with texture `tex` (0 for plain colour).
struct Piece {
  int tex;
  float x, y;
  float size = 10;
  std::uint8_t alpha = 255;
  bool clipped = false;
  SDL_Rect clip{};
};

// Builds the square's corners in order from the top left, as two triangles sharing the diagonal
// 0-2. A visible piece therefore counts as 2 in the strings of calls(), and two joined pieces as
// 4.
void add(GeometryBatcher& b, const Piece& p) {
  const SDL_Color c{255, 255, 255, p.alpha};
  const SDL_Vertex v[4] = {{{p.x, p.y}, c, {0, 0}},
                           {{p.x + p.size, p.y}, c, {1, 0}},
                           {{p.x + p.size, p.y + p.size}, c, {1, 1}},
                           {{p.x, p.y + p.size}, c, {0, 1}}};
  static constexpr int QUAD[6] = {0, 1, 2, 0, 2, 3};
  b.add({p.tex ? texture(p.tex) : nullptr, p.clipped, p.clip}, v, QUAD);
}

// The calls as "texture:triangles" in order, e.g. "1:4 2:2".
std::string calls(const GeometryBatcher& b) {
  std::string s;
  for (const auto& batch : b.batches()) {
    // Stays 0 for a null texture. Only 1 to 9 are looked up, so a case using texture 10 would read
    // as plain colour.
    int tex = 0;
    for (int n = 1; n < 10; ++n)
      if (batch.key.texture == texture(n)) tex = n;
    s += (s.empty() ? "" : " ") + std::to_string(tex) + ":" +
         std::to_string(batch.indices.size() / 3);
  }
  return s;
}

TEST(GeometryBatcher, JoinsAPieceToAnEarlierCallOnlyAcrossPiecesThatLeaveItsPixelsAlone) {
  struct Case {
    const char* what;
    std::vector<Piece> pieces;
    bool reorder;
    std::string want;
  };
  // In the "within a pixel" case the squares cover 0..10, 11..21 and 22..32: the gaps are one
  // pixel wide, and the third still may not pass the second. In the "several calls" case the
  // square at 52 overlaps texture 3 at 50..60, so it cannot go back to the call at 100, while the
  // one at 200 is clear of everything and reaches the first call.
  const std::vector<Case> cases = {
      {"apart: one call per texture",
       {{1, 0, 0}, {2, 50, 0}, {1, 100, 0}, {2, 150, 0}},
       true,
       "1:4 2:4"},
      {"the piece between overlaps the later one: it stays after it",
       {{1, 0, 0}, {2, 100, 0}, {1, 105, 0}},
       true,
       "1:2 2:2 1:2"},
      {"within a pixel of each other counts as touching",
       {{1, 0, 0}, {2, 11, 0}, {1, 22, 0}},
       true,
       "1:2 2:2 1:2"},
      {"joins across several calls that leave it alone",
       {{1, 0, 0}, {2, 100, 0}, {3, 50, 0}, {2, 52, 0}, {1, 200, 0}},
       true,
       "1:4 2:2 3:2 2:2"},
      {"plain colour joins like a texture", {{0, 0, 0}, {1, 50, 0}, {0, 100, 0}}, true, "0:4 1:2"},
      {"fully transparent pieces are left out",
       {{1, 0, 0}, {2, 0, 0, 10, 0}, {1, 0, 0}},
       true,
       "1:4"},
      {"without reordering only neighbours join",
       {{1, 0, 0}, {1, 0, 0}, {2, 50, 0}, {1, 100, 0}},
       false,
       "1:4 2:2 1:2"},
  };
  for (const Case& c : cases) {
    GeometryBatcher b;
    b.reorder = c.reorder;
    for (const Piece& p : c.pieces) add(b, p);
    EXPECT_EQ(calls(b), c.want) << c.what;
  }
}

// All the pieces share one texture, so only the clip rectangle can keep calls apart. The third
// piece passes the right-hand call to join the first, hence 4 triangles and then 2.
TEST(GeometryBatcher, ClipRectanglesAreOfTheKeyAndAPieceClippedAwayIsLeftOut) {
  GeometryBatcher b;
  const SDL_Rect left{0, 0, 40, 40}, right{100, 0, 40, 40};
  add(b, {1, 0, 0, 10, 255, true, left});
  add(b, {1, 100, 0, 10, 255, true, right});
  add(b, {1, 20, 0, 10, 255, true, left});
  add(b, {1, 300, 300, 10, 255, true, left});  // wholly outside its clip rectangle
  // Must stop the test on a mismatch, because the next lines index both calls.
  ASSERT_EQ(calls(b), "1:4 1:2");
  EXPECT_EQ(b.batches()[0].key.clip.x, 0);
  EXPECT_EQ(b.batches()[1].key.clip.x, 100);
}

TEST(GeometryBatcher, LooksBackOnlySoFarAndKeepsTheIndicesOfEachPieceOnItsOwnVertices) {
  GeometryBatcher b;
  add(b, {1, 0, 0});
  for (int i = 0; i < static_cast<int>(GeometryBatcher::LOOK_BACK); ++i)
    add(b, {2 + i % 2, 100, 0});  // each on the one before: a call each
  // Touches none of the pieces at x = 100, so only the distance back to the first call keeps it
  // from joining. With the first piece and the loop's, that makes LOOK_BACK + 2 calls.
  add(b, {1, 0, 100});
  const auto batches = b.batches();
  ASSERT_EQ(batches.size(), GeometryBatcher::LOOK_BACK + 2);
  EXPECT_EQ(batches.back().key.texture, texture(1)) << "too far back: a call of its own";

  GeometryBatcher joined;
  add(joined, {1, 0, 0});
  add(joined, {2, 50, 0});
  add(joined, {1, 100, 0});
  const auto& first = joined.batches()[0];
  ASSERT_EQ(first.vertices.size(), 8u);
  // The second piece's indices are 0, 1, 2, 0, 2, 3 shifted by the 4 vertices already in the call.
  // Unshifted, they would draw the first square twice.
  EXPECT_EQ(first.indices, (std::vector<int>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));
  EXPECT_FLOAT_EQ(first.vertices[4].position.x, 100);
  joined.clear();
  EXPECT_TRUE(joined.batches().empty());
}

}  // namespace
