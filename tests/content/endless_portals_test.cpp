// The portals of the endless run through the real scene 2: both tables against the letter
// shapes' own spots, the queue of letter pairs, and the rocket carried from letter to letter.
#include "endless_fixture.h"

#include <cmath>
#include <set>

#include "content/letters/endless_shapes.h"

namespace {

// Whether p is one of the spots (a point, or on the segment where the table draws a coordinate).
bool onSpots(eng::Vec2 p, const std::vector<letters::PortalSpot>& spots) {
  for (const auto& s : spots) {
    const double fx = s.from.x, fy = s.from.y, tx = s.to.x, ty = s.to.y;
    const double lo = std::min(fx, tx) - 1e-4, hi = std::max(fx, tx) + 1e-4;
    if (std::abs(p.y - fy) < 1e-4 && std::abs(fy - ty) < 1e-9 && p.x >= lo && p.x <= hi)
      return true;
  }
  return false;
}

// Every point the controller hands out is one the shapes were drawn around, and every spot of
// the shapes is handed out: the tables and the shapes agree letter by letter.
TEST_F(EndlessRun, BothTablesMatchTheShapesSpots) {
  startRun();
  for (char c = 'A'; c <= 'Z'; ++c) {
    eng::Object& shape = *hs().englishLetters[static_cast<std::size_t>(c - 'A')];
    const auto& entries = letters::endlessEntrySpots(c);
    const auto& exits = letters::endlessExitSpots(c);
    std::set<std::pair<int, int>> entrySeen, exitSeen;
    for (int i = 0; i < 200; ++i) {
      const eng::Vec2 e = hs().getXYpos(shape);
      const eng::Vec2 x = hs().getExitPos(shape);
      ASSERT_TRUE(onSpots(e, entries)) << c << " entry " << e.x << "," << e.y;
      ASSERT_TRUE(onSpots(x, exits)) << c << " exit " << x.x << "," << x.y;
      entrySeen.insert({static_cast<int>(std::lround(e.x * 100)), static_cast<int>(e.y * 100)});
      exitSeen.insert({static_cast<int>(std::lround(x.x * 100)), static_cast<int>(x.y * 100)});
    }
    // Each fixed choice is drawn (a random coordinate gives many different points).
    EXPECT_GE(entrySeen.size(), entries.size()) << c;
    EXPECT_GE(exitSeen.size(), exits.size()) << c;
  }
  // G offers three exits, O one; an object named outside A to Z gets the origin.
  std::set<std::pair<float, float>> g;
  for (int i = 0; i < 100; ++i) {
    const eng::Vec2 x = hs().getExitPos(*hs().englishLetters[6]);
    g.insert({x.x, x.y});
  }
  EXPECT_EQ(g.size(), 3u);
  eng::Object& other = world->sceneByBuildIndex(2)->createObject("7up");
  EXPECT_EQ(hs().getXYpos(other), (eng::Vec2{0, 0}));
  EXPECT_EQ(hs().getExitPos(other), (eng::Vec2{0, 0}));
}

// Pairs wait while the exit portal is in use and are served strictly in order.
TEST_F(EndlessRun, QueuedPairsWaitForTheExitPortalAndGoInOrder) {
  startRun("CAT");
  eng::Object* c = hs().curLetter.get();
  hs().enableNextLetter(*c);
  eng::Object* a = hs().portalsUpcoming.back().newObject.get();
  hs().enableNextLetter(*a);
  eng::Object* t = hs().portalsUpcoming.back().newObject.get();
  ASSERT_EQ(hs().portalsUpcoming.size(), 2u);
  EXPECT_EQ(a->name, "A");
  EXPECT_EQ(t->name, "T");
  hs().checkForNextPortal();
  EXPECT_EQ(hs().portal1->parent(), c);
  EXPECT_EQ(hs().portal2->parent(), a);
  EXPECT_TRUE(hs().portal1->activeInHierarchy());
  EXPECT_EQ(hs().portalsUpcoming.size(), 1u);
  const eng::Vec3 exit = hs().portal1->transform().localPosition();
  EXPECT_NEAR(exit.x, 1.56f, 1e-4f);  // C's one exit
  EXPECT_NEAR(exit.y, -2.33f, 1e-4f);
  hs().checkForNextPortal();  // the exit portal is still in use
  EXPECT_EQ(hs().portal1->parent(), c);
  EXPECT_EQ(hs().portalsUpcoming.size(), 1u);
  // The letter of the exit portal goes past the top zone and is hidden: the way is clear.
  c->setActive(false);
  hs().checkForNextPortal();
  EXPECT_EQ(hs().portal1->parent(), a);
  EXPECT_EQ(hs().portal2->parent(), t);
  EXPECT_TRUE(hs().portalsUpcoming.empty());
}

// In the running scene: the middle zone sets the portals up, the rocket flies into the exit
// portal and comes out at the entry portal of the next letter, which it is then in.
TEST_F(EndlessRun, PortalsCarryTheRocketFromLetterToLetter) {
  startRun("CAT");
  hs().heartNum = 1000;
  eng::Object* first = hs().curLetter.get();
  ASSERT_EQ(first->name, "C");
  for (int f = 0; f < 60 * 12 && !hs().portal1->activeInHierarchy(); ++f) frames(1);
  ASSERT_TRUE(hs().portal1->activeInHierarchy()) << "the middle zone set the portals up";
  EXPECT_EQ(hs().portal1->parent(), first);
  eng::Object* next = hs().portal2->parent();
  EXPECT_EQ(next->name, "A");
  // Into the exit portal.
  player().transform().setPosition(hs().portal1->transform().position());
  for (int f = 0; f < 60 * 4 && hs().lettersPassed == 0; ++f) frames(1);
  EXPECT_EQ(hs().lettersPassed, 1);
  EXPECT_EQ(hs().curLetter.get(), next);
  EXPECT_FALSE(hs().portal1->activeSelf()) << "hidden after the jump";
  // The rocket is inside A now, near its entry point.
  const eng::Vec3 local = next->transform().inverseTransformPoint(player().transform().position());
  EXPECT_LT(std::hypot(local.x - 0, local.y - 2.6f), 1.0f) << local.x << "," << local.y;
  EXPECT_FALSE(hs().runEnded);
}

// Three jumps in a row: each exit portal comes back open under its new letter (the closing look
// of the jump before must not stay on it) and carries the rocket into the next letter.
TEST_F(EndlessRun, ThreeJumpsInARow) {
  startRun();
  hs().heartNum = 1000;
  for (int jump = 1; jump <= 3; ++jump) {
    for (int f = 0; f < 60 * 20 && !hs().portal1->activeInHierarchy(); ++f) frames(1);
    ASSERT_TRUE(hs().portal1->activeInHierarchy()) << "jump " << jump;
    eng::Object* from = hs().portal1->parent();
    eng::Object* to = hs().portal2->parent();
    ASSERT_EQ(from, hs().curLetter.get()) << "jump " << jump;
    frames(1);
    EXPECT_NEAR(hs().portal1->transform().localScale().x, 1, 1e-4f) << "jump " << jump;
    EXPECT_NEAR(hs().portal2->transform().localScale().x, 1, 1e-4f) << "jump " << jump;
    player().transform().setPosition(hs().portal1->transform().position());
    for (int f = 0; f < 60 * 4 && hs().lettersPassed < jump; ++f) frames(1);
    ASSERT_EQ(hs().lettersPassed, jump);
    EXPECT_EQ(hs().curLetter.get(), to) << "jump " << jump;
    // The rocket came out inside the new letter, near its entry portal.
    const eng::Vec3 local = to->transform().inverseTransformPoint(player().transform().position());
    const eng::Vec3 entry = hs().portal2->transform().localPosition();
    EXPECT_LT(std::hypot(local.x - entry.x, local.y - entry.y), 1.0f) << "jump " << jump;
  }
  EXPECT_FALSE(hs().runEnded);
}

}  // namespace

