// The engine contract the game is written against: hooks, routines, copies, scenes, look-ups.
#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include <string>
#include <vector>

#include "engine/log.h"
#include "engine/random.h"
#include "engine/world.h"

using namespace eng;

namespace {

// The list that hooks write to: the running fixture's `events`, or null when no fixture is alive.
// note() drops what comes while it is null.
std::vector<std::string>* g_events = nullptr;

void note(const std::string& s) {
  if (g_events) g_events->push_back(s);
}

class Recorder : public Behaviour {
  NIMBRA_COMPONENT(Recorder)
 public:
  // Builders set this after the component is added, yet `awake` is already logged under it,
  // because a scene's hooks run once its builder is done. Instantiated copies take it over from
  // their source.
  std::string id = "r";
  void awake() override { note(id + ":awake"); }
  void onEnable() override { note(id + ":enable"); }
  void onDisable() override { note(id + ":disable"); }
  void start() override { note(id + ":start"); }
  void update() override { note(id + ":update"); }
  void onDestroy() override { note(id + ":destroy"); }
};

// Covers the kinds of reference a copy has to deal with: an object inside the copied tree, one
// outside it, a component, and objects held in a list.
class Holder : public Behaviour {
  NIMBRA_COMPONENT(Holder)
 public:
  Ref<Object> inside;
  Ref<Object> outside;
  Ref<Recorder> recorder;
  std::vector<Ref<Object>> list;
};

// A behaviour whose routines are written by each test.
class Runner : public Behaviour {
  NIMBRA_COMPONENT(Runner)
 public:
  std::vector<std::string> log;
  bool flag = false;

  // startRoutine() runs a routine up to its first wait before it returns, so "begin" is logged
  // without a step.
  Routine gameWait(double s) {
    log.push_back("begin");
    co_await waitSeconds(s);
    log.push_back("game");
  }
  Routine realWait(double s) {
    log.push_back("begin");
    co_await waitRealSeconds(s);
    log.push_back("real");
  }
  Routine frames() {
    log.push_back("f0");
    co_await nextFrame();
    log.push_back("f1");
    co_await endOfFrame();
    log.push_back("eof");
  }
  Routine until() {
    co_await waitUntil([this] { return flag; });
    log.push_back("until");
  }
  Routine forever() {
    for (;;) {
      co_await nextFrame();
      log.push_back("tick");
    }
  }
  // Takes a pointer because the handle exists only once startRoutine() has returned, after the
  // body has run to its first wait. Stopping itself does not cut the routine off on the spot: it
  // runs on to the next co_await and is not resumed from there, so the last entry is not logged.
  Routine stopsItself(RoutineHandle* self) {
    log.push_back("a");
    co_await nextFrame();
    stopRoutine(*self);
    co_await nextFrame();
    log.push_back("never");
  }
  Routine waitsFor(RoutineHandle other) {
    co_await waitRoutine(other);
    log.push_back("other done");
  }
};

// Runs what a test gives it at its frame step.
class Doer : public Behaviour {
  NIMBRA_COMPONENT(Doer)
 public:
  std::function<void()> onUpdate;
  void update() override {
    note("doer:update");
    if (onUpdate) onUpdate();
  }
};

struct Fixture : ::testing::Test {
  std::vector<std::string> events;
  World world;
  Fixture() { g_events = &events; }
  // Clears the pointer before `world` and `events` are destroyed, so hooks that run while the
  // world is torn down do not write to the list. `events` is declared first and so outlives the
  // world as well.
  ~Fixture() override { g_events = nullptr; }

