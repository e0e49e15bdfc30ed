// The endless run through the real scene 2 from the menu: the rise, the letters and their
// copies, the placement of new letters, the hearts, the spikes warning, the hazards.
#include "endless_fixture.h"

#include "content/kit/templates.h"
#include "engine/physics.h"
#include "engine/ui/layout.h"
#include "game/gameplay/endless_link.h"
#include "game/gameplay/enemy_script.h"

namespace {

TEST_F(EndlessRun, EndlessFromTheMenuStartsARunThatRises) {
  startRun();
  eng::Object& cont = obj("LettersCont");
  const float y0 = cont.transform().position().y;
  seconds(2);
  EXPECT_NEAR(cont.transform().position().y - y0, 2 * 1.2f, 0.05f);
  EXPECT_TRUE(player().infinityLvl);
  EXPECT_FALSE(hs().isCustomInf);
  EXPECT_EQ(world->loadedBuildIndices(), (std::vector<int>{0, 2}));
  // The first letter is shown with the rocket at its entry point, near the bottom edge.
  ASSERT_TRUE(hs().curLetter);
  EXPECT_TRUE(hs().curLetter->activeSelf());
  EXPECT_EQ(hs().englishLetters.size(), 26u);
  for (std::size_t i = 0; i < 26; ++i)
    EXPECT_EQ(hs().englishLetters[i]->name, std::string(1, static_cast<char>('A' + i)));
}

TEST_F(EndlessRun, EachNewLetterIsPlacedAtTheSameWorldHeight) {
  startRun();
  const float expected = -(player().scbY + player().scbY / 1.2f);
  std::vector<float> placed, containerAt;
  std::vector<eng::Object*> seen;
  auto active = [&] {
    std::vector<eng::Object*> out;
    for (const auto& c : obj("LettersCont").children())
      if (c->activeSelf() && c->tag == "Letter") out.push_back(c.get());
    return out;
  };
  seen = active();
  hs().heartNum = 1000;
  for (int f = 0; f < 60 * 20 && placed.size() < 3; ++f) {
    player().transform().setPosition({0, -3, 0});
    frames(1);
    for (eng::Object* l : active()) {
      if (std::find(seen.begin(), seen.end(), l) != seen.end()) continue;
      seen.push_back(l);
      placed.push_back(l->transform().position().y);
      containerAt.push_back(obj("LettersCont").transform().position().y);
    }
    std::erase_if(seen, [](eng::Object* l) { return !l->activeSelf(); });
  }
  ASSERT_EQ(placed.size(), 3u) << "a letter every few seconds";
  EXPECT_GT(containerAt[2] - containerAt[0], 5.0f) << "the container has risen meanwhile";
  for (float y : placed) EXPECT_NEAR(y, expected, 1e-3f);
}

// LOOP: the second O comes while the first is still on screen, as a copy without the rainbow
// and the portal anchors of the shape; when the word comes round again both are reused.
TEST_F(EndlessRun, LoopsSecondOIsACopyReusedLater) {
  startRun("LOOP");
  ASSERT_TRUE(hs().isCustomInf);
  EXPECT_EQ(hs().wordBank.at(0), "LOOP");
  eng::Object* l = hs().curLetter.get();
  ASSERT_EQ(l->name, "L");
  std::vector<eng::Object*> run = {l};
  for (int i = 0; i < 3; ++i) {
    hs().enableNextLetter(*run.back());
    run.push_back(hs().portalsUpcoming.back().newObject.get());
  }
  ASSERT_EQ(run[1]->name, "O");
  ASSERT_EQ(run[2]->name, "O");
  ASSERT_EQ(run[3]->name, "P");
  eng::Object* original = hs().englishLetters[14].get();
  EXPECT_EQ(run[1], original);
  eng::Object* copy = run[2];
  EXPECT_NE(copy, original);
  EXPECT_EQ(copy->parent(), &obj("LettersCont"));
  // Its one rainbow is the pooled one the placement gave it, not a copy of the shape's.
  auto pooled = [&](eng::Object& o) {
    for (auto& r : player().pooledR)
      if (r.get() == &o) return true;
    return false;
  };
  for (auto* t : copy->getComponentsInChildren<eng::Transform>(true)) {
    if (t->object().tag == "Rainbow") {
      EXPECT_TRUE(pooled(t->object())) << t->object().name;
    }
    EXPECT_NE(t->object().name, "tToObj");
    EXPECT_NE(t->object().name, "tFromObj");
  }
  EXPECT_TRUE(copy->getComponent<eng::PolygonCollider2D>()) << "a real shape: walls too";
  // The top zone hides them as they leave the screen.
  for (eng::Object* o : run) o->setActive(false);
  std::vector<eng::Object*> again;
  eng::Object* prev = run.back();
  for (int i = 0; i < 4; ++i) {
    hs().enableNextLetter(*prev);
    prev = hs().portalsUpcoming.back().newObject.get();
    again.push_back(prev);
  }
  EXPECT_EQ(again[0], l);
  EXPECT_EQ(again[1], original);
  EXPECT_EQ(again[2], copy) << "the copy serves the next second O";
  EXPECT_EQ(shapesNamed("O").size(), 2u);
  EXPECT_EQ(hs().portalsUpcoming.size(), 7u) << "every placement queues its pair";
}

TEST_F(EndlessRun, TheSIsTurnedHalfAWay) {
  startRun("SOS");
  eng::Object* s = hs().curLetter.get();
  ASSERT_EQ(s->name, "S");
  EXPECT_NEAR(s->transform().localEulerAngles().z, 180, 1e-3f);
  hs().enableNextLetter(*s);
  eng::Object* o = hs().portalsUpcoming.back().newObject.get();
  EXPECT_NEAR(o->transform().localEulerAngles().z, 0, 1e-3f);
}

TEST_F(EndlessRun, AMissingCustomWordIsSpelledAsError) {
  PrefsX::SetBool("custom", true);
  prefs->deleteKey("customWord");
  newWorld();
  content::registerScenes(*world);
  openFirstScene();
  world->loadSceneAsync(MainMenuScript::infIndex);
  frames(4);
  ASSERT_TRUE(HeartScript::instance);
  EXPECT_EQ(hs().wordBank.at(0), "ERROR");
  EXPECT_EQ(hs().curLetter->name, "E");
}

// ----- hearts -----

TEST_F(EndlessRun, TwoHitsWithinATenthOfASecondCostOneHeart) {
  startRun();
  hs().heartNum = 2;
  ASSERT_FALSE(player().pooledObjects.empty());
  eng::Object& comet = *player().pooledObjects[0];
  comet.setActive(true);
  player().onTriggerWith(comet);
  frames(2);  // the rocket itself may be hit again after 0.01 s
  ASSERT_TRUE(player().collideEnemy);
  player().onTriggerWith(comet);
  EXPECT_EQ(hs().heartNum, 1);
  seconds(0.12);
  player().onTriggerWith(comet);
  EXPECT_EQ(hs().heartNum, 0) << "after 0.1 s a hit costs a heart again";
  EXPECT_FALSE(hs().runEnded);
  seconds(0.12);
  player().onTriggerWith(comet);
  EXPECT_EQ(hs().heartNum, -1);
  EXPECT_TRUE(hs().runEnded) << "with no heart left a hit ends the run";
}

TEST_F(EndlessRun, HeartsGoUpToThree) {
  startRun();
  for (int want : {2, 3, 3, 3}) {
    hs().increaseHeart();
    EXPECT_EQ(hs().heartNum, want);
  }
}

// What the rocket asks of the run, counted on the way through.
struct CountingLink : EndlessLink {
  EndlessLink* real = nullptr;
  int hearts = 0, ends = 0;
  eng::Vec2 containerVelocity() const override { return real->containerVelocity(); }
  float velocityUp() const override { return real->velocityUp(); }
  eng::Vec2 getXYpos(eng::Object* l) const override { return real->getXYpos(l); }
  void increaseHeart() override { real->increaseHeart(); }
  void decreaseHeart() override {
    ++hearts;
    real->decreaseHeart();
  }
  void endInfLvl(bool a, bool b) override {
    ++ends;
    real->endInfLvl(a, b);
  }
  void checkForNextPortal() override { real->checkForNextPortal(); }
};

TEST_F(EndlessRun, ASpikeBallCostsOneHeartInOneHit) {
  startRun();
  hs().heartNum = 3;
  CountingLink link;
  link.real = EndlessLink::current;
  EndlessLink::current = &link;
  eng::Object& ball =
      content::kit::spawn(*player().object().scene(), content::kit::tpl::SPIKE_BALL);
  ASSERT_EQ(ball.tag, "EnemyObj");
  ASSERT_EQ(ball.getComponent<eng::Animator>(), nullptr);
  player().onTriggerWith(ball);
  EXPECT_EQ(link.hearts, 1);
  EXPECT_EQ(hs().heartNum, 2);
  EndlessLink::current = link.real;
}

TEST_F(EndlessRun, ABlackHoleThatSwallowsTheRocketEndsTheRun) {
  startRun();
  hs().heartNum = 3;
  eng::Object& hole =
      content::kit::spawn(*player().object().scene(), content::kit::tpl::BLACK_HOLE);
  hole.transform().setPosition(player().transform().position());
  player().onTriggerWith(hole);
  EXPECT_FALSE(hs().runEnded);
  seconds(1.5);
  EXPECT_TRUE(hs().runEnded);
  EXPECT_EQ(hs().heartNum, 3) << "a hole is not a hit";
}

TEST_F(EndlessRun, StopAllHoldsEveryPooledComet) {
  startRun();
  hs().heartNum = 1000;
  for (auto& c : player().pooledObjects) c->setActive(true);
  seconds(0.5);
  auto moving = [&] {
    int n = 0;
    for (auto& c : player().pooledObjects)
      if (c->activeSelf() && c->getComponent<eng::Rigidbody2D>()->velocity().length() > 1e-4f) ++n;
    return n;
  };
  ASSERT_GT(moving(), 0);
  player().stopAll();
  std::vector<eng::Vec3> at;
  for (auto& c : player().pooledObjects) at.push_back(c->transform().position());
  EXPECT_EQ(moving(), 0);
  seconds(0.3);  // the run's end waits this long before it pauses
  EXPECT_EQ(moving(), 0);
  for (std::size_t i = 0; i < at.size(); ++i)
    EXPECT_NEAR((player().pooledObjects[i]->transform().position() - at[i]).length(), 0, 1e-4f)
        << i;
}

// ----- the spikes -----

TEST_F(EndlessRun, TheSpikesWarnOnceNearAndStopOnceAwayOrPaused) {
  startRun();
  hs().heartNum = 1000;
  auto& warning =
      *MainMenuScript::instance->audioComponentArray.at(MainMenuScript::SOUND_INFINITY_WARNING);
  auto& spikes = *hs().spikesAnimator;
  const float limit = player().scbY / 2.1f;
  auto at = [&](float d) {
    player().transform().setPosition({0, hs().spikesY - d, 0});
    frames(1);
  };
  at(limit + 1);
  EXPECT_FALSE(warning.isPlaying());
  EXPECT_FALSE(spikes.getBool("bool"));
  at(limit - 0.2f);
  EXPECT_TRUE(warning.isPlaying());
  EXPECT_TRUE(spikes.getBool("bool"));
  EXPECT_FALSE(hs().switchPlay);
  const double startedAt = warning.time();
  at(limit - 0.4f);
  at(limit - 0.3f);
  EXPECT_GT(warning.time(), startedAt) << "started once: still the same playback";
  at(limit + 0.5f);
  EXPECT_FALSE(warning.isPlaying());
  EXPECT_FALSE(spikes.getBool("bool"));
  EXPECT_TRUE(hs().switchPlay);
  at(limit - 0.2f);
  EXPECT_TRUE(warning.isPlaying());
  player().startPauseGame(false);
  frames(1);
  EXPECT_FALSE(warning.isPlaying()) << "a pause stops it";
  EXPECT_TRUE(hs().switchPlay);
}

TEST_F(EndlessRun, TouchingTheTopEdgeEndsTheRunAtOnce) {
  startRun();
  hs().heartNum = 3;
  for (int f = 0; f < 60 * 10 && !hs().runEnded; ++f) frames(1);
  EXPECT_GT(player().transform().position().y, hs().spikesY - 0.5f);
  EXPECT_TRUE(hs().runEnded) << "the rocket rides its letter up into the spikes";
  EXPECT_EQ(hs().heartNum, 3);
}

// ----- one run at a time -----

TEST_F(EndlessRun, TwoReloadsInOneFrameLoadOneRun) {
  startRun();
  MainMenuScript::instance->reloadInfLvl();
  MainMenuScript::instance->reloadInfLvl();
  frames(10);
  EXPECT_EQ(world->loadedBuildIndices(), (std::vector<int>{0, 2}));
  ASSERT_TRUE(HeartScript::instance);
  EXPECT_EQ(HeartScript::instance->object().scene()->buildIndex(), 2);
  // And ENDLESS while a run is up starts no second one.
  MainMenuScript::instance->loadCustomScene(2);
  frames(5);
  EXPECT_EQ(world->loadedBuildIndices(), (std::vector<int>{0, 2}));
}

}  // namespace