namespace {

// The middle zone opens the exit portal as early as lets the entry portal show: the next letter's
// entry is on screen, and the spikes are at least four seconds from the exit. (The S, turned half
// a way, has its entry at its foot and its exit at its head, and is left out.)
TEST_F(EndlessRun, TheMiddleZoneOpensTheExitWithTheEntryOnScreen) {
  startRun("MWC");
  hs().heartNum = 1000;
  const float scbY = player().scbY;
  for (int jump = 1; jump <= 3; ++jump) {
    for (int f = 0; f < 60 * 20 && !hs().portal1->activeInHierarchy(); ++f) frames(1);
    ASSERT_TRUE(hs().portal1->activeInHierarchy()) << "jump " << jump;
    const std::string from = hs().portal1->parent()->name, to = hs().portal2->parent()->name;
    const float exitY = hs().portal1->transform().position().y;
    const float entryY = hs().portal2->transform().position().y;
    EXPECT_GT(entryY, -scbY + 0.3f) << from << " to " << to;
    EXPECT_GE((hs().spikesY - exitY) / hs().velocityUp, 4.0f) << from;
    // Straight in, so that the next exit is opened by the middle zone again.
    player().transform().setPosition(hs().portal1->transform().position());
    for (int f = 0; f < 60 * 4 && hs().lettersPassed < jump; ++f) frames(1);
    ASSERT_EQ(hs().lettersPassed, jump);
  }
}

}  // namespace