  // Loads a scene built by `build` and steps until it is there.
  Scene& load(int index, SceneBuilder build) {
    world.registerScene(index, "scene" + std::to_string(index), std::move(build));
    auto op = world.loadSceneAsync(index);
    EXPECT_FALSE(op->isDone) << "loading is asynchronous";
    // This step builds the scene and also runs its first frame, start and update included. Tests
    // have to expect those events or clear the list before going on.
    world.step();
    EXPECT_TRUE(op->isDone);
    return *op->scene;
  }
  void steps(int n) {
    for (int i = 0; i < n; ++i) world.step();
  }
};

using Hooks = Fixture;
using Routines = Fixture;
using Copies = Fixture;
using Scenes = Fixture;
using Lookups = Fixture;

TEST_F(Hooks, OrderAtLoadStartUpdateAndDestroy) {
  Scene& s = load(0, [](Scene& s) {
    auto& a = s.createObject("A");
    a.addComponent<Recorder>().id = "a";
    auto& b = s.createObject("B", &a);
    b.addComponent<Recorder>().id = "b";
  });
  // Creation and activation during the load, parent first; start before the first frame step.
  EXPECT_EQ(events, (std::vector<std::string>{"a:awake", "a:enable", "b:awake", "b:enable",
                                              "a:start", "b:start", "a:update", "b:update"}));
  events.clear();
  Object* a = s.find("A");
  // Both objects still take part in the next step: they update, then the parent is disabled before
  // the child, and then the child is destroyed before the parent. The Ref taken after this call
  // stays valid until that happens.
  world.destroy(*a);
  EXPECT_TRUE(events.empty()) << "destruction waits for the end of the frame";
  Ref<Object> ref(a);
  EXPECT_TRUE(ref);
  world.step();
  EXPECT_FALSE(ref) << "a destroyed object reads as none";
  EXPECT_EQ(events, (std::vector<std::string>{"a:update", "b:update", "a:disable", "b:disable",
                                              "b:destroy", "a:destroy"}));
}

TEST_F(Hooks, CreationDeferredUntilFirstActivation) {
  Scene& s = load(0, [](Scene& s) {
    auto& a = s.createObject("A");
    a.addComponent<Recorder>().id = "a";
    a.setActive(false);
  });
  EXPECT_TRUE(events.empty());
  // Outside a load, activation runs awake and enable at once, without a step; start waits for the
  // next one. Hiding and showing again further down gives disable and enable alone, as awake and
  // start have already run.
  s.find("A")->setActive(true);
  EXPECT_EQ(events, (std::vector<std::string>{"a:awake", "a:enable"}));
  world.step();
  s.find("A")->setActive(false);
  s.find("A")->setActive(true);
  EXPECT_EQ(events, (std::vector<std::string>{"a:awake", "a:enable", "a:start", "a:update",
                                              "a:disable", "a:enable"}));
}

TEST_F(Hooks, DisabledBehaviourAwakesButDoesNotRun) {
  load(0, [](Scene& s) {
    auto& r = s.createObject("A").addComponent<Recorder>();
    r.id = "a";
    // Turned off before the object first comes alive. awake still runs, as it depends on the
    // object being active, while enable, start and update wait for setEnabled(true): the load's
    // step and two more pass without them.
    r.setEnabled(false);
  });
  steps(2);
  EXPECT_EQ(events, (std::vector<std::string>{"a:awake"}));
  world.find("A")->getComponent<Recorder>()->setEnabled(true);
  world.step();
  EXPECT_EQ(events, (std::vector<std::string>{"a:awake", "a:enable", "a:start", "a:update"}));
}

TEST_F(Hooks, ParentDeactivationReachesChildren) {
  Scene& s = load(0, [](Scene& s) {
    auto& p = s.createObject("P");
    auto& c = s.createObject("C", &p);
    c.addComponent<Recorder>().id = "c";
  });
  events.clear();
  Object* p = s.find("P");
  Object* c = s.find("C");
  // The child's own flag stays on, but its hooks follow activeInHierarchy(): it is disabled along
  // with its parent and gets no update in the next step.
  p->setActive(false);
  EXPECT_FALSE(c->activeInHierarchy());
  EXPECT_TRUE(c->activeSelf());
  world.step();
  EXPECT_EQ(events, (std::vector<std::string>{"c:disable"}));
}

TEST_F(Hooks, FrameStepsRunForWhatWasLiveAsTheyBeganAndTheListFollowsEveryChange) {
  Scene& s = load(0, [](Scene& s) {
    s.createObject("Doer").addComponent<Doer>();
    s.createObject("B").addComponent<Recorder>().id = "b";
    auto& c = s.createObject("C");
    c.addComponent<Recorder>().id = "c";
    c.setActive(false);
    s.createObject("D").addComponent<Recorder>().id = "d";
    s.createObject("E").addComponent<Recorder>().id = "e";
  });
  Object* b = s.find("B");
  Object* c = s.find("C");
  Object* d = s.find("D");
  Object* e = s.find("E");
  Doer* doer = s.find("Doer")->getComponent<Doer>();
  using Events = std::vector<std::string>;
  // B goes, C comes, D is freed at once, E goes and comes back: B, C and D do not step in this
  // frame, E does (it is live again where it was when the steps began).
  events.clear();
  // Runs while the frame's updates are under way, so these edits change the list as it is being
  // stepped. C is awake at once but starts in the next frame, ahead of the updates.
  doer->onUpdate = [&] {
    b->setActive(false);
    c->setActive(true);
    world.destroyImmediate(*d);
    e->setActive(false);
    e->setActive(true);
  };
  world.step();
  EXPECT_EQ(events, (Events{"doer:update", "b:disable", "c:awake", "c:enable", "d:disable",
                            "d:destroy", "e:disable", "e:enable", "e:update"}));
  // What came back goes to the end, once; nothing freed is stepped.
  events.clear();
  // B is enabled in this frame but is first stepped in the next, where it comes last although it
  // was created before C and E.
  doer->onUpdate = [&] { b->setActive(true); };
  world.step();
  EXPECT_EQ(events, (Events{"c:start", "doer:update", "b:enable", "c:update", "e:update"}));
  events.clear();
  doer->onUpdate = nullptr;
  world.step();
  EXPECT_EQ(events, (Events{"doer:update", "c:update", "e:update", "b:update"}));
  // A frame run from inside a frame step steps the list as edited so far.
  events.clear();
  bool inner = false;
  // `inner` keeps the callback from stepping again inside the step it starts, which would not end.
  // The outer frame logs doer and b:disable, the nested one runs doer, c and e, then the outer one
  // goes on with c and e; b is updated in neither.
  doer->onUpdate = [&] {
    if (inner) return;
    inner = true;
    b->setActive(false);
    world.step();
  };
  world.step();
  EXPECT_EQ(events, (Events{"doer:update", "b:disable", "doer:update", "c:update", "e:update",
                            "c:update", "e:update"}));
}

TEST_F(Routines, GameTimeWaitsStopAtTimeScaleZeroRealTimeGoesOn) {
  load(0, [](Scene& s) { s.createObject("R").addComponent<Runner>(); });
  Runner* r = world.find("R")->getComponent<Runner>();
  r->startRoutine(r->gameWait(0.5));
  r->startRoutine(r->realWait(0.5));
  EXPECT_EQ(r->log, (std::vector<std::string>{"begin", "begin"})) << "runs to the first wait";
  // Sixty frames at scale 0 are one second of real time and no game time, so of the two waits of
  // 0.5 s just the real one ends.
  world.setTimeScale(0);
  steps(60);
  EXPECT_EQ(r->log, (std::vector<std::string>{"begin", "begin", "real"}));
  world.setTimeScale(1);
  // None of the game wait has been used up yet: 29 frames give 0.4833 s, and the 30th reaches 0.5
  // s.
  steps(29);
  EXPECT_EQ(r->log.size(), 3u);
  steps(1);
  EXPECT_EQ(r->log.back(), "game") << "0.5 s of game time is exactly 30 frames";
}

TEST_F(Routines, FramesEndOfFrameAndConditions) {
  load(0, [](Scene& s) { s.createObject("R").addComponent<Runner>(); });
  Runner* r = world.find("R")->getComponent<Runner>();
  r->startRoutine(r->frames());
  r->startRoutine(r->until());
  EXPECT_EQ(r->log, (std::vector<std::string>{"f0"}));
  // One step resumes the routine after nextFrame() and again at the end of that same frame, hence
  // both entries. until() has logged nothing, as its condition is false.
  world.step();
  EXPECT_EQ(r->log, (std::vector<std::string>{"f0", "f1", "eof"}));
  steps(3);
  r->flag = true;
  world.step();
  EXPECT_EQ(r->log.back(), "until");
  EXPECT_EQ(world.runningRoutineCount(), 0u);
}

TEST_F(Routines, EndWhenObjectDeactivatedOrDestroyedButNotWhenDisabled) {
  load(0, [](Scene& s) { s.createObject("R").addComponent<Runner>(); });
  Object* o = world.find("R");
  Runner* r = o->getComponent<Runner>();
  RoutineHandle h = r->startRoutine(r->forever());
  world.step();
  r->setEnabled(false);
  world.step();
  EXPECT_TRUE(r->isRunning(h)) << "disabling a behaviour keeps its routines";
  r->setEnabled(true);
  // Deactivating the object ends its routines right away, before any step, unlike
  // setEnabled(false) above; the tick count then stays put over three frames.
  o->setActive(false);
  EXPECT_FALSE(r->isRunning(h));
  std::size_t ticks = r->log.size();
  steps(3);
  EXPECT_EQ(r->log.size(), ticks);
  o->setActive(true);
  EXPECT_FALSE(r->startRoutine(Routine{}));
  RoutineHandle h2 = r->startRoutine(r->forever());
  EXPECT_TRUE(r->isRunning(h2));
  world.destroy(*o);
  world.step();
  EXPECT_EQ(world.runningRoutineCount(), 0u);
}

TEST_F(Routines, StartOnInactiveObjectDoesNothingStopFromInsideAndWaitForOther) {
  std::vector<std::string> lines;
  auto old = setLogSink([&](LogLevel, std::string_view t) { lines.emplace_back(t); });
  load(0, [](Scene& s) { s.createObject("R").addComponent<Runner>(); });
  Object* o = world.find("R");
  Runner* r = o->getComponent<Runner>();
  o->setActive(false);
  EXPECT_FALSE(r->startRoutine(r->forever()));
  EXPECT_EQ(lines.size(), 1u);
  o->setActive(true);

  // Declared on its own because the routine is given its address and reads it a frame later, so it
  // must exist before the call and live through the steps.
  RoutineHandle self;
  self = r->startRoutine(r->stopsItself(&self));
  // 0.1 s is 6 frames, so ten steps are enough for this wait to end and for the routine waiting on
  // it to follow. "other done" has to come after "game".
  RoutineHandle g = r->startRoutine(r->gameWait(0.1));
  r->startRoutine(r->waitsFor(g));
  steps(10);
  setLogSink(old);
  EXPECT_EQ(r->log, (std::vector<std::string>{"a", "begin", "game", "other done"}));
}

TEST_F(Copies, DeepCopyRemapsInsideReferencesAndKeepsOutsideOnes) {
  Scene& s = load(0, [](Scene& s) { s.createObject("Outside"); });
  Object& tpl = world.createTemplate("Enemy");
  tpl.tag = "EnemyObj";
  tpl.layer = 10;
  tpl.transform().setLocalPosition({1, 2, 0});
  Object& child = world.createTemplate("eye");
  child.setParent(&tpl, false);
  auto& h = tpl.addComponent<Holder>();
  auto& rec = child.addComponent<Recorder>();
  rec.id = "copy";
  h.inside = &child;
  h.outside = s.find("Outside");
  h.recorder = &rec;
  // The list holds the root as well as the child, so the copy must remap a reference to its own
  // root too, and do so inside a container.
  h.list = {Ref<Object>(&child), Ref<Object>(&tpl)};
  EXPECT_TRUE(events.empty()) << "templates run no hooks";

  // The copy gets its values before it is woken: the recorder on the copied child logs awake under
  // the copied id.
  Object& copy = world.instantiate(tpl, nullptr, &s);
  EXPECT_EQ(copy.scene(), &s);
  EXPECT_EQ(copy.tag, "EnemyObj");
  EXPECT_EQ(copy.layer, 10);
  EXPECT_EQ(copy.transform().position(), (Vec3{1, 2, 0}));
  Object* copyEye = copy.findChild("eye");
  ASSERT_NE(copyEye, nullptr);
  ASSERT_NE(copyEye, &child);
  Holder* ch = copy.getComponent<Holder>();
  EXPECT_EQ(ch->inside.get(), copyEye);
  EXPECT_EQ(ch->outside.get(), s.find("Outside"));
  EXPECT_EQ(ch->recorder.get(), copyEye->getComponent<Recorder>());
  EXPECT_EQ(ch->list[0].get(), copyEye);
  EXPECT_EQ(ch->list[1].get(), &copy);
  EXPECT_EQ(events, (std::vector<std::string>{"copy:awake", "copy:enable"}));

  // A copy of a live copy is itself independent.
  Object& again = world.instantiate(copy);
  // Copying a copy must remap again. A reference left as it was would point at the first copy's
  // eye instead of this one's.
  EXPECT_EQ(again.getComponent<Holder>()->inside.get(), again.findChild("eye"));
  EXPECT_EQ(h.inside.get(), &child) << "the template keeps its own references";
}

TEST_F(Scenes, AdditiveLoadUnloadStackAndMissingBuilder) {
  load(0, [](Scene& s) { s.createObject("Menu").addComponent<Recorder>().id = "menu"; });
  world.registerScene(3, "map",
                      [](Scene& s) { s.createObject("Map").addComponent<Recorder>().id = "map"; });
  std::vector<std::string> lines;
  auto old = setLogSink([&](LogLevel, std::string_view t) { lines.emplace_back(t); });
  // With no builder under 42 the failure is known at once: the operation is done and failed
  // without a step, and one line naming the index is logged.
  auto bad = world.loadSceneAsync(42);
  setLogSink(old);
  EXPECT_TRUE(bad->isDone);
  EXPECT_TRUE(bad->failed);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("42"), std::string::npos);

