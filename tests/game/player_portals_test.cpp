// Portals and black holes on a small hand-made level: the teleport from each entry to its own
// exit (scale, steering, protection, the dropped drag anchor, pauses), and what the holes
// swallow — the token, which comes back, and the other things on the layers they take.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "engine/physics.h"
#include "engine/random.h"
#include "engine/render/sprite_renderer.h"
#include "engine/world.h"
#include "game/gameplay/magic_0_script.h"
#include "game/gameplay/player.h"

namespace {

// Each test builds a fresh PortalLevel, whose constructor loads a scene and steps it until the
// Player has started. The teleport tests hand a portal object straight to Player::onTriggerWith,
// while the black hole tests place overlapping bodies and let the physics find them. Everything
// then advances in fixed frames of 1/60 s, so expectations are counted in steps. Player::runGame
// and Player::instance are static and outlive a level, so both ends of the fixture reset them.
constexpr float ROCKET_SCALE = 0.3f;

// Owns the world; the raw pointers refer to objects inside it and are filled by the scene
// callback, so they are valid only after loading and no longer than the world.
struct PortalLevel {
  std::unique_ptr<eng::World> world = std::make_unique<eng::World>();
  eng::Scene* scene = nullptr;
  Player* player = nullptr;
  eng::Object* letter = nullptr;
  eng::Object* tokenTpl = nullptr;

  PortalLevel() {
    // A fixed seed makes whatever draws on the engine's random numbers repeat from run to run.
    eng::seedAll(3);
    Player::runGame = true;
    Player::instance = nullptr;
    world->registerScene(5, "Portals", [this](eng::Scene& s) {
      scene = &s;
      letter = &s.createObject("Letter_5");
      letter->tag = "Letter";
      entry(s, "tFromObj", {1, 0});
      exit(s, "tToObj", {2, 3});
      entry(s, "tFromObj2", {-1, 0});
      exit(s, "tToObj2", {-2, -3});
      eng::Object& r = s.createObject("Player");
      r.transform().setLocalScale({ROCKET_SCALE, ROCKET_SCALE, 1});
      r.addComponent<eng::Rigidbody2D>().setGravityScale(0);
      r.addComponent<eng::CircleCollider2D>().setRadius(0.2f);
      r.addComponent<eng::SpriteRenderer>();
      player = &r.addComponent<Player>();
      player->enemyClass.amountToPool = 0;
    });
    // The scene callback runs during loading, so player is null at first. Stepping until started()
    // lets the Player take its resting scale and find its surroundings before a test touches it.
    world->loadSceneAsync(5);
    while (!player || !player->started()) world->step(1.0 / 60.0);
  }
  // The body runs before the members are destroyed, so the static pointer is cleared while the
  // world still exists.
  ~PortalLevel() {
    Player::instance = nullptr;
    Player::runGame = true;
  }

  // Both entries lie on the same side of the origin as their exits, x 1 with 2 and x -1 with -2.
  // The pull test relies on that to get its direction from the exit's sign.
  static void entry(eng::Scene& s, const char* name, eng::Vec2 at) {
    eng::Object& o = s.createObject(name);
    o.transform().setPosition({at.x, at.y, 0});
    o.addComponent<eng::CircleCollider2D>().setRadius(0.24f);
    o.getComponent<eng::CircleCollider2D>()->setIsTrigger(true);
  }
  // An exit has no collider; it is a named position.
  static void exit(eng::Scene& s, const char* name, eng::Vec2 at) {
    s.createObject(name).transform().setPosition({at.x, at.y, 0});
  }

  void frames(int n) {
    for (int i = 0; i < n; ++i) world->step(1.0 / 60.0);
  }
  // The result is dereferenced unchecked, so the name must belong to an object in the scene.
  eng::Object& obj(const char* name) { return *world->findIncludingHidden(name); }
  eng::Vec3 rocketAt() const { return player->transform().position(); }
  float rocketScale() const { return player->transform().localScale().x; }

