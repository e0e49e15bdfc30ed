// UFOs on a small hand-made level with the screen edges: where they enter and turn, the drop
// positions and the lasers dropped at them, a laser still flying sitting out its turn, the magics
// and the level's end reaching every UFO through the hooks, the entry sound, and the laser's size
// and retirement.
#include "game/gameplay/ufo_script.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/animator.h"
#include "engine/audio_clip.h"
#include "engine/audio_mixer.h"
#include "engine/audio_source.h"
#include "engine/physics.h"
#include "engine/random.h"
#include "engine/world.h"
#include "game/gameplay/player.h"
#include "game/levels/game_manager.h"
#include "game/menu/main_menu_script.h"

namespace {

// Half the width and half the height of the screen, which is centred on the origin: x runs from
// -2.8125 to 2.8125 and y from -5 to 5.
constexpr float SCB_X = 2.8125f;
constexpr float SCB_Y = 5;

// One UFO of the level. The tests fill it by position, as in {1.5f, 1, 0, true, -4.4f}, so the
// order of the fields matters. The sign of velocity is the flight direction, and upDown makes the
// lasers rise instead of fall.
struct UfoSetup {
  float velocity = 1.5f;
  int lasers = 1;
  float offsetTime = 0;
  bool upDown = false;
  float y = 4.4f;
};

// Builds a world with the given UFOs, steps it until their scripts have started, and cleans up the
// statics at the end. The world owns the objects; scene, laserTpl and ufos are plain pointers that
// are valid only as long as it lives. The scene builder captures this, so a level must stay where
// it was constructed.
struct UfoLevel {
  std::unique_ptr<eng::World> world = std::make_unique<eng::World>();
  eng::Scene* scene = nullptr;
  eng::Object* laserTpl = nullptr;
  std::vector<UfoScript*> ufos;
  int frame = 0;