  auto op = world.loadSceneAsync(3);
  EXPECT_EQ(world.sceneCount(), 1);
  world.step();
  EXPECT_TRUE(op->isDone);
  EXPECT_EQ(world.loadedBuildIndices(), (std::vector<int>{0, 3}));
  EXPECT_NE(world.find("Map"), nullptr);

  Object* map = world.find("Map");
  // The unload is carried out by the next step, and by then the object already belongs to scene 0.
  ASSERT_TRUE(world.moveObjectToScene(*map, *world.sceneByBuildIndex(0)));
  auto un = world.unloadSceneAsync(3);
  EXPECT_FALSE(un->isDone);
  world.step();
  EXPECT_TRUE(un->isDone);
  EXPECT_EQ(world.loadedBuildIndices(), (std::vector<int>{0}));
  EXPECT_NE(world.find("Map"), nullptr) << "moved objects stay with their new scene";

  // A scene taken out of the build: a load already asked for fails rather than builds.
  auto pending = world.loadSceneAsync(3);
  world.unregisterScene(3);
  world.step();
  EXPECT_TRUE(pending->isDone);
  EXPECT_TRUE(pending->failed);
  // With the builder gone, a new request fails at once, without a step, as index 42 did.
  EXPECT_TRUE(world.loadSceneAsync(3)->failed);
  EXPECT_EQ(world.loadedBuildIndices(), (std::vector<int>{0}));
}