namespace {

// The I's blinking beam: a hit costs a heart and puts the beam out for that cycle.
TEST_F(EndlessRun, TheBlinkingBeamThatHitsGoesOutForOnce) {
  startRun("I");
  hs().heartNum = 2;
  eng::Object* beam = hs().curLetter->findChild("LaserBeam");
  ASSERT_NE(beam, nullptr);
  auto* box = beam->getComponent<eng::BoxCollider2D>();
  for (int f = 0; f < 60 * 3 && !box->enabled(); ++f) frames(1);
  ASSERT_TRUE(box->enabled()) << "lit after its dark phase";
  player().onTriggerWith(*beam);
  EXPECT_EQ(hs().heartNum, 1);
  EXPECT_FALSE(box->enabled()) << "out at once";
}

// A near miss opens the bonus window: the label shows beside the rocket on the screen, the
// score counts the bonus, and when the window closes the label goes and the score is plain.
TEST_F(EndlessRun, TheBonusLabelShowsBesideTheRocketUntilTheWindowCloses) {
  startRun();
  hs().heartNum = 1000;
  frames(5);
  player().increseScore(true);
  player().increseScore(true);
  EXPECT_EQ(player().score, 3);
  eng::Object& label = obj("bonusScore");
  frames(6);
  EXPECT_TRUE(label.activeSelf());
  EXPECT_EQ(label.getComponent<eng::ui::Text>()->text, "+2");
  EXPECT_EQ(hs().ScoreTextInfLvl->text, "3 +2");
  const eng::Vec2 rocket = world->camera().worldToScreen(player().transform().position().xy());
  eng::ui::layout(*world);  // as drawing the frame would
  const eng::Vec2 seen = label.getComponent<eng::ui::RectTransform>()->screenCenter();
  EXPECT_LT((seen - rocket).length(), 200) << "beside the rocket, in pixels: " << rocket.x << ","
                                           << rocket.y << " label " << seen.x << "," << seen.y;
  EXPECT_GT(hs().ClockLineInfLvl->fillAmount, 0.5f);
  seconds(2.6);
  EXPECT_FALSE(label.activeSelf());
  EXPECT_EQ(hs().ScoreTextInfLvl->text, std::to_string(player().score));
  EXPECT_FLOAT_EQ(hs().ClockLineInfLvl->fillAmount, 0);
}

// The waves thicken as the run goes on: a comet more per wave every 15 s (up to 4), and a
// hundredth of a second less between waves every 3 s; each comet's profile climbs at every reuse.
TEST_F(EndlessRun, WavesGrowDenserAndCometsHarder) {
  startRun();
  const int spawns = player().enemyClass.numOfSpawns;
  const float respawn = player().enemyClass.respawnTime;
  riseSafely(15.5);
  EXPECT_EQ(player().enemyClass.numOfSpawns, spawns + 1);
  EXPECT_NEAR(player().enemyClass.respawnTime, respawn - 0.05f, 1e-4f);
  eng::Object& comet = *player().pooledObjects[0];
  auto* script = comet.getComponent<EnemyScript>();
  ASSERT_TRUE(script->infLvl);
  comet.setActive(false);
  const int before = script->difInf;
  comet.setActive(true);
  comet.setActive(false);
  comet.setActive(true);
  EXPECT_EQ(script->difInf, before + 2);
}

// Letters leaving the top zone are hidden and give their rainbow back to the pool.
TEST_F(EndlessRun, ALetterPastTheTopIsHiddenAndItsRainbowFreed) {
  startRun();
  eng::Object* first = hs().curLetter.get();
  riseSafely(13);
  EXPECT_FALSE(first->activeSelf());
  int inUse = 0;
  for (auto& r : player().pooledR) {
    if (!r->activeSelf()) continue;
    ++inUse;
    EXPECT_NE(r->parent(), first);
  }
  EXPECT_LE(inUse, 3);
  EXPECT_EQ(player().pooledR.size(), 3u);
}

}  // namespace

namespace {

// Every second astronaut puts the heart pickup at the entry point of the letter that got the
// last rainbow; taking it adds a heart.
TEST_F(EndlessRun, EverySecondAstronautOffersAHeart) {
  startRun("OO");
  hs().heartNum = 1;
  eng::Object& heart = obj("mHeart");
  EXPECT_FALSE(heart.activeSelf());
  player().catchToken();
  EXPECT_FALSE(heart.activeSelf());
  seconds(0.2);
  player().catchToken();
  ASSERT_TRUE(heart.activeSelf());
  EXPECT_EQ(heart.parent(), player().infLettParentTrans.get());
  const eng::Vec3 at = heart.transform().localPosition();
  EXPECT_NEAR(at.x, 0, 1e-4f);  // O's one entry point
  EXPECT_NEAR(at.y, 2.55f, 1e-4f);
  player().onTriggerWith(heart);
  EXPECT_EQ(hs().heartNum, 2);
  EXPECT_FALSE(heart.activeSelf());
}

}  // namespace
