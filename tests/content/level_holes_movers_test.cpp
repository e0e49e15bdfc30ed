// Real levels with portals, black holes, spike balls and ellipse movers as their scenes wire
// them: the rocket goes through a portal to its exit, falls into a hole and the level restarts
// once it has been swallowed (at once when shielded), the hole swallows the token, the spike ball
// tumbles down its letter and hurts, the spikes and the turning beams' ends ride their ellipses
// and the freeze holds them.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>

#include "content/levels.h"
#include "content/scenes.h"
#include "engine/world.h"
#include "game/gameplay/magic_0_script.h"
#include "game/gameplay/move_ellipse_path.h"
#include "game/gameplay/player.h"
#include "game/gameplay/spike_ball.h"
#include "level_fixture.h"

namespace {

using leveltest::LevelMode;

// A level alone, without the menu and the map: enough for what the level itself does.
struct BareLevel {
  eng::World world;
  Player* player = nullptr;

  // The scenes have to be registered before the load is asked for. The load gets at most ten
  // steps; if no rocket has come up by then, player stays null, so each test asserts it before
  // use. The second loop waits until the rocket has started, so a test never meets it half set up.
  // The fixed seed makes runs repeatable.
  explicit BareLevel(int level) {
    eng::seedAll(7);
    Player::runGame = true;
    content::registerScenes(world);
    auto op = world.loadSceneAsync(level);
    for (int i = 0; i < 10 && !op->isDone; ++i) world.step();
    player = Player::instance.get();
    if (player)
      while (!player->started()) world.step();
  }
  // These statics outlive the level. The body runs before the world member is destroyed, so the
  // references are dropped while their objects still exist, and the next test starts with the game
  // running.
  ~BareLevel() {
    Player::instance = nullptr;
    Player::stopEnemy = nullptr;
    Player::magicHazards = {};
    Player::runGame = true;
  }
  // Steps of a sixtieth of a second, so frame counts in the tests read as time: 90 frames are 1.5
  // seconds.
  void frames(int n) {
    for (int i = 0; i < n; ++i) world.step(1.0 / 60.0);
  }
  // Throws instead of returning null, so a misspelt or absent name fails the test with that name
  // in the message.
  eng::Object& obj(const std::string& name) {
    eng::Object* o = world.findIncludingHidden(name);
    if (!o) throw std::runtime_error("the level has no " + name);
    return *o;
  }
};

eng::Vec2 xy(const eng::Object& o) {
  const eng::Vec3 p = o.transform().position();
  return {p.x, p.y};
}

TEST(LevelPortals, FlyingIntoEachEntryCarriesTheRocketToItsOwnExit) {
  // The suffix picks the portal pair: "" joins tFromObj with tToObj, "2" joins tFromObj2 with
  // tToObj2. Each pair gets a level of its own, so the first trip can't affect the second.
  for (const char* pair : {"", "2"}) {
    SCOPED_TRACE(pair);
    BareLevel lvl(40);
    ASSERT_NE(lvl.player, nullptr);
    Player& p = *lvl.player;
    eng::Object& in = lvl.obj("tFromObj" + std::string(pair));
    const eng::Vec2 to = xy(lvl.obj("tToObj" + std::string(pair)));
    p.transform().setPosition(in.transform().position());
    lvl.frames(2);
    ASSERT_TRUE(p.scaleUpDownActive) << "the entry's trigger starts the teleport";
    // Stops at the frame the teleport ends, or after 200 frames; the expectation below tells the
    // two apart.
    for (int i = 0; i < 200 && p.scaleUpDownActive; ++i) lvl.frames(1);
    EXPECT_FALSE(p.scaleUpDownActive);
    EXPECT_NEAR(xy(p.object()).x, to.x, 0.02);
    EXPECT_NEAR(xy(p.object()).y, to.y, 0.02);
    // Compared exactly: a rocket left even slightly off its original size would show here, and
    // repeated trips could add up.
    EXPECT_EQ(p.transform().localScale().x, p.pscaleOG);
    EXPECT_TRUE(p.allowMovePlayer);
  }
}

TEST(LevelBlackHoles, TheHoleSitsOnItsSpotAndSwallowsTheToken) {
  BareLevel lvl(62);
  ASSERT_NE(lvl.player, nullptr);
  const content::LevelDef& def = *content::findLevel(62);
  lvl.frames(10);  // the hole takes its spot once the rocket has found the letter
  eng::Object& hole = lvl.obj("blackHole");
  ASSERT_NE(hole.getComponent<Magic_0Script>(), nullptr);
  EXPECT_EQ(hole.parent(), lvl.player->letterAlphabet.get());
  // The table's spot is a world position, although the hole hangs under the letter.
  EXPECT_EQ(xy(hole), def.blackHoles[0].whereToSpawn[0]);

  lvl.frames(60);  // the token flies after a second
  Player& p = *lvl.player;
  ASSERT_TRUE(p.letterObj && p.letterObj->activeSelf());
  eng::Object& token = *p.letterObj;
  token.transform().setPosition(hole.transform().position());
  // Without its own speed the token stays on the hole instead of flying off before the contact is
  // seen.
  token.getComponent<eng::Rigidbody2D>()->setVelocity({0, 0});
  lvl.frames(3);
  // The flag stays false during the swallow and turns true by the time the token is hidden.
  EXPECT_FALSE(p.colideHoleAndToken);
  for (int i = 0; i < 60 && token.activeSelf(); ++i) lvl.frames(1);
  EXPECT_FALSE(token.activeSelf());
  EXPECT_TRUE(p.colideHoleAndToken);
  // Half a second plus the level's reuse time, with five frames to spare: a reuse time of 2 would
  // give 60 * 2.5 + 5 = 155 frames.
  lvl.frames(static_cast<int>(60 * (0.5 + def.letterClass.reuseTokenTime)) + 5);
  EXPECT_TRUE(token.activeSelf()) << "back like a caught one";
  EXPECT_GT(token.transform().localScale().x, 0.05f) << "at its flying size";
}

TEST_F(LevelMode, ARocketInABlackHoleIsSwallowedBeforeTheLevelRestartsAShieldedOneDiesAtOnce) {
  storeUser(62);
  start(true, true);
  play(62);
  seconds(0.2);
  // Kept to tell the old rocket from the one the reload makes, since Player::instance then points
  // to the new one.
  eng::Ref<Player> first = Player::instance;
  eng::Object& hole = obj("blackHole");
  first->transform().setPosition(hole.transform().position());
  frames(3);
  EXPECT_FALSE(first->collideEnemy);
  EXPECT_FALSE(first->allowMovePlayer);
  EXPECT_LT(first->transform().localScale().x, first->pscaleOG);
  EXPECT_EQ(user().numOfDeathOnLvl, 0) << "not before the swallow ends";
  // 0.3 down to 0.015 at 0.015 a step, then the reload.
  seconds(1.5);
  EXPECT_EQ(user().diedOnWhatLvl, 62);
  EXPECT_EQ(user().numOfDeathOnLvl, 1);
  ASSERT_TRUE(Player::instance);
  EXPECT_NE(Player::instance.get(), first.get()) << "the level was loaded again";

  Player& again = *Player::instance;
  again.shieldActive = true;
  again.collideEnemy = false;
  // Read before the move. An unchanged scale together with a second death after only two frames
  // shows that the swallow was skipped, not merely shortened.
  const float s = again.transform().localScale().x;
  // Looked up again because the earlier hole belonged to the scene that the restart replaced.
  again.transform().setPosition(obj("blackHole").transform().position());
  frames(2);
  EXPECT_EQ(user().numOfDeathOnLvl, 2);
  EXPECT_EQ(again.transform().localScale().x, s) << "no fall for a shielded rocket";
}

TEST(LevelSpikeBalls, TheBallTumblesDownItsLetterWithItsScript) {
  BareLevel lvl(67);
  ASSERT_NE(lvl.player, nullptr);
  eng::Object& ball = lvl.obj("SpikeBall");
  auto* s = ball.getComponent<SpikeBall>();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->lvl, "sr11");
  EXPECT_EQ(s->rb.get(), ball.getComponent<eng::Rigidbody2D>());
  const float y0 = xy(ball).y;
  // Up to four seconds for the first touch; the loop ends early so that the height is read right
  // at the landing.
  for (int i = 0; i < 240 && s->numTouchedLetter == 0; ++i) lvl.frames(1);
  EXPECT_GE(s->numTouchedLetter, 1) << "it lands on the letter";
  EXPECT_LT(xy(ball).y, y0);
}

