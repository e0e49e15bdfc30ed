// The rocket's magics on a small hand-made level: the reveal order and its look rules, each
// magic's effect on the comets and the later hazards (through their hooks) and its end, the
// shield's visual, the light mask, the pickup's own life and the high-score confetti; and what a
// hit costs when the rocket has a life to spare.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "enemy_test_support.h"
#include "engine/animator.h"
#include "engine/particles.h"
#include "engine/physics.h"
#include "engine/random.h"
#include "engine/render/sprite_renderer.h"
#include "engine/world.h"
#include "game/gameplay/enemy_script.h"
#include "game/gameplay/eye_script.h"
#include "game/gameplay/magic_0_script.h"
#include "game/gameplay/move_letter_token.h"
#include "game/gameplay/particle_system_celebration.h"
#include "game/gameplay/player.h"
#include "game/levels/game_manager.h"

namespace {

using enemytest::cometTemplate;

// What the later hazards were told, through the rocket's hooks.
struct HazardLog {
  // Each call adds its argument, so the tests can check how often a hook was called and in which
  // order, not just its last value.
  std::vector<bool> ufoFreeze, ufoSlow, ellipseMove;
  int ufoGravity = 0, ufoLasers = 0;
  std::vector<std::string> laserCalls;
};

struct MagicLevel {
  std::unique_ptr<eng::World> world = std::make_unique<eng::World>();
  eng::Scene* scene = nullptr;
  Player* player = nullptr;
  eng::Object* letter = nullptr;
  eng::Object* mask = nullptr;
  eng::Object* fire = nullptr;
  eng::Object* shieldTpl = nullptr;
  HazardLog log;

  explicit MagicLevel(std::vector<std::string> magics = {}) {
    // The random generators are seeded and the static player is cleared, so each level starts the
    // same whichever test ran before it.
    eng::seedAll(5);
    Player::runGame = true;
    Player::instance = nullptr;
    eng::Object* comet = &cometTemplate(
        *world, "Comet",
        eng::AnimatorController::Builder("Comet").trigger("fadeOutTr").state("Fly").build());
    shieldTpl = &world->createTemplate("RocketShield");
    shieldTpl->addComponent<eng::SpriteRenderer>();
    // The pointers and the list of magics are captured by copy and only the fixture by pointer, so
    // the builder does not depend on the constructor's locals being alive.
    world->registerScene(5, "Magics", [=, this](eng::Scene& s) {
      scene = &s;
      letter = &s.createObject("Letter_5");
      letter->tag = "Letter";
      eng::Object& r = s.createObject("Player");
      r.addComponent<eng::Rigidbody2D>().setGravityScale(0);
      r.addComponent<eng::CircleCollider2D>().setRadius(0.2f);
      r.addComponent<eng::SpriteRenderer>().color = {0.9f, 0.8f, 0.7f, 1};
      eng::Object& art = s.createObject("RocketArt", &r);
      fire = &s.createObject("fire", &art);
      fire->addComponent<eng::SpriteRenderer>();
      mask = &s.createObject("maskPlayer", &r);
      mask->transform().setLocalScale({2, 2, 1});
      mask->addComponent<eng::Animator>(
          eng::AnimatorController::Builder("Mask").trigger("triggerReverse").state("Idle").build());
      mask->setActive(false);
      auto& p = r.addComponent<Player>();
      p.enemyClass.enemies.push_back(comet);
      // Three comets are pooled but none is spawned, and the respawn time is far longer than a
      // test. The only comets in flight are those a test sends off itself.
      p.enemyClass.amountToPool = 3;
      p.enemyClass.numOfSpawns = 0;
      p.enemyClass.respawnTime = 1000;
      p.rocketShield = shieldTpl;
      // The pickups are hidden children of the letter, and their order in magic_0Objects is the
      // order in which they are revealed.
      for (const std::string& name : magics) {
        eng::Object& m = s.createObject(name, letter);
        m.layer = Magic_0Script::MAGIC_LAYER;
        m.addComponent<Magic_0Script>().whereToSpawn = {{1, 2}, {3, 4}};
        m.setActive(false);
        p.magic_0Objects.push_back(&m);
      }
      player = &p;
    });
    world->loadSceneAsync(5);
    while (!player || !player->started()) world->step(1.0 / 60.0);
    // The hooks are put in after the rocket has started and replace the whole set, so what the
    // magics do to the other hazards ends up in the log.
    Player::MagicHazards h;
    h.ufoFreezeAll = [this](bool f) { log.ufoFreeze.push_back(f); };
    h.ufoSlowOrNot = [this](bool f) { log.ufoSlow.push_back(f); };
    h.ufoChangeGravityAll = [this] { ++log.ufoGravity; };
    h.ufoRemoveLasersAll = [this] { ++log.ufoLasers; };
    h.moveEllipsePathAll = [this](bool m) { log.ellipseMove.push_back(m); };
    // The name prefix stands in for a real laser mover, so plain objects called Mover1 or Mover2
    // are enough for the tests.
    h.isLaserMover = [](eng::Object& o) { return o.name.rfind("Mover", 0) == 0; };
    h.laserSlowOrNot = [this](eng::Object& o, bool slow, float v) {
      log.laserCalls.push_back(o.name + (slow ? " slow " : " fast ") + std::to_string(int(v)));
    };
    h.laserChangeDirection = [this](eng::Object& o) { log.laserCalls.push_back(o.name + " turn"); };
    Player::magicHazards = h;
  }
  ~MagicLevel() {
    // The hooks write into this fixture's log, so they are cleared before it goes, along with the
    // other static pointers and the pause flag.
    Player::magicHazards = {};
    Player::stopEnemy = nullptr;
    Player::instance = nullptr;
    GameManager::instance = nullptr;
    Player::runGame = true;
  }