TEST_F(Lookups, ByNameTagAndHidden) {
  load(0, [](Scene& s) {
    auto& root = s.createObject("Root");
    // The hidden twin is made first and has the same tag, so a look-up that took the first match
    // would return it; the checks below pass only if the shown one wins.
    auto& hidden = s.createObject("Twin", &root);
    hidden.setActive(false);
    hidden.tag = "Letter";
    auto& shown = s.createObject("Twin");
    shown.tag = "Letter";
    s.createObject("Deep", &hidden);
  });
  Object* root = world.find("Root");
  EXPECT_EQ(root->findChild("Root"), root) << "the parent itself comes first";
  ASSERT_NE(root->findChild("Deep"), nullptr) << "hidden children are found by name";
  EXPECT_EQ(world.find("Deep"), nullptr) << "scene-wide look-ups see active objects only";
  EXPECT_TRUE(world.find("Twin")->activeInHierarchy());
  EXPECT_TRUE(world.findWithTag("Letter")->activeInHierarchy());
  EXPECT_TRUE(world.findIncludingHidden("Twin")->activeInHierarchy());
  EXPECT_NE(world.findIncludingHidden("Deep"), nullptr);
}

// Two scenes with the same names and tags: a scene's own look-ups answer from it alone, the
// world's from the first loaded scene that has one (active ones before hidden ones).
TEST_F(Lookups, AScenesOwnLookUpsNeverAnswerFromAnotherScene) {
  auto fill = [](Scene& s) {
    auto& letter = s.createObject("Letter_" + std::to_string(s.buildIndex()));
    letter.tag = "Letter";
    auto& hint = s.createObject("Hint");
    // The first scene's hint is hidden, the second one's shown.
    hint.setActive(s.buildIndex() != 4);
  };
  Scene& first = load(4, fill);
  Scene& second = load(5, fill);
  EXPECT_EQ(first.findWithTag("Letter")->name, "Letter_4");
  EXPECT_EQ(second.findWithTag("Letter")->name, "Letter_5");
  EXPECT_EQ(world.findWithTag("Letter")->name, "Letter_4");
  ASSERT_EQ(second.findAllWithTag("Letter").size(), 1u);
  EXPECT_EQ(world.findAllWithTag("Letter").size(), 2u);

  EXPECT_EQ(first.findActive("Hint"), nullptr);
  ASSERT_NE(first.findIncludingHidden("Hint"), nullptr);
  EXPECT_EQ(first.findIncludingHidden("Hint")->scene(), &first);
  EXPECT_EQ(second.findActive("Hint")->scene(), &second);
  // Being active outweighs load order: scene 4 was loaded first, but its hint is hidden, so scene
  // 5's is returned.
  EXPECT_EQ(world.findIncludingHidden("Hint")->scene(), &second) << "active ones first";
  first.findWithTag("Letter")->setActive(false);
  EXPECT_EQ(first.findWithTag("Letter"), nullptr) << "not the other scene's letter";
}

