// The rocket's rainbow: in the level's letter, passed between the endless letters from a pool
// of three, and tinted by the shield.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/physics.h"
#include "engine/render/image.h"
#include "engine/render/sprite_renderer.h"
#include "engine/render/texture.h"
#include "engine/world.h"
#include "game/gameplay/player.h"

namespace {

// Each test builds a Rocket, which loads a scene whose Player makes its rainbows from a template
// when it starts: one inside the letter for a level, or three hidden ones in pooledR for endless
// play. The tests then call the Player's rainbow methods directly, or start its colour routines,
// and read the resulting transforms, mask ranges and colours. Time moves in frames of 1/60 s, and
// the static Player::runGame pauses both the turning and the colour changes.
constexpr int RAINBOW_ORDER = -40;

// `endless` picks the mode for the whole fixture. Only a level has a letter from the start, so
// `letter` stays null in endless play, where tests add letters through endlessLetter.
struct Rocket {
  std::unique_ptr<eng::World> world = std::make_unique<eng::World>();
  eng::Scene* scene = nullptr;
  Player* player = nullptr;
  eng::Object* letter = nullptr;

  explicit Rocket(bool endless) {
    Player::runGame = true;
    eng::Object* tpl = &world->createTemplate("Rainbow");
    tpl->tag = "Rainbow";
    tpl->transform().setLocalPosition({0, -0.35f, 0});
    tpl->transform().setLocalScale({0.45f, 0.45f, 1});
    tpl->addComponent<eng::SpriteRenderer>().sortingOrder = RAINBOW_ORDER;
    // tpl and endless are captured by value because the world keeps the callback after this
    // constructor's locals are gone.
    world->registerScene(5, "Rainbow", [=, this](eng::Scene& s) {
      scene = &s;
      if (!endless) {
        letter = &s.createObject("A");
        letter->tag = "Letter";
      }
      eng::Object& r = s.createObject("Player");
      r.addComponent<eng::Rigidbody2D>().setGravityScale(0);
      auto& p = r.addComponent<Player>();
      // Mode and template have to be set before the Player starts, since that is when it makes its
      // rainbows.
      p.infinityLvl = endless;
      p.rainbow = tpl;
      player = &p;
    });
    world->loadSceneAsync(5);
    while (!player || !player->started()) world->step(1.0 / 60.0);
  }
  // One test ends with the game paused, so runGame is set back here for whatever runs next.
  ~Rocket() {
    Player::instance = nullptr;
    Player::runGame = true;
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) world->step(1.0 / 60.0);
  }
  // After the start player->rainbow points to the copy in the scene, not to the template assigned
  // in the constructor, so it is looked up on each call.
  eng::SpriteRenderer& look() { return *player->rainbow->getComponent<eng::SpriteRenderer>(); }

  // An endless letter with its corridor mask, a hidden beam mask and an unrelated mask.
  eng::Object& endlessLetter(const std::string& name) {
    eng::Object& l = scene->createObject(name);
    for (const char* tag : {"LetterVector", "LaserBeamSpawn", "Untagged"}) {
      eng::Object& m = scene->createObject(std::string(tag) + "Mask", &l);
      m.tag = tag;
      m.addComponent<eng::SpriteMask>();
      if (std::string(tag) == "LaserBeamSpawn") m.setActive(false);
    }
    return l;
  }
};

// Hidden masks are searched too, as the beam mask is inactive. Throwing on a missing tag fails the
// test with a clear message and lets callers use a reference.
eng::SpriteMask& maskTagged(eng::Object& letter, const std::string& tag) {
  for (auto* m : letter.getComponentsInChildren<eng::SpriteMask>(true))
    if (m->object().tag == tag) return *m;
  throw std::logic_error("no mask " + tag);
}