TEST_F(LevelMode, TheSpikesOfASpikeBallHurtTheRocket) {
  storeUser(67);
  start(true, true);
  play(67);
  seconds(0.2);
  eng::Object& ball = obj("SpikeBall");
  // The ball tumbles down inside its letter: hold it where it is, the rocket just above it.
  auto* body = ball.getComponent<eng::Rigidbody2D>();
  body->setGravityScale(0);
  body->setVelocity({0, 0});
  player().transform().setPosition(ball.transform().position() + eng::Vec3{0, 0.35f, 0});
  frames(3);
  // Exactly one, so a contact lasting several frames must not be counted again.
  EXPECT_EQ(user().numOfDeathOnLvl, 1);
}

TEST(LevelEllipseMovers, SpikesRideTheirEllipsesSpinAndTheFreezeHoldsThem) {
  BareLevel lvl(60);
  ASSERT_NE(lvl.player, nullptr);
  // at(0) throws if the table lists no mover, rather than reading past the end.
  const content::EllipseMoverDef& e = content::findLevel(60)->ellipseMovers.at(0);
  eng::Object& spike = lvl.obj("EllipseSpike0");
  auto* m = spike.getComponent<MoveEllipsePath>();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(MoveEllipsePath::instance.get(), m);
  lvl.frames(90);
  const eng::Vec2 c = e.centre();
  const eng::Vec2 at = xy(spike);
  // The angle comes from the mover's own alpha, not from elapsed time, so the check holds at any
  // speed. At angle 0 the point is (c.x + halfWidth, c.y), which is why leaving the start is
  // judged by the distance in y.
  const float t = m->alpha * MoveEllipsePath::ANGLE_PER_ALPHA;
  EXPECT_NEAR(at.x, c.x + e.halfWidth() * std::cos(t), 1e-3);
  EXPECT_NEAR(at.y, c.y + e.halfHeight() * std::sin(t), 1e-3);
  EXPECT_GT(std::abs(at.y - c.y), 0.05f) << "it has left its start";
  EXPECT_GT(m->rotStart, 0);

  lvl.player->freezeEnemies(true);
  // Taken right after the freeze and compared exactly, so even a slow creep would fail. The two
  // waits below make eight seconds in all, enough for the freeze to run out by itself.
  const eng::Vec2 held = xy(spike);
  lvl.frames(60);
  EXPECT_EQ(xy(spike), held);
  lvl.frames(7 * 60);
  EXPECT_NE(xy(spike), held) << "on its way again when the freeze ends";
}