TEST(Transforms, WorldPlacementThroughParentsAndReparenting) {
  World world;
  world.registerScene(0, "s", [](Scene& s) {
    auto& p = s.createObject("P");
    p.transform().setLocalPosition({1, 0, 0});
    // The parent's scale, rotation and position apply in that order to the child's local (1, 0):
    // scaled to (2, 0), turned 90 degrees to (0, 2), moved to (1, 2), which the checks below
    // expect.
    p.transform().setLocalRotation(Quat::eulerZ(90));
    p.transform().setLocalScale({2, 2, 1});
    auto& c = s.createObject("C", &p);
    c.transform().setLocalPosition({1, 0, 0});
  });
  world.loadSceneAsync(0);
  world.step();
  Object* p = world.find("P");
  Object* c = world.find("C");
  Vec3 wp = c->transform().position();
  EXPECT_NEAR(wp.x, 1, 1e-5);
  EXPECT_NEAR(wp.y, 2, 1e-5);
  EXPECT_NEAR(c->transform().eulerAngles().z, 90, 1e-3);
  EXPECT_NEAR(c->transform().lossyScale().x, 2, 1e-6);
  // The local position has to come from undoing the parent's placement: (3, 3) less (1, 0) is (2,
  // 3), turned back 90 degrees (3, -2), halved (1.5, -1).
  c->transform().setPosition({3, 3, 0});
  EXPECT_NEAR(c->transform().position().x, 3, 1e-5);
  EXPECT_NEAR(c->transform().position().y, 3, 1e-5);
  // Keeping the world placement, the child takes over the scale of 2 it had from its parent. With
  // false, as below, the local values stay and the world placement changes instead.
  c->setParent(nullptr, true);
  EXPECT_NEAR(c->transform().localPosition().x, 3, 1e-5);
  EXPECT_NEAR(c->transform().localScale().x, 2, 1e-5);
  c->setParent(p, false);
  EXPECT_NEAR(c->transform().localPosition().x, 3, 1e-5) << "local values kept";
  // z read back in 0..360, also for negative turns.
  p->transform().setLocalRotation(Quat::eulerZ(-30));
  EXPECT_NEAR(p->transform().eulerAngles().z, 330, 1e-3);
  // The quaternion's y holds a spin about the vertical axis.
  p->transform().setLocalRotation(Quat::euler(0, 180, 0));
  // Half of 180 degrees is 90, so y is sin 90 = 1. The sign is ignored since q and -q are the same
  // rotation.
  EXPECT_NEAR(std::fabs(p->transform().localRotation().y), 1, 1e-5);
}

