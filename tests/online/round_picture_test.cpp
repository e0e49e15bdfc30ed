// Player pictures are cut round for their round frames: the middle square of any picture, kept
// small, clear outside its circle with a dark outline on the edge.
#include "game/online/round_picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>

#include "engine/render/image.h"
#include "engine/render/texture.h"

namespace {

// A picture whose left and right thirds are blue and whose middle is orange: only the middle
// square of a wide picture is kept.
std::shared_ptr<eng::Texture> banded(int w, int h) {
  eng::Image img(w, h, eng::Color{0.1f, 0.2f, 0.9f, 1});
  for (int y = 0; y < h; ++y)
    for (int x = std::max(0, (w - h) / 2); x < std::min(w, (w + h) / 2); ++x)
      img.setPixel(x, y, eng::Color{1, 0.5f, 0, 1});
  return eng::Texture::fromImage(std::move(img), "picture");
}

TEST(RoundPicture, TheMiddleSquareIsCutToACircle) {
  struct Case {
    int w, h, side;
  };
  for (const Case c : {Case{90, 60, 60}, Case{60, 90, 60}, Case{64, 64, 64},
                       Case{1600, 1200, online::MAX_ROUND_PICTURE}}) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    const auto round = online::roundPicture(banded(c.w, c.h));
    ASSERT_TRUE(round);
    ASSERT_EQ(round->width(), c.side);
    ASSERT_EQ(round->height(), c.side);
    const eng::Image& img = round->image();
    const int n = c.side;
    // Corners clear, the middle and a point just inside the outline opaque.
    for (auto [x, y] : {std::pair{0, 0}, {n - 1, 0}, {0, n - 1}, {n - 1, n - 1}, {n / 10, n / 10}})
      EXPECT_EQ(img.pixel(x, y).a, 0) << x << "," << y;
    EXPECT_NEAR(img.pixel(n / 2, n / 2).a, 1, 1e-3);
    EXPECT_NEAR(img.pixel(n / 2, n / 8).a, 1, 1e-3);
    // The outline on the edge is the default picture's ink, dark.
    const eng::Color rim = img.pixel(n / 2, 0);
    EXPECT_GT(rim.a, 0.4f);
    EXPECT_LT(rim.r + rim.g, 0.4f);
    if (c.w > c.h) {
      // Only orange was kept: the blue bands were outside the middle square.
      const eng::Color mid = img.pixel(n / 2, n / 2), side = img.pixel(n / 8, n / 2);
      EXPECT_GT(mid.r, 0.9f);
      EXPECT_GT(side.r, 0.9f);
      EXPECT_LT(side.b, 0.1f);
    }
  }
}

TEST(RoundPicture, NothingToCut) {
  EXPECT_EQ(online::roundPicture(nullptr), nullptr);
}

}  // namespace
