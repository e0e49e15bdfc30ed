// Level scenes drawn offscreen over the menu's backdrop: the letter shows where its walls are,
// the rocket where it starts, and the dark look darkens everything but the rocket's light.
// With NIMBRA_SCREENSHOT_DIR set, the pictures are written there at half size.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "content/kit/art_catalogue.h"
#include "content/kit/level_letters.h"
#include "content/letters/raster.h"
#include "content/levels.h"
#include "content/scenes.h"
#include "engine/render/renderer.h"
#include "engine/render/sprite_renderer.h"
#include "engine/world.h"

namespace {

using eng::Color;
using eng::Image;
using eng::Vec2;

// Each Shot adds this scene to the registered ones, so the index has to stay clear of theirs; the
// levels end at 86.
constexpr int BACKDROP = 201;

float brightness(Color c) {
  return (c.r + c.g + c.b) / 3;
}

// The three channel differences are summed, not averaged, so the result runs from 0 to 3 and the
// thresholds below are on that scale.
float difference(Color a, Color b) {
  return std::fabs(a.r - b.r) + std::fabs(a.g - b.g) + std::fabs(a.b - b.b);
}

struct Shot {
  eng::World world;
  // Declared after the world it is created from, so it is destroyed before it.
  std::unique_ptr<eng::Renderer> renderer;
  std::string error;

  explicit Shot(bool night) {
    content::registerScenes(world);
    // What the menu draws behind every level.
    world.registerScene(BACKDROP, "Backdrop", [night](eng::Scene& s) {
      eng::Object& bg = s.createObject("Backdrop");
      auto& r = bg.addComponent<eng::SpriteRenderer>();
      r.sprite = content::kit::art().sprite(night ? "bg_night" : "bg_day");
      r.sortingOrder = -100;
      if (night) r.color = {0.45f, 0.45f, 0.45f, 1};
    });
    // Stays null where no renderer can be made; the test then skips and prints the error.
    renderer = eng::Renderer::create(world, {}, &error);
  }
  void load(int n) {
    // Loading completes only while the world steps. The new scene joins those already loaded,
    // which is how a level comes to lie over the backdrop.
    auto op = world.loadSceneAsync(n);
    for (int i = 0; i < 10 && !op->isDone; ++i) world.step();
  }
  Image frame() {
    world.step();
    return renderer->readPixels();
  }
  Color at(const Image& img, Vec2 w) {
    const Vec2 px = world.camera().worldToScreen(w);
    // The screen's y counts up from the bottom and image rows count down from the top: in a
    // picture 100 high, y 0 is row 99. The point must be on screen, as nothing is clamped here.
    return img.pixel(static_cast<int>(px.x), img.height - 1 - static_cast<int>(px.y));
  }
};

void keep(const Image& img, int level) {
  const char* dir = std::getenv("NIMBRA_SCREENSHOT_DIR");
  // Unset and empty both mean that no pictures are wanted.
  if (!dir || !*dir) return;
  letters::RgbaImage full(img.width, img.height);
  full.pixels = img.rgba;
  char name[32];
  std::snprintf(name, sizeof name, "level_%03d.png", level);
  letters::writePng((std::filesystem::path(dir) / name).string(), letters::downscale(full, 2));
}

TEST(LevelPictures, TheLetterTheRocketAndTheDarkLookShowWhereTheyShould) {
  for (int level : {4, 29, 41}) {
    SCOPED_TRACE("level " + std::to_string(level));
    const content::LevelDef& d = *content::findLevel(level);
    Shot shot(d.dark);
    if (!shot.renderer) GTEST_SKIP() << "no renderer here: " << shot.error;
    shot.load(BACKDROP);
    // The backdrop alone, so that any difference from the second picture is what the level drew.
    const Image before = shot.frame();
    shot.load(level);
    const Image after = shot.frame();
    keep(after, level);

    const auto letter = content::kit::levelLetterShape(level);
    const Vec2 start = letter->points.at(static_cast<std::size_t>(d.startPoint));
    float rocket = 0;
    // Five points about the start, keeping the largest difference, so one spot that happens to
    // match the backdrop does not hide the rocket. Inside this loop d is an offset, not the level.
    for (Vec2 d : {Vec2{0, 0}, Vec2{0, 0.12f}, Vec2{0, -0.12f}, Vec2{0.08f, 0}, Vec2{-0.08f, 0}})
      rocket = std::max(rocket, difference(shot.at(after, start + d), shot.at(before, start + d)));
    EXPECT_GT(rocket, 0.4f) << "no rocket";
    // A letter point far from the rocket, and a corner of the screen outside every letter.
    Vec2 far = start;
    for (Vec2 p : letter->points)
      if (Vec2::distance(p, start) > Vec2::distance(far, start)) far = p;
    const Vec2 outside{-2.6f, 4.8f};
    // Clearance is negative outside the letter; at 0.3 or more beyond the walls the sample cannot
    // fall on the letter's edge.
    ASSERT_LT(letter->shape.clearance({outside.x, outside.y}), -0.3);
    if (d.dark) {
      // A backdrop brightness of 0.2 has to drop below 0.12. The added 0.02 keeps the check
      // possible where the backdrop is almost black already.
      EXPECT_LT(brightness(shot.at(after, far)), 0.5f * brightness(shot.at(before, far)) + 0.02f)
          << "the letter away from the rocket lies in the dark";
      EXPECT_LT(brightness(shot.at(after, outside)), 0.5f * brightness(shot.at(before, outside)));
    } else {
      EXPECT_GT(difference(shot.at(after, far), shot.at(before, far)), 0.3f) << "no letter";
      // Over three channels 0.02 is about five steps of 255, enough for rounding but not for a
      // stray sprite.
      EXPECT_LT(difference(shot.at(after, outside), shot.at(before, outside)), 0.02f)
          << "something drawn outside the letter";
    }
  }
}

}  // namespace