// World values worked out afresh from the local ones, parent by parent.
Vec3 freshPosition(const Transform& t) {
  // Climbs from the local position, applying at each parent its scale, then its rotation, then its
  // position. It reads local values alone, so a stale world placement cannot slip into the
  // expected result.
  Vec3 p = t.localPosition();
  for (const Transform* par = t.parent(); par; par = par->parent())
    p = par->localRotation().rotate(Vec3::scale(p, par->localScale())) + par->localPosition();
  return p;
}
// Parents multiply on the left, so the outermost rotation is applied last; normalising at each
// level keeps rounding from adding up along the chain.
Quat freshRotation(const Transform& t) {
  Quat q = t.localRotation();
  for (const Transform* par = t.parent(); par; par = par->parent())
    q = (par->localRotation() * q).normalized();
  return q;
}

// The world placement is kept between reads; every change up the tree must show at once.
TEST(Transforms, KeptWorldPlacementFollowsEveryChangeUpTheTree) {
  World world;
  world.registerScene(0, "s", [](Scene& s) {
    auto& g = s.createObject("G");
    auto& p = s.createObject("P", &g);
    p.transform().setLocalPosition({1, 0, 0});
    s.createObject("C", &p).transform().setLocalPosition({0, 1, 0});
    s.createObject("Q").transform().setLocalPosition({-4, 2, 0});
  });
  world.loadSceneAsync(0);
  world.step();
  Object& g = *world.find("G");
  Object& p = *world.find("P");
  Object& q = *world.find("Q");
  // A pointer, unlike the others, because the last change makes it refer to the copied tree's C,
  // and the checks after it then measure the copy.
  Object* c = world.find("C");
  // Applied in this order to one tree, so each starts from the state the earlier ones left:
  // turning Q shows in C because the entry before hung C under it.
  const std::pair<const char*, std::function<void()>> changes[] = {
      {"grandparent moved",
       [&] {
         g.transform().setLocalPosition({2, 3, 0});
       }},
      {"grandparent turned", [&] { g.transform().setLocalRotation(Quat::eulerZ(30)); }},
      {"parent scaled",
       [&] {
         p.transform().setLocalScale({2, 3, 1});
       }},
      {"parent set in world space",
       [&] {
         p.transform().setPosition({-1, -1, 0});
       }},
      {"same value written back",
       [&] {
         p.transform().setLocalScale({2, 3, 1});
       }},
      {"itself turned", [&] { c->transform().rotateZ(15); }},
      {"moved under another parent", [&] { c->setParent(&q, false); }},
      {"new parent turned",
       [&] {
         q.transform().setEulerAngles({0, 0, 200});
       }},
      {"back, keeping its place", [&] { c->setParent(&p, true); }},
      {"a copy of the tree, moved",
       [&] {
         // The source has been read already, so a copy that held on to its kept placement would
         // still show C at the old spot after the move.
         Object& copy = world.instantiate(g);
         copy.transform().setLocalPosition({7, 0, 0});
         c = copy.findChild("C");
       }},
  };
  for (auto& [what, change] : changes) {
    (void)c->transform().position();  // read before the change, so that something is kept
    (void)c->transform().rotation();
    change();
    const Vec3 got = c->transform().position(), want = freshPosition(c->transform());
    EXPECT_NEAR(got.x, want.x, 1e-5f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-5f) << what;
    const Quat r = c->transform().rotation(), wr = freshRotation(c->transform());
    // The dot product of two unit quaternions is 1 or -1 when they are the same rotation, hence
    // the absolute value.
    EXPECT_NEAR(std::fabs(r.z * wr.z + r.w * wr.w + r.x * wr.x + r.y * wr.y), 1.0f, 1e-5f) << what;
    Vec3 scale = c->transform().localScale();
    for (const Transform* par = c->transform().parent(); par; par = par->parent())
      scale = Vec3::scale(par->localScale(), scale);
    EXPECT_NEAR(c->transform().lossyScale().y, scale.y, 1e-5f) << what;
  }
}

