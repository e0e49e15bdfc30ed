// The liquid in the levels that hold it: a pool in the bottom of the letter's strokes with
// nothing the rocket can hit, parted by the rocket flying through it, held still by the pause,
// drawn under the rocket, and put back where it started whenever the level is left.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "content/kit/art_catalogue.h"
#include "content/kit/level_letters.h"
#include "content/levels.h"
#include "content/scenes.h"
#include "engine/physics.h"
#include "engine/render/renderer.h"
#include "engine/render/sprite_renderer.h"
#include "engine/world.h"
#include "level_fixture.h"
#include "platform/liquid/liquid_effect.h"

namespace {

using eng::Vec2;
using leveltest::LevelMode;
using liquid::LiquidEffect;

constexpr int LIQUID_LEVEL = 24;

LiquidEffect* liquidIn(const eng::World& world) {
  eng::Object* o = world.findIncludingHidden("Liquid");
  return o ? o->getComponent<LiquidEffect>() : nullptr;
}

float farthestFromStart(const LiquidEffect& e) {
  float d = 0;
  for (int i = 0; i < e.particleCount(); ++i)
    d = std::max(d, Vec2::distance(e.sim().positions()[static_cast<std::size_t>(i)],
                                   e.sim().startPositions()[static_cast<std::size_t>(i)]));
  return d;
}

TEST(LevelLiquid, TheLevelsThatHoldItHaveAPoolInTheBottomOfTheirLetterWithNothingToHit) {
  std::set<int> holding;
  for (const content::LevelDef& d : content::levels())
    if (d.liquid) holding.insert(d.level);
  EXPECT_EQ(holding, (std::set<int>{24, 45, 52, 74, 83}));

  for (int level : {24, 45, 52, 74, 83, 4, 25}) {
    SCOPED_TRACE("level " + std::to_string(level));
    eng::World world;
    content::registerScenes(world);
    auto op = world.loadSceneAsync(level);
    for (int i = 0; i < 10 && !op->isDone; ++i) world.step();
    ASSERT_TRUE(op->isDone);
    LiquidEffect* e = liquidIn(world);
    if (!holding.count(level)) {
      EXPECT_EQ(e, nullptr);
      continue;
    }
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->particleCount(), 300);
    const eng::Object& o = e->object();
    EXPECT_TRUE(o.getComponentsInChildren<eng::Collider2D>(true).empty());
    EXPECT_TRUE(o.getComponentsInChildren<eng::Rigidbody2D>(true).empty());
    ASSERT_NE(o.getComponent<liquid::LiquidRenderer>(), nullptr);

    // Every particle inside the letter's strokes, the pool in the lower part of the letter.
    const auto letter = content::kit::levelLetterShape(level);
    const auto& b = letter->shape.bounds;
    double meanY = 0;
    for (Vec2 p : e->sim().positions()) {
      ASSERT_GT(letter->shape.clearance({p.x, p.y}), 0) << p.x << ", " << p.y;
      meanY += p.y;
    }
    meanY /= e->particleCount();
    EXPECT_LT(meanY, b.minY + 0.3 * (b.maxY - b.minY));
    const auto steps = e->stepsTaken();
    world.step();
    EXPECT_EQ(e->stepsTaken(), steps + 1) << "one fixed step a frame";
  }
}

class LiquidLevel : public LevelMode {
 protected:
  void SetUp() override {
    storeUser(LIQUID_LEVEL);
    start(true, true);
    play(LIQUID_LEVEL);
    liquid = liquidIn(*world);
    ASSERT_NE(liquid, nullptr);
  }
  // Nothing but the liquid may touch the rocket while it flies in it: no comet, no token.
  void calmFrames(int n) {
    for (int i = 0; i < n; ++i) {
      player().collideEnemy = false;
      player().collideToken = false;
      frames(1);
    }
  }
  Vec2 toScreen(Vec2 w) { return world->camera().worldToScreen(w); }
  Vec2 rocketAt() { return player().transform().position().xy(); }