TEST(LevelEllipseMovers, TheTurningBeamsEndsRideTheirCircles) {
  BareLevel lvl(43);
  ASSERT_NE(lvl.player, nullptr);
  const content::RotateLaserBeamDef& r = content::findLevel(43)->rotatingBeams.at(0);
  eng::Object& group = lvl.obj("RotatingBeam0");
  // Both arrays share an index, so each end is measured against its own circle.
  const content::EllipseMoverDef* defs[] = {&r.g1, &r.g2};
  eng::Object* ends[] = {group.findChild("g1"), group.findChild("g2")};
  eng::Vec2 start[2];
  for (int k = 0; k < 2; ++k) {
    ASSERT_NE(ends[k], nullptr);
    ASSERT_NE(ends[k]->getComponent<MoveEllipsePath>(), nullptr);
    EXPECT_EQ(ends[k]->parent(), &group) << "a beam end stays with its beam";
    start[k] = xy(*ends[k]);
  }
  lvl.frames(60);
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(k);
    const eng::Vec2 c = defs[k]->centre();
    const eng::Vec2 at = xy(*ends[k]);
    // For a circle half the width is the radius. An end that never moved would pass this too,
    // hence the check on the distance from its start.
    EXPECT_NEAR(std::hypot(at.x - c.x, at.y - c.y), defs[k]->halfWidth(), 1e-3);
    EXPECT_GT(std::hypot(at.x - start[k].x, at.y - start[k].y), 0.05f);
  }
}

}  // namespace