  // A black hole as the levels have it: a dynamic sensor that does not fall, with its pickup
  // behaviour.
  eng::Object& hole(eng::Vec2 at) {
    eng::Object& h = scene->createObject("blackHole");
    h.setActive(false);  // woken once it is whole, as a scene's objects are
    h.tag = "BlackHole";
    h.layer = 13;
    h.addComponent<eng::Rigidbody2D>().setGravityScale(0);
    auto& c = h.addComponent<eng::CircleCollider2D>();
    c.setRadius(0.4f);
    c.setIsTrigger(true);
    // The transform is never given `at`. With a single place in the list, the script itself has to
    // bring the hole there.
    h.addComponent<Magic_0Script>().whereToSpawn = {at};
    h.setActive(true);
    return h;
  }
  // Something that drifts: a sensor body on `layer`.
  eng::Object& drifter(const std::string& name, int layer, eng::Vec2 at, float scale) {
    eng::Object& o = scene->createObject(name);
    o.layer = layer;
    o.transform().setPosition({at.x, at.y, 0});
    o.transform().setLocalScale({scale, scale, 1});
    o.addComponent<eng::Rigidbody2D>().setGravityScale(0);
    auto& c = o.addComponent<eng::CircleCollider2D>();
    c.setRadius(1);
    c.setIsTrigger(true);
    return o;
  }
};

TEST(Teleport, EachEntryLeadsToItsOwnExitAndEndsAtRestWithTheAnchorDropped) {
  struct Case {
    const char* entry;
    eng::Vec2 exit;
  };
  for (const Case& c : {Case{"tFromObj", {2, 3}}, Case{"tFromObj2", {-2, -3}}}) {
    SCOPED_TRACE(c.entry);
    PortalLevel lvl;
    Player& p = *lvl.player;
    ASSERT_FLOAT_EQ(p.pscaleOG, ROCKET_SCALE);
    // Steering starts out nonzero so that the zeros checked at the jump prove it was cleared.
    p.deltaX = 0.7f;
    p.deltaY = -0.4f;
    p.onTriggerWith(lvl.obj(c.entry));
    EXPECT_TRUE(p.scaleUpDownActive);
    EXPECT_EQ(p.scaleUpDonwInt, 0);
    EXPECT_FALSE(p.allowMovePlayer);
    EXPECT_FALSE(p.collideEnemy);

    // Shrinking: drawn towards the entry, 0.005 a step, still where it was.
    lvl.frames(10);
    EXPECT_EQ(p.scaleUpDonwInt, 0);
    // Eleven steps give 0.3 - 0.055 = 0.245. The tolerance is slightly more than one step, so 10
    // or 12 steps pass as well.
    EXPECT_NEAR(lvl.rocketScale(), ROCKET_SCALE - 11 * 0.005f, 0.006f);
    EXPECT_GT(lvl.rocketAt().x * (c.exit.x > 0 ? 1 : -1), 0.05f) << "pulled into the entry";

    int steeringBackAt = -1, frame = 0;
    float scaleAtSteering = 0;
    bool jumped = false;
    // The frame limit turns a teleport that never ends into a failed check instead of a hang.
    while (p.scaleUpDownActive && frame < 400) {
      lvl.frames(1);
      ++frame;
      // The position is checked on the first frame of phase 1, so the jump and the change of phase
      // must happen together.
      if (!jumped && p.scaleUpDonwInt == 1) {
        jumped = true;
        EXPECT_EQ(p.deltaX, 0);
        EXPECT_EQ(p.deltaY, 0);
        EXPECT_NEAR(lvl.rocketAt().x, c.exit.x, 1e-4);
        EXPECT_NEAR(lvl.rocketAt().y, c.exit.y, 1e-4);
      }
      if (steeringBackAt < 0 && p.allowMovePlayer) {
        steeringBackAt = frame;
        scaleAtSteering = lvl.rocketScale();
      }
      // Protection has to last the whole teleport, not just the shrink; collideEnemy may be true
      // again only on the frame that ends it.
      EXPECT_TRUE(!p.scaleUpDownActive || !p.collideEnemy) << "hurt mid-teleport at " << frame;
    }
    ASSERT_TRUE(jumped);
    EXPECT_FALSE(p.scaleUpDownActive);
    EXPECT_EQ(p.scaleUpDonwInt, -1);
    // About 60 steps each way for a rocket of 0.3.
    EXPECT_GE(frame, 105);
    // The count starts after the 10 frames above, so two passes of 60 steps leave about 110, with
    // room for a few frames at the turn.
    EXPECT_LE(frame, 125);
    EXPECT_GT(scaleAtSteering, ROCKET_SCALE * 0.5f);
    // Half of 0.3 is 0.15, and the limit of 0.161 allows two growth steps of 0.005 past it.
    EXPECT_LT(scaleAtSteering, ROCKET_SCALE * 0.5f + 0.011f) << "steering returns halfway";
    // Compared exactly on purpose: sixty additions of 0.005 need not sum to 0.3f, and a small
    // error left here would carry over into the next teleport.
    EXPECT_EQ(lvl.rocketScale(), ROCKET_SCALE) << "exactly its resting scale";
    EXPECT_TRUE(p.collideEnemy);
    EXPECT_TRUE(p.allowMovePlayer);
    EXPECT_NEAR(lvl.rocketAt().x, c.exit.x, 1e-3) << "it waits at the exit";
    EXPECT_NEAR(lvl.rocketAt().y, c.exit.y, 1e-3);
  }
}

TEST(Teleport, ExitsAreOneWayAndAPauseHoldsTheTeleport) {
  PortalLevel lvl;
  Player& p = *lvl.player;
  p.onTriggerWith(lvl.obj("tToObj"));
  p.onTriggerWith(lvl.obj("tToObj2"));
  lvl.frames(3);
  EXPECT_FALSE(p.scaleUpDownActive);
  EXPECT_EQ(lvl.rocketScale(), ROCKET_SCALE);

  p.onTriggerWith(lvl.obj("tFromObj"));
  lvl.frames(5);
  const float held = lvl.rocketScale();
  Player::runGame = false;
  lvl.frames(30);
  // Thirty running steps would have taken off another 0.15, so an exact match shows that no step
  // ran during the pause.
  EXPECT_EQ(lvl.rocketScale(), held);
  EXPECT_EQ(p.scaleUpDonwInt, 0);
  Player::runGame = true;
  lvl.frames(5);
  EXPECT_LT(lvl.rocketScale(), held);
}

TEST(Teleport, AShieldKeepsItsOwnScheduleAndASecondEntryRestartsFromTheCurrentScale) {
  PortalLevel lvl;
  Player& p = *lvl.player;
  p.shieldActive = true;
  // Set by hand, as a running shield would leave it. The end of a teleport normally turns
  // collideEnemy back on, and shieldActive is what must prevent that here.
  p.collideEnemy = false;
  p.onTriggerWith(lvl.obj("tFromObj"));
  lvl.frames(20);
  const float mid = lvl.rocketScale();
  // Straight into the other portal: the shrink goes on from here, towards the other exit.
  p.onTriggerWith(lvl.obj("tFromObj2"));
  lvl.frames(1);
  EXPECT_LT(lvl.rocketScale(), mid);
  // The first frame after a restart may hold two steps, 0.01 in all. A restart from the resting
  // scale would land above mid instead.
  EXPECT_GT(lvl.rocketScale(), mid - 0.011f);
  for (int i = 0; i < 300 && p.scaleUpDownActive; ++i) lvl.frames(1);
  EXPECT_FALSE(p.scaleUpDownActive);
  // The exits are at x 2 and -2, so x alone tells which of the two portals won.
  EXPECT_NEAR(lvl.rocketAt().x, -2, 1e-3);
  EXPECT_FALSE(p.collideEnemy) << "the shield's protection is not the teleport's to end";
}

TEST(BlackHole, ATokenShrinksSlowlyIntoTheHoleAndComesBackLikeACaughtOne) {
  PortalLevel lvl;
  Player& p = *lvl.player;
  // The token's return is due 0.5 + 1 = 1.5 s after it is swallowed.
  p.letterClass.reuseTokenTime = 1;
  eng::Object& h = lvl.hole({0, 2});
  lvl.frames(1);
  // A second hole right on top: only one of them may swallow the token.
  lvl.hole({0, 2});
  eng::Object& token = lvl.drifter("LetterTokenMain", 10, {0.3f, 2}, 0.08f);
  // The Player must know this object as its token, and collideToken must be true, meaning not yet
  // caught, or the hole would let it go.
  p.letterObj = &token;
  p.collideToken = true;
  lvl.frames(3);
  // The flag is false while a hole holds the token and turns true once it is swallowed or
  // released.
  ASSERT_FALSE(p.colideHoleAndToken);
  const float s0 = token.transform().localScale().x;
  lvl.frames(5);
  // Five steps of 0.002 take off 0.01. Two holes pulling together would take off 0.02, far outside
  // the tolerance.
  EXPECT_NEAR(token.transform().localScale().x, s0 - 5 * 0.002f, 1e-4) << "one hole only";
  EXPECT_LT(std::abs(token.transform().position().x), 0.3f) << "drawn to the centre";
  EXPECT_NEAR(h.transform().position().y, 2, 1e-4);

  int f = 0;
  // From 0.08 to below 0.017 takes 32 steps in all, several of them already done, so 60 frames are
  // ample.
  while (token.activeSelf() && f < 60) {
    lvl.frames(1);
    ++f;
  }
  EXPECT_FALSE(token.activeSelf());
  EXPECT_LE(token.transform().localScale().x, 0.017f);
  EXPECT_TRUE(p.colideHoleAndToken);
  // Its launch would put it at a screen edge; this token has no flight of its own.
  token.transform().setPosition({0, -4, 0});
  // 84 frames are 1.4 s and the 12 after them make 1.6 s, which brackets the 1.5 s at which the
  // token is due.
  lvl.frames(static_cast<int>(60 * 1.4));
  EXPECT_FALSE(token.activeSelf()) << "not before 0.5 s + reuseTokenTime";
  lvl.frames(12);
  EXPECT_TRUE(token.activeSelf());
  EXPECT_TRUE(p.collideToken);
}

TEST(BlackHole, ATokenTheRocketCatchesOnItsWayInIsLetGo) {
  PortalLevel lvl;
  Player& p = *lvl.player;
  lvl.hole({0, 2});
  // Placed on the hole's centre, so that contact is immediate.
  eng::Object& token = lvl.drifter("LetterTokenMain", 10, {0, 2}, 0.08f);
  p.letterObj = &token;
  lvl.frames(3);
  ASSERT_FALSE(p.colideHoleAndToken);
  p.collideToken = false;  // the catch
  lvl.frames(2);
  EXPECT_TRUE(p.colideHoleAndToken);
  const float s = token.transform().localScale().x;
  lvl.frames(5);
  // A hole still holding it would have taken off 0.01 in these five frames.
  EXPECT_EQ(token.transform().localScale().x, s) << "the hole lets go";
}

TEST(BlackHole, TheHoleTakesItsLayersFastAndLeavesTheOthers) {
  PortalLevel lvl;
  eng::Object& h = lvl.hole({0, 2});
  lvl.frames(1);
  EXPECT_EQ(h.parent(), lvl.letter) << "it sits on the letter, like a pickup";
  struct Case {
    int layer;
    bool swallowed;
  };
  // The expected outcome is kept beside each object, since the same set is checked twice, early in
  // the shrink and after it.
  std::vector<std::pair<eng::Object*, bool>> things;
  for (const Case& c :
       {Case{11, true}, Case{12, true}, Case{15, true}, Case{13, false}, Case{0, false}}) {
    things.emplace_back(&lvl.drifter("thing" + std::to_string(c.layer), c.layer, {0.1f, 2}, 0.3f),
                        c.swallowed);
  }
  lvl.frames(3);
  for (auto& [o, swallowed] : things) {
    SCOPED_TRACE(o->name);
    if (swallowed)
      EXPECT_LT(o->transform().localScale().x, 0.3f - 0.015f);
    else
      EXPECT_EQ(o->transform().localScale().x, 0.3f);
  }
  // 0.3 down to 0.015 at 0.015 a step: about 19 steps.
  lvl.frames(20);
  // With the 3 frames above this makes 23, four more than the 19 steps needed, which leaves time
  // for the contacts to begin.
  for (auto& [o, swallowed] : things) {
    SCOPED_TRACE(o->name);
    EXPECT_EQ(o->activeSelf(), !swallowed);
  }
}

}  // namespace