  // Drags the rocket with the finger straight across the pool, left to right, at the height of
  // the pool's middle; where it is let go.
  Vec2 flyThroughThePool() {
    float y = 0;
    for (Vec2 p : liquid->sim().startPositions()) y += p.y;
    y /= static_cast<float>(liquid->particleCount());
    // Its ends well inside the letter at that height, where the pool meets the walls.
    float left = 1e9f, right = -1e9f;
    for (Vec2 p : liquid->sim().startPositions())
      if (std::fabs(p.y - y) < 0.1f) {
        left = std::min(left, p.x);
        right = std::max(right, p.x);
      }
    const Vec2 from{left + 0.35f, y}, to{right - 0.35f, y};
    player().transform().setPosition({from.x, from.y, 0});
    calmFrames(2);
    input->touchBegin(toScreen(rocketAt()));
    calmFrames(1);
    const int steps = static_cast<int>((to.x - from.x) / 0.03f);
    for (int k = 1; k <= steps; ++k) {
      input->touchMove(toScreen(from + (to - from) * (static_cast<float>(k) / steps)));
      calmFrames(1);
    }
    calmFrames(20);
    return to;
  }

  LiquidEffect* liquid = nullptr;
};

TEST_F(LiquidLevel, TheRocketFliesThroughThePoolUnhinderedAndPartsIt) {
  Player* rocket = &player();
  const Vec2 to = flyThroughThePool();
  // A stationary finger stops the rocket at once, a little behind it: it went nearly all the
  // way, straight along the finger's line.
  EXPECT_GT(rocketAt().x, to.x - 0.25f) << "the liquid held the rocket back";
  EXPECT_NEAR(rocketAt().y, to.y, 0.05f) << "the liquid deflected the rocket";
  EXPECT_EQ(Player::instance.get(), rocket);
  EXPECT_EQ(user().numOfDeathOnLvl, 0);
  EXPECT_TRUE(loaded(LIQUID_LEVEL));
  // The liquid gave way round the rocket and was stirred along its path.
  for (Vec2 p : liquid->sim().positions()) EXPECT_GT(Vec2::distance(p, rocketAt()), 0.2f);
  int moved = 0;
  for (int i = 0; i < liquid->particleCount(); ++i)
    if (Vec2::distance(liquid->sim().positions()[static_cast<std::size_t>(i)],
                       liquid->sim().startPositions()[static_cast<std::size_t>(i)]) > 0.1f)
      ++moved;
  EXPECT_GT(moved, 50);
  input->touchEnd();
}

TEST_F(LiquidLevel, ThePauseHoldsTheLiquidStill) {
  flyThroughThePool();
  input->touchEnd();
  gm().pauseClicked(nullptr);
  frames(2);
  const std::vector<Vec2> held = liquid->sim().positions();
  const auto steps = liquid->stepsTaken();
  frames(30);
  EXPECT_EQ(liquid->stepsTaken(), steps);
  EXPECT_TRUE(liquid->sim().positions() == held);
  gm().hidePauseMenu();
  seconds(1);
  EXPECT_GT(liquid->stepsTaken(), steps);
}

// Every way out of the level tells the liquid to restore all its particles at once.
TEST_F(LiquidLevel, EveryWayOutOfTheLevelPutsTheLiquidBack) {
  struct Way {
    const char* name;
    std::function<void(GameManager&)> leave;
  };
  const std::vector<Way> ways = {
      {"the restart button", [](GameManager& g) { g.RestartLevel(true); }},
      {"a death", [](GameManager& g) { g.RestartLevel(false); }},
      {"all levels", [](GameManager& g) { g.loadAllLevels(true); }},
      {"the main menu", [](GameManager& g) { g.loadMainMenu(false); }},
      {"completing it", [](GameManager& g) { g.CompleteLevel(); }},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    if (!loaded(LIQUID_LEVEL)) {
      start(true, true);
      play(LIQUID_LEVEL);
    }
    liquid = liquidIn(*world);
    ASSERT_NE(liquid, nullptr);
    flyThroughThePool();
    input->touchEnd();
    calmFrames(1);
    ASSERT_GT(farthestFromStart(*liquid), 0.1f);
    eng::Ref<LiquidEffect> before = liquid;
    way.leave(gm());
    ASSERT_TRUE(before);
    EXPECT_TRUE(liquid->sim().positions() == liquid->sim().startPositions());
    seconds(1.5);
  }
}