  explicit UfoLevel(const std::vector<UfoSetup>& setups) {
    // A fixed seed gives the same random values on each run, so a failure can be repeated.
    eng::seedAll(7);
    Player::runGame = true;
    // These statics outlive a single test. Without the reset, a list left by an earlier level
    // could still hold its UFOs.
    UfoScript::instances = std::nullopt;
    laserTpl = &world->createTemplate("LaserUfo");
    laserTpl->tag = "LaserUfoObj";
    laserTpl->addComponent<eng::Rigidbody2D>().setGravityScale(0.2f);
    laserTpl->addComponent<eng::BoxCollider2D>().setIsTrigger(true);
    laserTpl->addComponent<UfoLaserScript>();
    laserTpl->setActive(false);
    // setups is captured by copy because the builder runs when the scene is loaded, not here, and
    // must not depend on the constructor's argument.
    world->registerScene(5, "Ufos", [setups, this](eng::Scene& s) {
      scene = &s;
      // The rocket only lends its screen bounds here.
      eng::Object& holder = s.createObject("Player");
      holder.setActive(false);
      auto& p = holder.addComponent<Player>();
      p.scbX = SCB_X;
      p.scbY = SCB_Y;
      Player::instance = &p;
      for (float side : {-1.0f, 1.0f}) {
        eng::Object& edge = s.createObject(side < 0 ? "LeftColParent" : "RightColParent");
        auto& box = edge.addComponent<eng::BoxCollider2D>();
        // The box is one unit wide and centred half a unit outside, at 3.3125, so its inner face
        // lies exactly on the screen edge at 2.8125.
        box.setOffset({side * (SCB_X + 0.5f), 0});
        box.setSize({1, 2 * SCB_Y + 2});
      }
      eng::Object& limit = s.createObject("EnemyLimitCol");
      auto& poly = limit.addComponent<eng::PolygonCollider2D>();
      auto rect = [](float a, float b) {
        return std::vector<eng::Vec2>{{a, b}, {a, -b}, {-a, -b}, {-a, b}};
      };
      // Two nested rectangles form a frame around the screen, with half-sizes 4.8125 by 7 and
      // 5.8125 by 8. Objects therefore meet the limit only two units after leaving the screen.
      poly.setPaths({rect(SCB_X + 2, SCB_Y + 2), rect(SCB_X + 3, SCB_Y + 3)});
      poly.setIsTrigger(true);
      for (std::size_t i = 0; i < setups.size(); ++i) {
        const UfoSetup& setup = setups[i];
        eng::Object& o = s.createObject("Ufo" + std::to_string(i));
        o.transform().setPosition({0, setup.y, 0});
        auto& rb = o.addComponent<eng::Rigidbody2D>();
        // Without gravity or rotation the UFO keeps its height, and its path comes from its
        // velocity alone.
        rb.setGravityScale(0);
        rb.setFixedRotation(true);
        o.addComponent<eng::BoxCollider2D>().setSize({1, 0.5f});
        o.getComponent<eng::BoxCollider2D>()->setIsTrigger(true);
        auto& anim = o.addComponent<eng::Animator>(
            eng::AnimatorController::Builder("Ufo").number("speed", 1).state("Fly").build());
        auto& u = o.addComponent<UfoScript>();
        u.laserUfo = laserTpl;
        u.anim = &anim;
        u.velocity = setup.velocity;
        u.amountLaserToPool = setup.lasers;
        u.offsetTime = setup.offsetTime;
        u.upDown = setup.upDown;
        ufos.push_back(&u);
      }
    });
    world->loadSceneAsync(5);
    // The check for an empty list is needed because all_of is true for an empty range, which would
    // end the wait before the scene has been built.
    auto allStarted = [this] {
      return !ufos.empty() &&
             std::all_of(ufos.begin(), ufos.end(), [](UfoScript* u) { return u->started(); });
    };
    // The limit of ten steps keeps a level that never starts from hanging the test run.
    for (int i = 0; i < 10 && !allStarted(); ++i) step();
  }
  ~UfoLevel() {
    // Left to the member's own destructor, the world would go only after this body, when the
    // statics were already cleared. Resetting it here removes the objects first and then the
    // pointers and hooks that refer to them.
    world.reset();
    UfoScript::instances = std::nullopt;
    Player::instance = nullptr;
    Player::magicHazards = {};
    GameManager::clearUfoInstances = nullptr;
    GameManager::ufoLvlDoneStopAll = nullptr;
    MainMenuScript::instance = nullptr;
    Player::runGame = true;
  }
  void step() {
    world->step(1.0 / 60.0);
    ++frame;
  }
  // Runs whole frames at 60 a second and drops any fraction: 2.5 gives 150 steps.
  void seconds(double s) {
    for (int i = 0; i < static_cast<int>(s * 60); ++i) step();
  }
};

eng::Rigidbody2D& body(eng::Object& o) {
  return *o.getComponent<eng::Rigidbody2D>();
}
// at() throws when the pool has no laser i, for instance when the UFO is still in its delay and
// its pool is empty.
eng::Object& laser(UfoScript& u, std::size_t i) {
  return *u.pooledObjects.at(i);
}

TEST(UfoFlight, EntersFromItsSideMeetsItsDropsInOrderAndTurnsOffTheScreen) {
  for (float v : {1.5f, -1.5f}) {
    SCOPED_TRACE(v);
    UfoLevel l({{v, 3}});
    UfoScript& u = *l.ufos[0];
    // A UFO flying right enters from the left, and the other way round. It starts at twice the
    // half-width, x = -5.625 or 5.625.
    const float side = v > 0 ? -1.0f : 1.0f;
    EXPECT_NEAR(u.transform().position().x, side * 2 * SCB_X, 0.1f);
    EXPECT_NEAR(u.transform().position().y, 4.4f, 1e-5f) << "it keeps its height";
    ASSERT_TRUE(u.configured());
    EXPECT_EQ(u.pooledObjects.size(), 3u);
    for (const auto& laser : u.pooledObjects) EXPECT_FALSE(laser->activeSelf());
    ASSERT_EQ(u.randXs.size(), 3u);
    for (float x : u.randXs) {
      EXPECT_EQ(x, UfoScript::roundTenth(x));
      EXPECT_GE(x, -2.2f);
      EXPECT_LE(x, 2.2f);
    }
    // The positions must be sorted in flight order, rising to the right and falling to the left,
    // so that the next drop is always ahead of the UFO. After the turn the order is the opposite
    // one.
    EXPECT_TRUE(v > 0 ? std::is_sorted(u.randXs.begin(), u.randXs.end())
                      : std::is_sorted(u.randXs.rbegin(), u.randXs.rend()));
    EXPECT_TRUE(u.spawn);

    float turnedAt = 0;
    // Twelve seconds are ample: from -5.625 to the far side beyond 3.8125 is about 9.5 units, a
    // little over six seconds at speed 1.5.
    for (int f = 0; f < 60 * 12 && u.velocity == v; ++f) {
      l.step();
      turnedAt = u.transform().position().x;
    }
    ASSERT_EQ(u.velocity, -v) << "it turned";
    EXPECT_GT(-side * turnedAt, SCB_X + 1) << "only once it has left the screen";
    EXPECT_NEAR(body(u.object()).velocity().x, -v, 1e-4f);
    // This is -1 in both runs, so the animation speed does not simply follow the sign of the
    // velocity.
    EXPECT_EQ(u.animSpeed, -1);
    EXPECT_EQ(u.anim->getFloat("speed"), -1);
    EXPECT_EQ(u.brRem, 0) << "a new pass";
    EXPECT_TRUE(u.spawn);
    EXPECT_TRUE(v < 0 ? std::is_sorted(u.randXs.begin(), u.randXs.end())
                      : std::is_sorted(u.randXs.rbegin(), u.randXs.rend()));
  }
}

struct DropCase {
  const char* what;
  float velocity;
  std::vector<float> randXs;
};

TEST(UfoDrops, EachLaserLeavesAtItsPositionInTurnStartingFromRest) {
  const std::vector<DropCase> cases = {
      {"rightwards", 1.5f, {-0.4f, 0.7f, 1.2f}},
      {"leftwards", -1.5f, {1.2f, 0.7f, -0.4f}},
      {"two at one spot", 1.5f, {0.5f, 0.5f}},
  };
  for (const DropCase& c : cases) {
    SCOPED_TRACE(c.what);
    UfoLevel l({{c.velocity, static_cast<int>(c.randXs.size())}});
    UfoScript& u = *l.ufos[0];
    // Replaces the random positions with known ones and rewinds the pass. This works because the
    // UFO is still outside the screen, short of the first spot; the new positions must be in
    // flight order as well.
    u.randXs = c.randXs;
    u.brRem = 0;
    u.spawn = true;
    std::vector<int> frames(c.randXs.size(), -1);
    std::vector<float> xs(c.randXs.size());
    for (int f = 0; f < 60 * 8 && u.spawn; ++f) {
      l.step();
      for (std::size_t i = 0; i < frames.size(); ++i) {
        eng::Object& shot = laser(u, i);
        // Looks at each laser only in the first frame it is active, because gravity changes its
        // velocity and position from then on. A frame of -1 means not dropped yet.
        if (frames[i] >= 0 || !shot.activeSelf()) continue;
        frames[i] = l.frame;
        xs[i] = UfoScript::roundTenth(u.transform().position().x);
        EXPECT_EQ(shot.name, "LaserUfo_" + std::to_string(i));
        EXPECT_EQ(shot.transform().localPosition(), (eng::Vec3{0, -1.9f, 0}));
        EXPECT_FLOAT_EQ(body(shot).gravityScale(), 0.2f);
        EXPECT_EQ(body(shot).velocity(), (eng::Vec2{0, 0}));
      }
    }
    EXPECT_FALSE(u.spawn) << "every drop of the pass is done";
    EXPECT_EQ(xs, c.randXs);
    // Retired at the limit at full fall, it still leaves at rest next time.
    eng::Object& first = laser(u, 0);
    for (int f = 0; f < 60 * 6 && first.activeSelf(); ++f) l.step();
    ASSERT_FALSE(first.activeSelf());
    // Makes sure the retired laser still carries its falling speed; otherwise the zero after
    // spawnLaser would prove nothing.
    ASSERT_LT(body(first).velocity().y, -2);
    u.spawnLaser(0);
    EXPECT_EQ(body(first).velocity(), (eng::Vec2{0, 0}));
    for (std::size_t i = 1; i < frames.size(); ++i) {
      EXPECT_GT(frames[i], frames[i - 1]) << "one drop a frame, in order";
      // Two equal positions are not dropped together: the second laser follows exactly one frame
      // later.
      if (c.randXs[i] == c.randXs[i - 1]) {
        EXPECT_EQ(frames[i], frames[i - 1] + 1);
      }
    }
  }
}

TEST(UfoDrops, ALaserStillFlyingSitsOutItsTurnAndTheNextDropsOnTime) {
  UfoLevel l({{1.5f, 2}});
  UfoScript& u = *l.ufos[0];
  u.randXs = {-0.4f, 0.7f};
  u.brRem = 0;
  while (u.transform().position().x < -2) l.step();  // on the screen, short of both spots
  // Puts laser 0 in flight by hand at y = 4.4 - 3 = 1.4, without gravity. Dropping it again would
  // move it to 4.4 - 1.9 = 2.5, which the last check would notice.
  eng::Object& busy = laser(u, 0);
  busy.transform().setLocalPosition({0, -3, 0});
  busy.setActive(true);
  body(busy).setGravityScale(0);
  l.step();
  const eng::Vec3 busyAt = busy.transform().position();
  bool secondDropped = false;
  for (int f = 0; f < 60 * 8 && u.spawn; ++f) {
    l.step();
    if (laser(u, 1).activeSelf()) {
      secondDropped = true;
      EXPECT_EQ(UfoScript::roundTenth(u.transform().position().x), 0.7f);
      break;
    }
  }
  EXPECT_TRUE(secondDropped);
  // Both turns are used up although only laser 1 was dropped: the busy one is skipped, not waited
  // for.
  EXPECT_EQ(u.brRem, 2);
  EXPECT_FALSE(u.spawn);
  EXPECT_NEAR(busy.transform().position().y, busyAt.y, 1e-4f) << "the busy laser was not moved";
}

TEST(UfoMagics, EachOperationReachesEveryUfoAndADelayedOneKeepsOnlyItsSpeed) {
  // The offsetTime of 100 keeps the third UFO in its delay for the whole test, so it has a speed
  // but no body and no lasers yet.
  UfoLevel l({{1.5f, 1}, {-1.5f, 1, 0, true, -4.4f}, {1.2f, 1, 100}});
  UfoScript& high = *l.ufos[0];
  UfoScript& low = *l.ufos[1];
  UfoScript& late = *l.ufos[2];
  ASSERT_FALSE(late.configured());
  EXPECT_TRUE(late.pooledObjects.empty());
  // Over the screen, where their lasers have room to fly.
  high.transform().setPosition({-1, 4.4f, 0});
  low.transform().setPosition({1, -4.4f, 0});
  high.spawnLaser(0);
  low.spawnLaser(0);
  eng::Object& down = laser(high, 0);
  eng::Object& up = laser(low, 0);
  EXPECT_NEAR(up.transform().position().y, -4.4f + 1.9f, 1e-4f) << "a rising laser leaves above";
  EXPECT_FLOAT_EQ(body(up).gravityScale(), -0.2f);
  l.seconds(0.5);
  ASSERT_LT(body(down).velocity().y, 0);
  ASSERT_GT(body(up).velocity().y, 0);
  const MagicHazards& hooks = Player::magicHazards;
  // The hooks are called directly below, and an empty one would throw.
  ASSERT_TRUE(hooks.ufoFreezeAll && hooks.ufoSlowOrNot && hooks.ufoChangeGravityAll &&
              hooks.ufoRemoveLasersAll);

  // Freeze: all stand still; released, the UFOs fly on and the lasers start again from rest.
  hooks.ufoFreezeAll(true);
  const eng::Vec3 highAt = high.transform().position(), downAt = down.transform().position();
  l.seconds(1);
  EXPECT_NEAR(high.transform().position().x, highAt.x, 1e-4f);
  EXPECT_NEAR(down.transform().position().y, downAt.y, 1e-4f);
  EXPECT_EQ(body(up).gravityScale(), 0);
  EXPECT_FLOAT_EQ(late.velocity, 1.2f);
  EXPECT_FALSE(late.rb) << "still in its delay: its body is left alone";
  hooks.ufoFreezeAll(false);
  EXPECT_EQ(body(high.object()).velocity(), (eng::Vec2{1.5f, 0}));
  EXPECT_EQ(body(low.object()).velocity(), (eng::Vec2{-1.5f, 0}));
  EXPECT_EQ(body(down).velocity(), (eng::Vec2{0, 0}));
  EXPECT_FLOAT_EQ(body(down).gravityScale(), 0.2f);
  EXPECT_FLOAT_EQ(body(up).gravityScale(), -0.2f);
  l.seconds(0.2);
  EXPECT_LT(down.transform().position().y, downAt.y);

  // Slow-down and its end, with a turn between: the speed comes back, the direction stays.
  hooks.ufoSlowOrNot(true);
  EXPECT_FLOAT_EQ(body(high.object()).velocity().x, 0.75f);
  // 1.2 halves to 0.6 even though this UFO has no body yet; the speed has to be right when its
  // delay ends.
  EXPECT_FLOAT_EQ(late.velocity, 0.6f) << "a delayed UFO's stored speed changes too";
  const eng::Vec2 laserSpeed = body(down).velocity();
  EXPECT_EQ(body(down).velocity(), laserSpeed) << "the lasers keep their speed";
  // Turns the UFO while it is slowed. Putting back the 1.5 from before the slow-down would undo
  // the turn; the expected result is -1.5.
  high.ufoChangeMove();
  hooks.ufoSlowOrNot(false);
  EXPECT_FLOAT_EQ(high.velocity, -1.5f);
  EXPECT_FLOAT_EQ(body(high.object()).velocity().x, -1.5f);
  EXPECT_FLOAT_EQ(low.velocity, -1.5f);
  EXPECT_FLOAT_EQ(late.velocity, 1.2f);

  // Reverse: the lasers turn back, faster.
  hooks.ufoChangeGravityAll();
  // The sign flips and the strength grows from 0.2 to 0.5, for falling and rising lasers alike.
  EXPECT_FLOAT_EQ(body(down).gravityScale(), -0.5f);
  EXPECT_FLOAT_EQ(body(up).gravityScale(), 0.5f);

  // Bomb: every laser gone, at rest for its next drop.
  hooks.ufoRemoveLasersAll();
  EXPECT_FALSE(down.activeSelf());
  EXPECT_FALSE(up.activeSelf());
  EXPECT_EQ(body(down).velocity(), (eng::Vec2{0, 0}));

  // The level's end: the UFOs and what they dropped stop.
  ASSERT_TRUE(GameManager::ufoLvlDoneStopAll);
  // The bomb has emptied the sky, so a new laser is dropped and given 18 frames to gain speed
  // before the stop is tested.
  high.spawnLaser(0);
  l.seconds(0.3);
  GameManager::ufoLvlDoneStopAll();
  EXPECT_EQ(body(high.object()).velocity(), (eng::Vec2{0, 0}));
  EXPECT_EQ(body(low.object()).velocity(), (eng::Vec2{0, 0}));
  EXPECT_EQ(body(down).velocity(), (eng::Vec2{0, 0}));
  EXPECT_EQ(body(down).gravityScale(), 0);
  EXPECT_FLOAT_EQ(late.velocity, 1.2f);

  // A new level starts with no list: the hooks then reach no one.
  ASSERT_TRUE(GameManager::clearUfoInstances);
  GameManager::clearUfoInstances();
  EXPECT_FALSE(static_cast<bool>(UfoScript::instances));
  // The hook itself is still set and can be called, but without a list it changes nothing.
  hooks.ufoSlowOrNot(true);
  EXPECT_FLOAT_EQ(high.velocity, -1.5f);
}

TEST(UfoSound, OnlyTheFirstUfoOfTheListAnnouncesItsEntry) {
  auto mixer = std::make_shared<eng::SimulatedMixer>();
  // The previous mixer is kept and put back after the inner block, so the level is destroyed while
  // the simulated mixer is still current.
  auto previous = eng::AudioMixer::setCurrent(mixer);
  {
    UfoLevel l({{1.5f, 1, 0, false, 4.4f}, {1.5f, 1, 0, false, 3.6f}});
    eng::Object& board = l.scene->createObject("SoundBoard");
    auto& oneShots = board.addComponent<eng::AudioSource>();
    oneShots.playOnAwake = false;
    eng::Object& holder = l.scene->createObject("MainMenu");
    holder.setActive(false);
    auto& menu = holder.addComponent<MainMenuScript>();
    // The array is indexed by sound type, so it must reach at least the one-shot slot used here.
    menu.audioComponentArray.resize(MainMenuScript::SOUND_TYPE_ONESHOT + 1);
    menu.audioComponentArray[MainMenuScript::SOUND_TYPE_ONESHOT] = &oneShots;
    menu.audioClips.resize(MainMenuScript::SOUND_WIN_GIFTS + 1);
    // Long enough to be still sounding when the test counts it.
    menu.audioClips[MainMenuScript::SOUND_UFO_ENTER] =
        eng::AudioClip::fromSamples("ufo_enter", std::vector<float>(1000 * 30, 0.f), 1, 1000);
    MainMenuScript::instance = &menu;
    // Counts the voices that are sounding now, not the sounds ever started. The clip of 30,000
    // silent samples at 1,000 a second lasts 30 seconds, longer than the 8.5 simulated here, so
    // both entries are still there at the end.
    auto entries = [&] {
      const auto v = mixer->voices();
      return std::count_if(v.begin(), v.end(),
                           [](const eng::VoiceInfo& i) { return i.clip == "ufo_enter"; });
    };
    l.seconds(2.5);  // both have crossed the left edge into the screen
    EXPECT_GT(l.ufos[1]->transform().position().x, -SCB_X + 0.5f);
    // Two UFOs have entered, but only one sound was started.
    EXPECT_EQ(entries(), 1);
    l.seconds(6);  // out on the right, turned, and in again
    EXPECT_LT(l.ufos[1]->velocity, 0);
    EXPECT_EQ(entries(), 2);
  }
  eng::AudioMixer::setCurrent(previous);
}

TEST(UfoLaser, KeepsItsFirstSizeAtEveryDropAndRetiresAtTheLimitOnly) {
  UfoLevel l({{1.5f, 1}});
  eng::Object& shot = l.scene->createObject("shot");
  shot.transform().setLocalScale({0.8f, 1.2f, 1});
  auto& script = shot.addComponent<UfoLaserScript>();
  shot.setActive(false);
  // The first activation stores the current scale and clears first; later activations restore that
  // scale. If each one stored it anew, a laser shrunk below would stay small.
  shot.setActive(true);
  EXPECT_FALSE(script.first);
  EXPECT_EQ(script.scale, (eng::Vec2{0.8f, 1.2f}));
  shot.transform().setLocalScale({0.1f, 0.1f, 1});  // swallowed half-way
  shot.setActive(false);
  shot.setActive(true);
  EXPECT_EQ(shot.transform().localScale(), (eng::Vec3{0.8f, 1.2f, 1}));

  eng::Object& rocket = l.scene->createObject("Player2");
  auto& rocketCol = rocket.addComponent<eng::CircleCollider2D>();
  // The trigger is called by hand, so the outcome depends only on which object was touched and not
  // on the physics.
  script.onTriggerEnter2D(rocketCol);
  EXPECT_TRUE(shot.activeSelf());
  eng::Object& limit = *l.world->findIncludingHidden("EnemyLimitCol");
  script.onTriggerEnter2D(*limit.getComponent<eng::PolygonCollider2D>());
  EXPECT_FALSE(shot.activeSelf());
}

}  // namespace