  // A level controller in the dark look; asleep, so only its look is read.
  void darkLook() {
    eng::Object& holder = scene->createObject("GameManager");
    holder.setActive(false);
    auto& gm = holder.addComponent<GameManager>();
    // A GameManager with normal set to false is what makes the rocket treat the level as dark.
    gm.normal = false;
    GameManager::instance = &gm;
  }
  // A comet on its way (the default path: reversing turns its velocity round).
  EnemyScript& flyingComet(std::size_t i, eng::Vec2 v) {
    // The index has to be below the pool size of 3; at() throws for anything higher.
    eng::Object& e = *player->pooledObjects.at(i);
    e.setActive(true);
    auto& s = *e.getComponent<EnemyScript>();
    s.movePathDirectionLocal = EnemyScript::MOVE_ONLY_TOP;
    e.getComponent<eng::Rigidbody2D>()->setVelocity(v);
    return s;
  }
  eng::Vec2 velocity(std::size_t i) {
    return player->pooledObjects.at(i)->getComponent<eng::Rigidbody2D>()->velocity();
  }
  // The rocket touching a pickup of that name.
  void take(const std::string& name) {
    // The rocket tells the magics apart by the object's name, so a bare object handed straight to
    // its trigger handler is enough.
    eng::Object& o = scene->createObject(name);
    player->onTriggerWith(o);
  }
  void seconds(double s) {
    const int n = static_cast<int>(s * 60 + 0.5);
    for (int i = 0; i < n; ++i) world->step(1.0 / 60.0);
  }
  int shields() const {
    int n = 0;
    // Only direct children of the rocket are counted, hidden ones included, which is how a
    // leftover visual would be noticed.
    for (const auto& c : player->object().children()) n += c->name == "RocketShield" ? 1 : 0;
    return n;
  }
};

// ----- the reveal order -----

TEST(MagicSequence, TheNormalLookSkipsSunAndLightTheDarkLookRevealsEveryEntry) {
  struct Case {
    bool dark;
    std::vector<bool> shownAtEachCatch;
  };
  const std::vector<std::string> order = {"Magic_Sun", "Magic_Freeze", "Magic_Light", "mHeart"};
  for (const Case& c :
       {Case{false, {false, true, false, true}}, Case{true, {true, true, true, true}}}) {
    SCOPED_TRACE(c.dark ? "dark" : "normal");
    MagicLevel l(order);
    if (c.dark) l.darkLook();
    for (std::size_t i = 0; i < order.size(); ++i) {
      SCOPED_TRACE(order[i]);
      // Pickups are allowed again by hand and the shown magic is hidden afterwards, so each round
      // starts the same.
      l.player->allowMagCol = true;
      l.player->revealNextMagic();
      EXPECT_EQ(l.player->magicBr, static_cast<int>(i + 1)) << "skipped entries count too";
      EXPECT_EQ(l.player->magic_0Objects[i]->activeSelf(), c.shownAtEachCatch[i]);
      l.player->magic_0Objects[i]->setActive(false);
    }
    l.player->revealNextMagic();
    EXPECT_EQ(l.player->magicBr, 4) << "past the end nothing more happens";
  }
}

TEST(MagicSequence, TheDarkLookFlashesTheMaskUnlessTheLightIsOn) {
  MagicLevel l({"Magic_Freeze", "Magic_Bomb"});
  l.mask->setActive(true);
  l.darkLook();
  l.player->revealNextMagic();
  l.seconds(0.5);
  EXPECT_GT(l.mask->transform().localScale().x, 10) << "the flash opens the dark";
  l.seconds(3);
  // The mask does not return to the exact scale of 2 it had at first but settles around 2.25,
  // hence the wide tolerance.
  EXPECT_NEAR(l.mask->transform().localScale().x, 2.25f, 0.3f) << "and closes again";

  l.player->lightMagicActive = true;
  const float rest = l.mask->transform().localScale().x;
  l.player->revealNextMagic();
  l.seconds(0.5);
  // With the light on, the mask must keep its exact scale. Only the flash is left out: the second
  // magic is still revealed.
  EXPECT_FLOAT_EQ(l.mask->transform().localScale().x, rest) << "no flash under the light";
  EXPECT_TRUE(l.player->magic_0Objects[1]->activeSelf());
}

TEST(MagicPickup, SitsOnAPointOfTheLetterPopsBackToItsScaleAndHidesAfterSevenSeconds) {
  MagicLevel l({"Magic_Freeze"});
  eng::Object& m = *l.player->magic_0Objects[0];
  m.transform().setLocalScale({0.4f, 0.6f, 1});
  l.player->revealNextMagic();
  ASSERT_TRUE(m.activeSelf());
  EXPECT_EQ(m.parent(), l.letter);
  const eng::Vec3 p = m.transform().localPosition();
  EXPECT_TRUE((p.x == 1 && p.y == 2) || (p.x == 3 && p.y == 4)) << p.x << "," << p.y;
  EXPECT_FLOAT_EQ(m.transform().localScale().x, 0.5f) << "the mean of x and y";
  EXPECT_FLOAT_EQ(m.transform().localScale().y, 0.5f);
  l.seconds(0.3);
  EXPECT_GT(m.transform().localScale().x, 0.52f) << "the pop";
  l.seconds(2);
  EXPECT_FLOAT_EQ(m.transform().localScale().x, 0.5f) << "back at rest";
  // By now 0.3 + 2 + 4.6 = 6.9 s have passed and the pickup is still there; the next 0.2 s take it
  // past 7.
  l.seconds(4.6);
  EXPECT_TRUE(m.activeSelf());
  l.seconds(0.2);
  EXPECT_FALSE(m.activeSelf()) << "not taken within 7 s";
}

// ----- the effects and their ends -----

TEST(MagicFreeze, StopsEverythingGreysTheBeamsAndReleasesOnceSevenSecondsLater) {
  MagicLevel l;
  eng::Object& beam = l.scene->createObject("Beam");
  beam.addComponent<eng::SpriteRenderer>();
  l.player->laserBeamClass.showTime = 2;
  l.player->laserBeamClass.laserBeams = {&beam};
  // Movers are looked for among the letter's children, so this one is created under it.
  l.scene->createObject("Mover1", l.letter);
  EnemyScript& c = l.flyingComet(0, {1, 2});

  l.take("Magic_Freeze");
  EXPECT_TRUE(l.player->freezeActive);
  EXPECT_TRUE(c.freeze);
  EXPECT_EQ(l.velocity(0), (eng::Vec2{0, 0}));
  EXPECT_EQ(beam.getComponent<eng::SpriteRenderer>()->color, (eng::Color{0.7f, 0.7f, 0.7f, 1}));
  EXPECT_EQ(l.log.ufoFreeze, std::vector<bool>{true});
  // The two hooks read their flag in opposite ways: true freezes the UFOs, while false stops the
  // ellipse movers. The release swaps both.
  EXPECT_EQ(l.log.ellipseMove, std::vector<bool>{false});
  // Laser movers have no freeze of their own; they are slowed by a factor of 1000, which leaves a
  // crawl.
  EXPECT_EQ(l.log.laserCalls, std::vector<std::string>{"Mover1 slow 1000"});
  EXPECT_FALSE(l.player->allowMagCol);

  l.seconds(6.9);
  EXPECT_TRUE(l.player->freezeActive);
  l.seconds(0.2);
  EXPECT_FALSE(l.player->freezeActive);
  EXPECT_FALSE(c.freeze);
  EXPECT_EQ(beam.getComponent<eng::SpriteRenderer>()->color, eng::Color::white());
  EXPECT_EQ(l.log.ufoFreeze, (std::vector<bool>{true, false}));
  EXPECT_EQ(l.log.ellipseMove, (std::vector<bool>{false, true}));
  l.seconds(8);
  // After the release one more full period passes without another call, so the end of a freeze
  // does not start a new timer.
  EXPECT_EQ(l.log.ufoFreeze.size(), 2u) << "the release schedules nothing further";
}

TEST(MagicSlowDown, HalvesEveryCometAndEachEndUndoesOneHalving) {
  MagicLevel l;
  EnemyScript& shown = l.flyingComet(0, {2, 4});
  EnemyScript& hidden = *l.player->pooledObjects[1]->getComponent<EnemyScript>();
  shown.enemySpeed = 4;
  hidden.enemySpeed = 6;

  l.take("Magic_SlowDown");
  EXPECT_EQ(l.velocity(0), (eng::Vec2{1, 2}));
  EXPECT_TRUE(shown.slowDownZigZag);
  EXPECT_FLOAT_EQ(shown.enemySpeed, 2);
  // Hidden comets are slowed as well, so one that is sent off while the magic lasts already has
  // the lower speed.
  EXPECT_FLOAT_EQ(hidden.enemySpeed, 3) << "hidden comets too";
  l.seconds(3);
  l.player->allowMagCol = true;
  l.take("Magic_SlowDown");
  EXPECT_FLOAT_EQ(hidden.enemySpeed, 1.5f) << "a second pickup halves again";
  // The pickups came at 0 and 3 s and each lasts 7 s. At 7.1 s the first has ended, so 1.5 is
  // doubled to 3, and at 10.1 s the second brings back 6.
  l.seconds(4.1);
  EXPECT_FLOAT_EQ(hidden.enemySpeed, 3);
  l.seconds(3);
  EXPECT_FLOAT_EQ(hidden.enemySpeed, 6) << "back to its speed before, exactly";
  l.seconds(8);
  EXPECT_FLOAT_EQ(hidden.enemySpeed, 6);
  // Both starts come before both ends: the second pickup neither cancels nor extends the first
  // one's timer.
  EXPECT_EQ(l.log.ufoSlow, (std::vector<bool>{true, true, false, false}));
}

TEST(MagicReverse, TurnsShownCometsUfosAndEveryLaserMoverHiddenOnesIncluded) {
  MagicLevel l;
  l.scene->createObject("Mover1", l.letter);
  l.scene->createObject("Mover2", l.letter).setActive(false);
  l.flyingComet(0, {1, -3});
  l.take("Magic_Switch");
  EXPECT_EQ(l.velocity(0), (eng::Vec2{-1, 3}));
  EXPECT_EQ(l.log.ufoGravity, 1);
  // The hidden Mover2 is turned too, otherwise it would come back moving the old way.
  EXPECT_EQ(l.log.laserCalls, (std::vector<std::string>{"Mover1 turn", "Mover2 turn"}));
  // The list is fixed for the level: a later freeze uses the same movers.
  l.player->allowMagCol = true;
  l.take("Magic_Freeze");
  EXPECT_EQ(l.log.laserCalls.back(), "Mover2 slow 1000");
}

TEST(MagicReverse, TurnsTheTokenRoundOnlyOnceItMayBeCaught) {
  for (bool allowCol : {false, true}) {
    SCOPED_TRACE(allowCol);
    MagicLevel l;
    eng::Object& token = l.scene->createObject("LetterTokenMain");
    auto& body = token.addComponent<eng::Rigidbody2D>();
    // Without gravity the velocity stays exactly as set, so it can be compared for equality after
    // the magic.
    body.setGravityScale(0);
    token.addComponent<MoveLetterToken>().allowCol = allowCol;
    body.setVelocity({2, 1});
    l.player->letterObj = &token;
    l.take("Magic_Switch");
    // A token that may not be caught yet keeps its course; once allowCol is set, both parts of its
    // velocity change sign.
    EXPECT_EQ(body.velocity(), (allowCol ? eng::Vec2{-2, -1} : eng::Vec2{2, 1}));
  }
}

TEST(MagicBomb, FadesShownCometsHidesThemAfterAMomentAndClearsUfoLasers) {
  MagicLevel l;
  EnemyScript& c = l.flyingComet(0, {3, 6});
  l.take("Magic_Bomb");
  EXPECT_FALSE(c.doit);
  EXPECT_TRUE(l.player->pooledObjects[0]->getComponent<eng::Animator>()->getBool("fadeOutTr"));
  // A fading comet drifts on at a third of its speed, (3, 6) / 3 = (1, 2), instead of stopping
  // dead.
  EXPECT_EQ(l.velocity(0), (eng::Vec2{1, 2}));
  EXPECT_EQ(l.log.ufoLasers, 1);
  EXPECT_FALSE(l.player->pooledObjects[1]->activeSelf()) << "hidden ones stay as they are";
  // The comet is hidden around 0.3 s after the bomb: it is still active at 0.25 s and gone at
  // 0.35.
  l.seconds(0.25);
  EXPECT_TRUE(l.player->pooledObjects[0]->activeSelf());
  l.seconds(0.1);
  EXPECT_FALSE(l.player->pooledObjects[0]->activeSelf());
}

TEST(MagicBomb, TheLevelsEndFadesTheCometsWithoutHidingThem) {
  MagicLevel l;
  EnemyScript& c = l.flyingComet(0, {3, 6});
  l.player->nextLevel();
  EXPECT_FALSE(c.doit);
  EXPECT_TRUE(l.player->pooledObjects[0]->getComponent<eng::Animator>()->getBool("fadeOutTr"));
  // Well past the moment at which a bomb would have hidden it, so the end of the level shares the
  // fade but not the hiding.
  l.seconds(0.5);
  EXPECT_TRUE(l.player->pooledObjects[0]->activeSelf()) << "their fade-out is the scene's end";
}

TEST(MagicShield, ASecondShieldRestartsTheSevenSecondsWithOneVisualLeftHiddenAfter) {
  MagicLevel l;
  auto* sprite = l.player->object().getComponent<eng::SpriteRenderer>();
  l.take("Magic_Shield");
  EXPECT_TRUE(l.player->shieldActive);
  // The shield works by switching off the rocket's hits through collideEnemy, which must come back
  // on when the shield ends.
  EXPECT_FALSE(l.player->collideEnemy);
  ASSERT_EQ(l.shields(), 1);
  EXPECT_TRUE(l.player->rocketShield->activeSelf());
  EXPECT_FLOAT_EQ(sprite->color.a, 0.5f);
  EXPECT_FLOAT_EQ(l.fire->getComponent<eng::SpriteRenderer>()->color.a, 0.5f);

  l.seconds(4);
  l.player->allowMagCol = true;
  l.take("Magic_Shield");
  EXPECT_EQ(l.shields(), 1) << "one visual";
  // This is 7.5 s after the first pickup and 3.5 s after the second. An end left over from the
  // first shield would have struck by now.
  l.seconds(3.5);
  EXPECT_TRUE(l.player->shieldActive) << "7 s from the second pickup, not the first";
  EXPECT_TRUE(l.player->rocketShield->activeSelf());
  l.seconds(3.6);
  EXPECT_FALSE(l.player->shieldActive);
  EXPECT_TRUE(l.player->collideEnemy);
  EXPECT_EQ(l.shields(), 1);
  EXPECT_FALSE(l.player->rocketShield->activeSelf()) << "no visual left behind";
  // The rocket gets back its own tint and full opacity, not plain white, so the colour it had
  // before the shield must survive two pickups.
  EXPECT_EQ(sprite->color, (eng::Color{0.9f, 0.8f, 0.7f, 1}));
  EXPECT_FLOAT_EQ(l.fire->getComponent<eng::SpriteRenderer>()->color.a, 1);
}

TEST(MagicLight, GrowsTheMaskHoldsFiveAndAHalfSecondsThenShrinksIt) {
  MagicLevel l;
  l.mask->setActive(true);
  l.take("Magic_Light");
  EXPECT_TRUE(l.player->lightMagicActive);
  l.seconds(3);
  EXPECT_GT(l.mask->transform().localScale().x, 12) << "grown";
  EXPECT_TRUE(l.player->lightMagicActive);
  // 7 s after the pickup: growing took about 1.9 s and the hold lasts until about 7.4. The next
  // check, at 8 s, is past that.
  l.seconds(4);
  EXPECT_TRUE(l.player->lightMagicActive) << "still holding";
  l.seconds(1);
  EXPECT_FALSE(l.player->lightMagicActive) << "about 1.9 s of growing and 5.5 s of holding";
  l.seconds(5);
  EXPECT_NEAR(l.mask->transform().localScale().x, 2.25f, 0.05f) << "back near its rest";
}

TEST(MagicSunMoon, TheMoonShowsTheMaskTheSunReversesItAndPutsTheLightOut) {
  MagicLevel l;
  l.take("Magic_Moon");
  EXPECT_TRUE(l.mask->activeSelf());
  // Pickups are blocked for 0.1 s after each one, so without this wait the next magic would be
  // ignored.
  l.seconds(0.2);
  l.take("Magic_Light");
  l.seconds(1);
  ASSERT_TRUE(l.player->lightMagicActive);
  l.seconds(0.2);
  l.take("Magic_Sun");
  // Only 1.2 s after the pickup, long before the light would end by itself, so it is the sun that
  // puts it out.
  EXPECT_FALSE(l.player->lightMagicActive);
  EXPECT_TRUE(l.mask->getComponent<eng::Animator>()->getBool("triggerReverse"));
}

TEST(MagicPickup, TwoMagicsInOneStepOnlyTheFirstTakesEffect) {
  MagicLevel l;
  l.take("Magic_Freeze");
  // No frame passes between the two, so allowMagCol is still false from the freeze and the shield
  // is dropped, not queued.
  l.take("Magic_Shield");
  EXPECT_TRUE(l.player->freezeActive);
  EXPECT_FALSE(l.player->shieldActive);
  l.seconds(0.15);
  EXPECT_TRUE(l.player->allowMagCol) << "pickups allowed again 0.1 s later";
}

// ----- confetti -----

TEST(Celebration, KeepsFallingWhileTheGameIsPaused) {
  MagicLevel l;
  eng::Object& c = l.scene->createObject("Confetti");
  c.setActive(false);
  auto& ps = c.addComponent<eng::ParticleSystem>();
  // Nothing plays until the celebration is started, so the particles counted later come from
  // startCelebration alone.
  ps.playOnAwake = false;
  ps.rateOverTime = 50;
  ps.startSpeed = 2;
  ps.startLifetime = 10;
  auto& cel = c.addComponent<ParticleSystemCelebration>();
  c.setActive(true);
  l.seconds(0.1);
  ASSERT_FALSE(ps.isPlaying());
  EXPECT_EQ(ParticleSystemCelebration::instance.get(), &cel);
  // The world is still stepped with a time scale of 0, so whatever moves from here on runs on
  // unscaled time.
  l.world->setTimeScale(0);
  cel.startCelebration();
  EXPECT_TRUE(cel.start);
  l.seconds(0.5);
  EXPECT_GT(ps.particleCount(), 5) << "emitting in real time under the pause";
  // Particles live 10 s, so the front one is still the same particle 0.2 s later and its two
  // positions can be compared.
  const eng::Vec3 before = ps.worldPosition(ps.particles().front());
  l.seconds(0.2);
  EXPECT_NE(ps.worldPosition(ps.particles().front()), before);
  l.world->setTimeScale(1);
  // The fixture does not clear this static pointer, so the test does it before its world goes.
  ParticleSystemCelebration::instance = nullptr;
}

// ----- hits -----

TEST(Hit, ASpareLifeFadesTheCometAndTheRocketCanBeHitAgainAMomentLater) {
  MagicLevel l;
  l.player->hasExtraLife = true;
  EnemyScript& c = l.flyingComet(0, {3, 6});
  eng::Object& comet = *l.player->pooledObjects[0];
  l.player->onTriggerWith(comet);
  EXPECT_FALSE(l.player->hasExtraLife);
  EXPECT_FALSE(l.player->collideEnemy);
  EXPECT_FALSE(c.doit) << "the comet stops its own flight";
  EXPECT_TRUE(comet.getComponent<eng::Animator>()->getBool("fadeOutTr"));
  // The same slowing to a third as after a bomb, and the comet is hidden about 0.3 s later here
  // too.
  EXPECT_EQ(l.velocity(0), (eng::Vec2{1, 2}));
  for (auto* eye : comet.getComponentsInChildren<EyeScript>(true))
    EXPECT_EQ(eye->object().getComponent<eng::SpriteRenderer>()->color.a, 0) << "eyes shut";

  // A second comet in the same moment meets the rocket between lives and is ignored.
  l.flyingComet(1, {1, 1});
  // collideEnemy is still false from the first hit and no frame has passed, so this comet costs
  // nothing and is not made to fade.
  l.player->onTriggerWith(*l.player->pooledObjects[1]);
  EXPECT_FALSE(l.player->pooledObjects[1]->getComponent<eng::Animator>()->getBool("fadeOutTr"));

  // The moment between lives is far shorter than the comet's fade: the rocket can be hit again
  // while that comet is still visible.
  l.seconds(0.05);
  EXPECT_TRUE(l.player->collideEnemy);
  l.seconds(0.3);
  EXPECT_FALSE(comet.activeSelf());
}

TEST(Hit, AUfoShotWithASpareLifeIsHiddenAndAShieldIgnoresEveryHit) {
  MagicLevel l;
  l.player->hasExtraLife = true;
  eng::Object& shot = l.scene->createObject("UfoLaser");
  shot.tag = "LaserUfoObj";
  l.player->onTriggerWith(shot);
  EXPECT_FALSE(shot.activeSelf());
  EXPECT_FALSE(l.player->hasExtraLife);

  // Lets the moment between lives run out, so that it is the shield, and not the earlier hit, that
  // makes the rocket ignore the comet.
  l.seconds(0.05);
  l.take("Magic_Shield");
  l.flyingComet(0, {3, 6});
  l.player->onTriggerWith(*l.player->pooledObjects[0]);
  EXPECT_TRUE(l.player->pooledObjects[0]->activeSelf());
  EXPECT_FALSE(l.player->pooledObjects[0]->getComponent<eng::Animator>()->getBool("fadeOutTr"));
}

TEST(Hit, ABeamWithASpareLifePutsEveryTimedBeamOutForAWholeHideTime) {
  MagicLevel l;
  std::vector<eng::Object*> beams;
  for (int i = 0; i < 2; ++i) {
    eng::Object& b = l.scene->createObject("LaserBeam");
    b.tag = "EnemyObj";
    b.addComponent<eng::SpriteRenderer>();
    b.addComponent<eng::BoxCollider2D>().setIsTrigger(true);
    l.player->laserBeamClass.laserBeams.push_back(&b);
    beams.push_back(&b);
  }
  // With these times a fresh cycle means 3 s dark followed by 2 s lit, counted from the hit.
  l.player->laserBeamClass.showTime = 2;
  l.player->laserBeamClass.hideTime = 3;
  auto lit = [&](eng::Object& b) {
    return b.getComponent<eng::SpriteRenderer>()->enabled() &&
           b.getComponent<eng::BoxCollider2D>()->enabled();
  };
  // Not simply the opposite of lit: both the sprite and the box must be off, so a beam that is
  // only half switched fails both checks.
  auto dark = [&](eng::Object& b) {
    return !b.getComponent<eng::SpriteRenderer>()->enabled() &&
           !b.getComponent<eng::BoxCollider2D>()->enabled();
  };
  l.player->hasExtraLife = true;
  l.player->onTriggerWith(*beams[0]);
  EXPECT_FALSE(l.player->hasExtraLife);
  // Only the first beam was touched, but the timed beams share one cycle and go dark together.
  EXPECT_TRUE(dark(*beams[0]) && dark(*beams[1]));
  EXPECT_TRUE(beams[0]->activeSelf()) << "a beam is switched off, never hidden";
  l.seconds(2.9);
  EXPECT_TRUE(dark(*beams[0]) && dark(*beams[1]));
  l.seconds(0.2);
  EXPECT_TRUE(lit(*beams[0]) && lit(*beams[1])) << "the cycle started over at the hit";
  l.seconds(2);
  // The time is now 5.1 s: the beams were lit from 3 to 5 and are dark again, so the cycle goes on
  // by itself after the restart.
  EXPECT_TRUE(dark(*beams[0]) && dark(*beams[1]));
}

}  // namespace
