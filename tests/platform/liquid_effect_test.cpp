// The liquid as a component in a running world: one fixed step a frame while game time runs,
// parted by the active objects that carry a pusher's tag (by their own circle when no radius is
// given), and restored on request.
#include <gtest/gtest.h>

#include <vector>

#include "engine/physics.h"
#include "engine/world.h"
#include "platform/liquid/liquid_effect.h"

namespace {

using eng::Vec2;
using liquid::LiquidEffect;

constexpr int SCENE = 1;

struct Pool {
  eng::World world;
  LiquidEffect* effect = nullptr;
  eng::Object* comet = nullptr;   // tagged, sized by its circle: 0.4 at scale 0.5
  eng::Object* hidden = nullptr;  // tagged, under a hidden parent
  eng::Object* other = nullptr;   // another tag

  Pool() {
    world.registerScene(SCENE, "Pool", [this](eng::Scene& s) {
      eng::Object& o = s.createObject("Liquid");
      effect = &o.addComponent<LiquidEffect>();
      effect->setUp({{-1.2f, -1.0f}, {1.2f, 1.0f}, {}}, liquid::Settings{});
      effect->pushers = {{"EnemyObj", 0}, {"Player", 0.25f}};
      o.addComponent<liquid::LiquidRenderer>();
      comet = &tagged(s, "EnemyObj", nullptr);
      comet->transform().setLocalScale({0.5f, 0.5f, 1});
      eng::Object& shelf = s.createObject("Shelf");
      shelf.setActive(false);
      hidden = &tagged(s, "EnemyObj", &shelf);
      other = &tagged(s, "Untagged", nullptr);
    });
    auto op = world.loadSceneAsync(SCENE);
    for (int i = 0; i < 5 && !op->isDone; ++i) world.step();
  }
  static eng::Object& tagged(eng::Scene& s, const char* tag, eng::Object* parent) {
    eng::Object& o = s.createObject(tag, parent);
    o.tag = tag;
    o.addComponent<eng::CircleCollider2D>().setRadius(0.4f);
    o.transform().setPosition({5, 5, 0});  // out of the way until placed
    return o;
  }
  float nearest(Vec2 at) const {
    float d = 1e9f;
    for (Vec2 p : effect->sim().positions()) d = std::min(d, Vec2::distance(p, at));
    return d;
  }
};

TEST(LiquidEffect, TaggedActiveObjectsPartItByTheirOwnSize) {
  Pool pool;
  ASSERT_NE(pool.effect, nullptr);
  ASSERT_EQ(pool.effect->particleCount(), 300);
  const Vec2 a{-0.6f, -0.75f}, b{0.6f, -0.75f};
  pool.comet->transform().setPosition({a.x, a.y, 0});
  pool.hidden->transform().setPosition({b.x, b.y, 0});
  pool.other->transform().setPosition({b.x, b.y, 0});
  for (int i = 0; i < 20; ++i) pool.world.step();
  EXPECT_GE(pool.nearest(a), 0.2f - 1e-3f) << "the comet's circle, scaled: 0.2";
  EXPECT_LT(pool.nearest(a), 0.3f) << "and no wider";
  EXPECT_LT(pool.nearest(b), 0.08f) << "hidden or untagged objects do not push";
}

TEST(LiquidEffect, StepsOncePerFrameOfGameTimeAndRestoresOnRequest) {
  Pool pool;
  const auto steps = pool.effect->stepsTaken();
  pool.comet->transform().setPosition({0, -0.7f, 0});
  for (int i = 0; i < 10; ++i) pool.world.step();
  EXPECT_EQ(pool.effect->stepsTaken(), steps + 10);
  pool.world.setTimeScale(0);
  const std::vector<Vec2> held = pool.effect->sim().positions();
  for (int i = 0; i < 10; ++i) pool.world.step();
  EXPECT_EQ(pool.effect->stepsTaken(), steps + 10);
  EXPECT_TRUE(pool.effect->sim().positions() == held);
  pool.effect->restoreAll();
  EXPECT_TRUE(pool.effect->sim().positions() == pool.effect->sim().startPositions());
}

}  // namespace