TEST(Euler, RoundTripsAcrossAxes) {
  const float cases[][3] = {{0, 0, 45}, {10, 20, 30}, {0, 270, 0}, {350, 10, 200}, {45, 0, 0}};
  for (auto& c : cases) {
    // The angles need not come back as the same three numbers, since one rotation can be written
    // in several ways, so the rotations are compared and not the angles.
    Vec3 e = Quat::euler(c[0], c[1], c[2]).eulerAngles();
    Quat back = Quat::euler(e.x, e.y, e.z);
    Quat orig = Quat::euler(c[0], c[1], c[2]);
    float dot = back.x * orig.x + back.y * orig.y + back.z * orig.z + back.w * orig.w;
    EXPECT_NEAR(std::fabs(dot), 1, 1e-4) << c[0] << "," << c[1] << "," << c[2];
  }
}

TEST(RandomGenerators, SeedAllMakesEveryGeneratorRepeat) {
  Rng a("EnemyScript.rnd");
  Rng b("HeartScript.rnd");
  // Mixes draws from both named generators and the shared Random, so the comparison covers all
  // three. The named ones exist before seedAll() is called and must still be reseeded by it.
  auto draw = [&] {
    std::vector<double> v;
    for (int i = 0; i < 5; ++i) {
      v.push_back(a.next(0, 100));
      v.push_back(b.nextDouble());
      v.push_back(Random::range(0, 10));
      v.push_back(Random::range(-1.0f, 1.0f));
    }
    return v;
  };
  seedAll(7);
  auto first = draw();
  seedAll(7);
  EXPECT_EQ(draw(), first);
  seedAll(8);
  EXPECT_NE(draw(), first);
  for (int i = 0; i < 1000; ++i) {
    // The upper bound is left out for whole numbers, so 3 and 4 are the possible results; for
    // floats the check lets it in. An empty range, as in (5, 5), gives the lower bound.
    int x = Random::range(3, 5);
    EXPECT_TRUE(x == 3 || x == 4);
    float f = Random::range(2.0f, 2.5f);
    EXPECT_TRUE(f >= 2.0f && f <= 2.5f);
  }
  EXPECT_EQ(Random::range(5, 5), 5);
  EXPECT_EQ(a.next(4, 4), 4);
}