TEST(PlayerRainbow, TheLevelRainbowSitsInTheLetterSizedFromItsSpriteWhereAsked) {
  Rocket r(false);
  eng::Object& rainbow = *r.player->rainbow;
  EXPECT_EQ(rainbow.name, "rainbow_0");
  EXPECT_EQ(rainbow.parent(), r.letter);
  EXPECT_TRUE(r.player->pooledR.empty()) << "a level has one rainbow";
  // The letter has no sprite at this point, so there is nothing to size the rainbow from and the
  // template's values stand.
  EXPECT_NEAR(rainbow.transform().localPosition().y, -0.35f, 1e-5f) << "its own local values kept";
  EXPECT_NEAR(rainbow.transform().localScale().x, 0.45f, 1e-5f);

  // A letter whose art reaches 4.5 units above its origin.
  auto tex = eng::Texture::fromImage(eng::Image(200, 900), "tall letter");
  r.letter->addComponent<eng::SpriteRenderer>().sprite =
      eng::Sprite::create(tex, {0, 0, 200, 900}, {0.5f, 0.5f}, 100);
  // Called again now that the letter has a sprite 2 by 9 units in size. Passing true puts the
  // rainbow at the letter's origin, and the scale becomes 0.5 by 0.7 instead of the template's
  // 0.45.
  r.player->placeLevelRainbow(*r.letter, true);
  EXPECT_NEAR(rainbow.transform().localPosition().y, 0, 1e-5f);
  EXPECT_NEAR(rainbow.transform().localScale().x, 0.5f, 1e-5f);
  EXPECT_NEAR(rainbow.transform().localScale().y, 0.7f, 1e-5f);

  // It turns at 70 degrees a second while the game runs, and stands while it does not.
  rainbow.transform().setLocalEulerAngles({0, 0, 0});
  r.frames(30);
  // Thirty frames are half a second, so 70 degrees a second gives 35. Another half second while
  // paused would make it 70.
  EXPECT_NEAR(rainbow.transform().localEulerAngles().z, 35, 0.5f);
  Player::runGame = false;
  r.frames(30);
  EXPECT_NEAR(rainbow.transform().localEulerAngles().z, 35, 0.5f);
}

TEST(PlayerRainbow, EndlessPoolOfThreeGoesToOneLetterEachAndComesBackWhenItLeaves) {
  Rocket r(true);
  auto& pool = r.player->pooledR;
  ASSERT_EQ(pool.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(pool[i]->name, "rainbow_" + std::to_string(i));
    EXPECT_FALSE(pool[i]->activeSelf()) << "waiting for a letter";
    // The orders are -40, -39 and -38. Each rainbow needs its own so that a letter's masks can
    // single it out.
    EXPECT_EQ(pool[i]->getComponent<eng::SpriteRenderer>()->sortingOrder, RAINBOW_ORDER + i);
  }

  std::vector<eng::Object*> letters;
  for (int i = 0; i < 4; ++i) letters.push_back(&r.endlessLetter("L" + std::to_string(i)));
  for (int i = 0; i < 3; ++i) {
    // A leftover angle, as a reused rainbow would have, shows that changeRainbowParent resets the
    // rotation.
    pool[i]->transform().setLocalEulerAngles({0, 0, 123});
    r.player->changeRainbowParent(*letters[i]);
    eng::Object& rb = *pool[i];
    EXPECT_TRUE(rb.activeSelf());
    EXPECT_EQ(rb.parent(), letters[i]) << "one rainbow per call, in pool order";
    EXPECT_NEAR(rb.transform().localPosition().y, 0, 1e-5f);
    EXPECT_NEAR(rb.transform().localEulerAngles().z, 0, 1e-3f);
    EXPECT_NEAR(rb.transform().localScale().x, 0.15f, 1e-5f);
    EXPECT_NEAR(rb.transform().localScale().y, 0.26f, 1e-5f);
    EXPECT_EQ(r.player->infLettParentTrans.get(), letters[i]);
    const eng::SpriteMask& corridor = maskTagged(*letters[i], "LetterVector");
    const eng::SpriteMask& beams = maskTagged(*letters[i], "LaserBeamSpawn");
    EXPECT_TRUE(corridor.isCustomRangeActive && beams.isCustomRangeActive);
    // For the second letter the rainbow is at -39: its corridor mask must cover -39 but not -40,
    // and its beam mask's front is -38.
    EXPECT_TRUE(corridor.affects(RAINBOW_ORDER + i));
    EXPECT_FALSE(corridor.affects(RAINBOW_ORDER + i - 1)) << "the letter below's rainbow";
    EXPECT_EQ(beams.frontSortingOrder, RAINBOW_ORDER + i + 1) << "hidden masks are set too";
    EXPECT_FALSE(maskTagged(*letters[i], "Untagged").isCustomRangeActive);
  }

  r.player->changeRainbowParent(*letters[3]);
  // Endless letters have no sprite renderers of their own, so any found here, hidden or not, would
  // belong to a rainbow.
  EXPECT_TRUE(letters[3]->getComponentsInChildren<eng::SpriteRenderer>(true).empty())
      << "all three in use: none placed";
  // A call that places nothing must also leave the remembered letter alone.
  EXPECT_EQ(r.player->infLettParentTrans.get(), letters[2]);

  pool[1]->setActive(false);  // a rainbow hidden inside, as the pool left it
  // Removing must cope with a rainbow that is already inactive, and must not free those of other
  // letters.
  r.player->removeRainbow(*letters[1]);
  r.player->removeRainbow(*letters[0]);
  EXPECT_FALSE(pool[0]->activeSelf());
  EXPECT_TRUE(pool[2]->activeSelf()) << "another letter's rainbow stays";
  // Both 0 and 1 are free now. Number 1 was released first, yet 0 is taken, so pool order decides
  // and not the order of release.
  r.player->changeRainbowParent(*letters[3]);
  EXPECT_EQ(pool[0]->parent(), letters[3]) << "the first free one in pool order";
  EXPECT_FALSE(pool[1]->activeSelf());
}

