// The letter pictures and liquid pools a game makes are its own: kept by its world for its
// restarts, never pushed out by another game in the same process, and gone with the game.
#include <gtest/gtest.h>

#include <memory>

#include "content/kit/level_letters.h"
#include "content/kit/level_liquid.h"
#include "engine/render/texture.h"
#include "engine/world.h"

namespace {

using content::kit::LETTER_PICTURES_KEPT;
using content::kit::levelLetter;
using content::kit::levelLiquid;

constexpr int LIQUID_LEVEL = 24;

TEST(LetterPictures, EachGameKeepsItsOwnAndDropsThemWithItsWorld) {
  const std::size_t madeBefore = eng::Texture::madeCount();
  auto first = std::make_unique<eng::World>();
  std::shared_ptr<const content::kit::LevelLetter> letter = levelLetter(4);
  std::shared_ptr<const liquid::LiquidSim> pool = levelLiquid(LIQUID_LEVEL);
  EXPECT_EQ(levelLetter(4), letter) << "a restart paints nothing again";
  EXPECT_EQ(levelLiquid(LIQUID_LEVEL), pool);
  EXPECT_EQ(eng::Texture::madeCount(), madeBefore + 2) << "the letter's art and mask";
  {
    // A second game meanwhile goes through more letters than a game keeps.
    eng::World second;
    for (int level = 5; level <= 5 + LETTER_PICTURES_KEPT; ++level) levelLetter(level);
    const auto own = levelLetter(4);
    EXPECT_NE(own, letter) << "the second game paints its own";
    EXPECT_NE(own->art->texture(), letter->art->texture());
    EXPECT_NE(levelLiquid(LIQUID_LEVEL), pool);
  }
  EXPECT_EQ(eng::Texture::madeCount(), madeBefore + 2) << "the second game's pictures went with it";
  first->step(1.0 / 60);  // the first game's frame makes its world current again
  EXPECT_EQ(levelLetter(4), letter) << "another game did not push this one's letter out";
  EXPECT_EQ(levelLiquid(LIQUID_LEVEL), pool);
  letter.reset();
  first.reset();
  EXPECT_EQ(eng::Texture::madeCount(), madeBefore) << "nothing stays after the game";
}

}  // namespace