// Drawn offscreen over the menu's backdrop: the pool shows as water in the bottom of the letter,
// and the rocket flying in it stays in sight on top.
TEST(LevelLiquidPicture, ThePoolShowsAsWaterUnderTheRocket) {
  constexpr int BACKDROP = 201;
  eng::World world;
  content::registerScenes(world);
  world.registerScene(BACKDROP, "Backdrop", [](eng::Scene& s) {
    auto& r = s.createObject("Backdrop").addComponent<eng::SpriteRenderer>();
    r.sprite = content::kit::art().sprite("bg_day");
    r.sortingOrder = -100;
  });
  std::string error;
  auto renderer = eng::Renderer::create(world, {}, &error);
  if (!renderer) GTEST_SKIP() << "no renderer here: " << error;
  for (int n : {BACKDROP, LIQUID_LEVEL}) {
    auto op = world.loadSceneAsync(n);
    for (int i = 0; i < 10 && !op->isDone; ++i) world.step();
  }
  LiquidEffect* e = liquidIn(world);
  ASSERT_NE(e, nullptr);
  eng::Object* rocket = world.findIncludingHidden("Player");
  ASSERT_NE(rocket, nullptr);

  // The rocket in the deep middle of the pool; a picture with the liquid and one without.
  const auto& start = e->sim().startPositions();
  Vec2 middle;
  for (Vec2 p : start) middle += p;
  middle = middle / static_cast<float>(start.size());
  rocket->transform().setPosition({middle.x, middle.y, 0});
  for (int i = 0; i < 3; ++i) world.step();
  const eng::Image with = renderer->readPixels();
  const std::vector<Vec2> drawn = e->sim().positions();
  const std::vector<float> full = e->sim().fullness();
  e->object().setActive(false);
  world.step();
  const eng::Image without = renderer->readPixels();

  const auto pixel = [&](const eng::Image& img, Vec2 w) {
    const Vec2 px = world.camera().worldToScreen(w);
    return img.pixel(static_cast<int>(px.x), img.height - 1 - static_cast<int>(px.y));
  };
  const auto blueness = [](eng::Color c) { return c.b - (c.r + c.g) / 2; };
  // The body of the liquid, away from the rocket, turns the letter's colours to water blue.
  int body = 0, blue = 0;
  for (std::size_t i = 0; i < drawn.size(); ++i) {
    if (full[i] < 0.95f || Vec2::distance(drawn[i], middle) < 0.4f) continue;
    ++body;
    if (blueness(pixel(with, drawn[i])) > blueness(pixel(without, drawn[i])) + 0.2f) ++blue;
  }
  ASSERT_GT(body, 100);
  EXPECT_GT(blue, body * 9 / 10) << "the pool is not drawn as water";
  // The rocket in the middle of it looks as it would without any liquid: drawn on top.
  const Vec2 at = rocket->transform().position().xy();
  for (Vec2 d : {Vec2{0, 0}, Vec2{0, 0.06f}, Vec2{0, -0.06f}}) {
    const eng::Color a = pixel(with, at + d), b = pixel(without, at + d);
    EXPECT_LT(std::fabs(a.r - b.r) + std::fabs(a.g - b.g) + std::fabs(a.b - b.b), 0.05f);
  }
}

}  // namespace
