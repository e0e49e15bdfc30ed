// The real levels' timed beams as the rocket switches them: on and off on the level's own
// times, held and greyed by the freeze, and a lit beam costs a life. And once a level's last
// token is caught, no protection that runs out lets a comet hurt the rocket again.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "content/levels.h"
#include "engine/random.h"
#include "level_fixture.h"

namespace {

using leveltest::LevelMode;

class RealLevel : public LevelMode {
 protected:
  // Level n from the map, with no comets sent: what happens here is the beams' doing.
  void open(int n) {
    eng::seedAll(static_cast<std::uint64_t>(n));
    storeUser(n);
    start(true, true);
    play(n);
    quiet();
  }
  void quiet() {
    player().enemyClass.numOfSpawns = 0;
    for (auto& e : player().pooledObjects)
      if (e) e->setActive(false);
  }
  // Frames in which the flying token cannot be caught by chance; whether it could be caught
  // is left as the game has it.
  void calm(int n) {
    for (int i = 0; i < n; ++i) {
      const bool ready = player().collideToken;
      player().collideToken = false;
      frames(1);
      player().collideToken = player().collideToken || ready;
    }
  }
  void calmSeconds(double s) { calm(static_cast<int>(s * 60 + 0.5)); }

  std::vector<eng::Object*> beams() {
    std::vector<eng::Object*> out;
    for (auto& b : player().laserBeamClass.laserBeams) out.push_back(b.get());
    return out;
  }
  // Lit (sprite and collider on) or dark (both off); anything else is a fault.
  bool lit() {
    const auto bs = beams();
    EXPECT_FALSE(bs.empty());
    int on = 0;
    for (eng::Object* b : bs) {
      const bool sprite = b->getComponent<eng::SpriteRenderer>()->enabled();
      const bool box = b->getComponent<eng::BoxCollider2D>()->enabled();
      EXPECT_EQ(sprite, box) << "a beam's picture and its collider go together";
      EXPECT_TRUE(b->activeInHierarchy()) << "a beam is switched, never hidden";
      on += box ? 1 : 0;
    }
    EXPECT_TRUE(on == 0 || on == static_cast<int>(bs.size())) << "the beams switch together";
    return on > 0;
  }
  // Frames until the beams are `on`, at most `limit`; -1 if they never get there.
  int untilLit(bool on, int limit) {
    for (int f = 0; f < limit; ++f) {
      if (lit() == on) return f;
      calm(1);
    }
    return -1;
  }
  eng::Color colour() { return beams().front()->getComponent<eng::SpriteRenderer>()->color; }
  // The rocket put down on the first beam.
  void onTheBeam() {
    const eng::Vec3 at = beams().front()->transform().position();
    player().transform().setPosition({at.x, at.y, player().transform().position().z});
  }
};

TEST_F(RealLevel, TimedBeamsSwitchOnTheirTimesFreezeGreysThemAndALitBeamCostsALife) {
  for (int level : {14, 83}) {
    SCOPED_TRACE("level " + std::to_string(level));
    const content::LaserBeamClassDef& def = content::findLevel(level)->laserBeamClass;
    const int show = static_cast<int>(def.showTime * 60),
              hide = static_cast<int>(def.hideTime * 60);
    open(level);
    ASSERT_EQ(beams().size(), def.laserBeams.size()) << "the scene's beams reach the rocket";

    // Dark at the start, then lit for the show time and dark for the hide time, twice over.
    EXPECT_FALSE(lit());
    ASSERT_GE(untilLit(true, hide), 0) << "lit within the first hide time";
    for (int cycle = 0; cycle < 2; ++cycle) {
      EXPECT_NEAR(untilLit(false, show + 10), show, 1) << "cycle " << cycle;
      EXPECT_NEAR(untilLit(true, hide + 10), hide, 1) << "cycle " << cycle;
    }

    // The freeze greys them and holds them lit for its seven seconds, far past the show time.
    player().freezeEnemies(true);
    EXPECT_EQ(colour(), (eng::Color{0.7f, 0.7f, 0.7f, 1}));
    for (int f = 0; f < 60 * 7 - 5; ++f) {
      calm(1);
      if (!lit()) FAIL() << "switched off " << f << " frames into the freeze";
    }
    calm(10);
    EXPECT_EQ(colour(), eng::Color::white());
    // The cycle ran on under the freeze, so the next switch-off is at most a cycle away.
    ASSERT_GE(untilLit(false, show + hide + 10), 0) << "switching again after the freeze";

    // Touching a lit beam with a spare life: the heart goes, every beam goes dark for a whole
    // hide time, and the level goes on.
    ASSERT_GE(untilLit(true, hide + 10), 0);
    calm(5);
    eng::Ref<Player> rocket = Player::instance;
    player().heartMagicRegularLvl(true);
    onTheBeam();
    calm(2);
    EXPECT_FALSE(player().hasExtraLife);
    EXPECT_FALSE(lit());
    EXPECT_EQ(user().numOfDeathOnLvl, 0);
    // Still on the beam when it lights again, without a spare life: the level starts over.
    EXPECT_NEAR(untilLit(true, hide + 10), hide - 1, 2) << "a whole hide time from the hit";
    calm(3);
    EXPECT_EQ(user().diedOnWhatLvl, level);
    EXPECT_EQ(user().numOfDeathOnLvl, 1);
    seconds(1.5);
    ASSERT_TRUE(Player::instance);
    EXPECT_NE(Player::instance.get(), rocket.get()) << "the level was loaded again";
    EXPECT_TRUE(loaded(level));
  }
}

// A level completed while a protection still runs: the shield running out, or the short
// protection after a hit on the spare life, must not let a comet record a death (game-over
// sound, death count, restart) on the level that is already done.
TEST_F(RealLevel, NoProtectionThatRunsOutAfterTheLastTokenLetsACometKill) {
  enum class Protection { Shield, HitOnTheSpareLife };
  for (Protection p : {Protection::Shield, Protection::HitOnTheSpareLife}) {
    SCOPED_TRACE(p == Protection::Shield ? "shield" : "hit on the spare life");
    open(12);  // "I": two tokens, the shield revealed by the first
    eng::Ref<Player> rocket = Player::instance;
    auto catchWhenReady = [&] {
      for (int i = 0; i < 200 && !(player().collideToken && player().letterObj &&
                                   player().letterObj->activeSelf());
           ++i)
        calm(1);
      ASSERT_TRUE(player().collideToken);
      player().onTriggerWith(*player().letterObj);
    };
    auto cometOnTheRocket = [&](std::size_t i) {
      eng::Object& comet = *player().pooledObjects.at(i);
      comet.setActive(true);
      comet.transform().setPosition(player().transform().position());
      comet.getComponent<eng::Rigidbody2D>()->setVelocity({0, 0});
    };
    catchWhenReady();
    if (p == Protection::Shield) {
      eng::Object& shield = obj("Magic_Shield");
      ASSERT_TRUE(shield.activeSelf()) << "revealed by the first token";
      player().onTriggerWith(shield);
      ASSERT_TRUE(player().shieldActive);
      calmSeconds(6.8);
      catchWhenReady();  // the last token, 0.2 s before the shield ends
      calmSeconds(0.3);
      EXPECT_FALSE(player().shieldActive) << "the shield has run out";
    } else {
      calmSeconds(1.6);  // the token is back
      player().heartMagicRegularLvl(true);
      cometOnTheRocket(0);
      calm(1);
      ASSERT_FALSE(player().hasExtraLife) << "the comet took the spare life";
      catchWhenReady();  // the last token within the protection's 0.01 s
      calm(3);           // the protection has run out; the first comet still overlaps the rocket
    }
    ASSERT_EQ(Player::instance.get(), rocket.get()) << "still the completed level";
    EXPECT_FALSE(player().collideEnemy);
    cometOnTheRocket(1);
    calm(3);
    EXPECT_EQ(user().numOfDeathOnLvl, 0);
    EXPECT_EQ(user().diedOnWhatLvl, 0);
    seconds(1.5);
    EXPECT_EQ(gm().currentLevel, 13) << "the next level, not a restart";
    EXPECT_TRUE(loaded(13));
    EXPECT_FALSE(loaded(12));
  }
}

}  // namespace