TEST(PlayerRainbow, TheShieldTintsTheRainbowBlueAndBackThroughRed) {
  Rocket r(false);
  r.look().color = {1, 0.9f, 0.8f, 1};
  const eng::RoutineHandle blue = r.player->startRoutine(r.player->changeRainbowToBlue());
  // Pausing right after the start leaves just the one step of 0.02 that was already due, 1 to
  // 0.98.
  Player::runGame = false;
  r.frames(20);
  EXPECT_NEAR(r.look().color.r, 0.98f, 1e-4f) << "only the first step ran: the game is paused";
  Player::runGame = true;
  // The remaining 0.98 of red needs about 49 steps, so 70 frames finish the routine.
  r.frames(70);
  EXPECT_FALSE(r.player->isRunning(blue));
  EXPECT_LE(r.look().color.r, 0.0f);
  EXPECT_GE(r.look().color.g, 1.0f);
  EXPECT_GE(r.look().color.b, 1.0f);
  EXPECT_LT(r.look().color.g, 1.01f) << "green and blue stop at full";

  const eng::RoutineHandle normal = r.player->startRoutine(r.player->changeRainbowToNormal());
  std::vector<float> reds;
  for (int i = 0; i < 400 && r.player->isRunning(normal); ++i) {
    r.frames(1);
    // Red is recorded every frame because the way back is not a straight fade: it climbs to about
    // 0.86, drops to about 0.3 and climbs again to 0.9.
    reds.push_back(r.look().color.r);
  }
  ASSERT_FALSE(r.player->isRunning(normal));
  // The first turn downwards, then the lowest point after it.
  auto peak = reds.begin();
  while (peak + 1 != reds.end() && peak[1] >= peak[0]) ++peak;
  // If red only ever rose, the search would stop at the last sample and the dip below would mean
  // nothing.
  ASSERT_NE(peak + 1, reds.end()) << "red never fell back";
  EXPECT_GT(*peak, 0.85f);
  EXPECT_LT(*peak, 0.87f);
  // The search starts at the peak, since the samples before it begin near zero and would otherwise
  // be the minimum.
  const float dip = *std::min_element(peak, reds.end());
  EXPECT_LT(dip, 0.3f + 1e-4f);
  EXPECT_GT(dip, 0.28f);
  EXPECT_GE(reds.back(), 0.9f) << "ends once red is back up";
  EXPECT_NEAR(r.look().color.g, 0.95f, 0.005f);
  EXPECT_NEAR(r.look().color.b, 0.95f, 0.005f);
  EXPECT_FLOAT_EQ(r.look().color.a, 1);
}

TEST(PlayerRainbow, AShieldPickupKeepsTheRainbowBlueForFiveSecondsThenFlickersItBack) {
  Rocket r(false);
  // The Player is given nothing but a name to go by: the object has no tag, collider or script.
  eng::Object& pickup = r.scene->createObject("Magic_Shield");
  r.player->onTriggerWith(pickup);
  ASSERT_TRUE(r.player->shieldActive);
  r.frames(60);
  EXPECT_LE(r.look().color.r, 0.0f) << "blue within the first second";
  // This brings the total to 290 frames, about 4.83 s after the pickup; the next 30 lead to 5.33
  // s, just past the turn.
  r.frames(3 * 60 + 50);
  EXPECT_LE(r.look().color.r, 0.0f) << "still blue just before five seconds";
  r.frames(30);
  EXPECT_GT(r.look().color.r, 0.05f) << "the way back starts at five seconds";
  // At about 7.33 s both the shield and the fade back must be over.
  r.frames(2 * 60);
  EXPECT_FALSE(r.player->shieldActive);
  EXPECT_GE(r.look().color.r, 0.9f) << "back to its own colours after the shield";
  EXPECT_NEAR(r.look().color.g, 0.95f, 0.01f);
}

}  // namespace