TEST(ScriptedInputPhases, BeganMovedStationaryEnded) {
  World world;
  auto in = std::make_shared<ScriptedInput>();
  world.input().setBackend(in);
  std::vector<TouchPhase> seen;
  auto frame = [&] {
    world.step();
    // Canceled stands for "no touch" here, so each frame leaves one entry in `seen`.
    seen.push_back(world.input().touchCount() ? world.input().getTouch(0).phase
                                              : TouchPhase::Canceled);
  };
  // The touch reports one phase a frame: Began, Stationary as nothing came in, Moved by 30 - 10 =
  // 20, then Ended, in which it still counts as a touch. It is gone in the frame after.
  in->touchBegin({10, 20});
  frame();
  frame();
  in->touchMove({30, 20});
  frame();
  EXPECT_EQ(world.input().getTouch(0).deltaPosition, (Vec2{20, 0}));
  in->touchEnd();
  frame();
  frame();
  EXPECT_EQ(seen,
            (std::vector<TouchPhase>{TouchPhase::Began, TouchPhase::Stationary, TouchPhase::Moved,
                                     TouchPhase::Ended, TouchPhase::Canceled}));
  in->pressBack();
  world.step();
  EXPECT_TRUE(world.input().backKeyDown());
  world.step();
  EXPECT_FALSE(world.input().backKeyDown()) << "the back key counts in one frame only";
}

}  // namespace
