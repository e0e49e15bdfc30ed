// Animator controllers and clips: transitions on every kind of parameter, exact poses at key
// times, the enabled flag, real-time menus during a pause, and the builders' errors.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/animator.h"
#include "engine/log.h"
#include "engine/world.h"

using namespace eng;

namespace {

// Stands in for a drawing component: a tint and a fill amount exposed as channels.
class Tint : public Component {
  NIMBRA_COMPONENT(Tint)
 public:
  Color color = Color::white();
  float fill = 1;
};

// The initialiser is a lambda called on the spot, so both channels are registered when this
// constant is initialised. Clips refer to them by the strings "color" and "fill", which must
// therefore exist before a test animates a Tint.
const bool TINT_CHANNELS = [] {
  AnimChannels::addColor<Tint>(
      "color", [](const Tint& t) { return t.color; }, [](Tint& t, Color c) { t.color = c; });
  AnimChannels::addFloat<Tint>(
      "fill", [](const Tint& t) { return t.fill; }, [](Tint& t, float v) { t.fill = v; });
  return true;
}();

using Clip = AnimationClip::Builder;
using Ctl = AnimatorController::Builder;

// A clip with a length but no tracks. It gives a state a duration, for exit times and state time
// to be measured against, without moving anything.
std::shared_ptr<const AnimationClip> hold(std::string name, float seconds, bool loop = false) {
  return Clip(std::move(name)).duration(seconds).loop(loop).build();
}

// Gives each test a fresh world holding Panel, its Child and that one's child Grand. Panel and
// Child carry a Tint, Grand has none. Warnings and worse are collected, so a test can demand
// silence or look for certain texts.
struct AnimFixture : ::testing::Test {
  World world;
  Scene* scene = nullptr;
  Object* obj = nullptr;
  std::vector<std::string> warnings;
  LogSink previousSink;

  AnimFixture() {
    EXPECT_TRUE(TINT_CHANNELS);
    // The sink captures this fixture, so it must not outlive it. The destructor puts the previous
    // one back before the members go; as world is declared first, it is destroyed after warnings,
    // and anything it logged then would otherwise land in a dead vector.
    previousSink = setLogSink([this](LogLevel l, std::string_view t) {
      if (l >= LogLevel::Warning) warnings.emplace_back(t);
    });
    world.registerScene(0, "anim", [](Scene& s) {
      auto& o = s.createObject("Panel");
      o.addComponent<Tint>();
      auto& child = s.createObject("Child", &o);
      child.addComponent<Tint>();
      s.createObject("Grand", &child);
    });
    // The load is only requested here and is finished by the step that follows, so the scene and
    // Panel are looked up after that step.
    world.loadSceneAsync(0);
    world.step();
    scene = world.sceneByBuildIndex(0);
    obj = scene->find("Panel");
  }
  ~AnimFixture() override { setLogSink(previousSink); }

  // Added after the load, so nothing has moved yet when a test starts.
  Animator& animate(std::shared_ptr<const AnimatorController> c) {
    return obj->addComponent<Animator>(std::move(c));
  }
  // Tests count frames on the default of 1/60 s: 30 steps make the half second of the "shake"
  // clip. Pose tests pass 0.125 instead, which binary floating point holds exactly, so their times
  // add up without rounding.
  void steps(int n, double dt = 1.0 / 60.0) {
    for (int i = 0; i < n; ++i) world.step(dt);
  }
};

// One machine with a transition of every kind, all leaving Idle.
std::shared_ptr<const AnimatorController> everyKind() {
  // Parameters are not declared here; the conditions bring them in, each with its kind. Only Shake
  // and Open lead back to Idle. Fast, Slow and Page2 can be left through "hide" alone, and Hidden
  // not at all, so tests that reuse this machine must start a new animator to get Idle again.
  return Ctl("Every")
      .state("Idle", hold("idle", 1, true))
      .state("Shake", hold("shake", 0.5f))
      .state("Open")
      .state("Fast")
      .state("Slow")
      .state("Page2")
      .state("Hidden")
      .transition("Idle", "Shake")
      .onTrigger("ShakeOn")
      .transition("Shake", "Idle")
      .exitTime(1)
      .transition("Idle", "Open")
      .whenBool("open", true)
      .transition("Open", "Idle")
      .whenBool("open", false)
      .transition("Idle", "Fast")
      .whenGreater("speed", 0.5f)
      .transition("Idle", "Slow")
      .whenLess("speed", -0.5f)
      .transition("Idle", "Page2")
      .whenInt("page", 2)
      .fromAny("Hidden")
      .onTrigger("hide")
      .noSelf()
      .build();
}

using AnimTransitions = AnimFixture;

TEST_F(AnimTransitions, EachParameterKind) {
  struct Case {
    const char* name;
    std::function<void(Animator&)> act;
    const char* expected;
  };
  // Comparisons are strict: 0.5 is not greater than 0.5 and stays in Idle, while 0.51 moves on.
  // The cases that expect Idle matter as much as the others, since they show that setting a
  // parameter alone moves nothing.
  const std::vector<Case> cases = {
      {"trigger", [](Animator& a) { a.setTrigger("ShakeOn"); }, "Shake"},
      {"bool still false", [](Animator& a) { a.setBool("open", false); }, "Idle"},
      {"bool true", [](Animator& a) { a.setBool("open", true); }, "Open"},
      {"float at the threshold", [](Animator& a) { a.setFloat("speed", 0.5f); }, "Idle"},
      {"float above", [](Animator& a) { a.setFloat("speed", 0.51f); }, "Fast"},
      {"float below", [](Animator& a) { a.setFloat("speed", -0.6f); }, "Slow"},
      {"int other", [](Animator& a) { a.setInteger("page", 3); }, "Idle"},
      {"int equal", [](Animator& a) { a.setInteger("page", 2); }, "Page2"},
      {"any state, from Idle", [](Animator& a) { a.setTrigger("hide"); }, "Hidden"},
  };
  auto controller = everyKind();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new object for each case, so no parameter or state is carried over; only the controller is
    // shared.
    Object& o = scene->createObject(std::string("Case ") + c.name);
    auto& a = o.addComponent<Animator>(controller);
    // No frame has run yet: the first state is current as soon as the component is added.
    EXPECT_EQ(a.currentStateName(), "Idle");
    c.act(a);
    steps(1);
    EXPECT_EQ(a.currentStateName(), c.expected);
  }
  // The text after << is evaluated only when the check fails, so front() is not called on an empty
  // vector.
  EXPECT_TRUE(warnings.empty()) << warnings.front();
}

// A state without a clip rests between changes; every kind of change must still be heard, and
// its time goes on.
TEST_F(AnimTransitions, AWaitingStateWithoutAClipHearsEveryChange) {
  auto controller = Ctl("Waiting")
                        .state("Idle")
                        .state("Shake", hold("shake", 0.5f))
                        .state("Open")
                        .state("Fast")
                        .state("Page2")
                        .state("Hidden")
                        .transition("Idle", "Shake")
                        .onTrigger("ShakeOn")
                        .transition("Idle", "Open")
                        .whenBool("open", true)
                        .transition("Idle", "Fast")
                        .whenGreater("speed", 0.5f)
                        .transition("Idle", "Page2")
                        .whenInt("page", 2)
                        .fromAny("Hidden")
                        .onTrigger("hide")
                        .noSelf()
                        .build();
  struct Case {
    const char* name;
    std::function<void(Animator&)> act;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {"trigger", [](Animator& a) { a.setTrigger("ShakeOn"); }, "Shake"},
      {"bool", [](Animator& a) { a.setBool("open", true); }, "Open"},
      {"float", [](Animator& a) { a.setFloat("speed", 0.6f); }, "Fast"},
      {"int", [](Animator& a) { a.setInteger("page", 2); }, "Page2"},
      {"any state", [](Animator& a) { a.setTrigger("hide"); }, "Hidden"},
      {"played", [](Animator& a) { a.play("Open"); }, "Open"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Object& o = scene->createObject(std::string("Case ") + c.name);
    auto& a = o.addComponent<Animator>(controller);
    // Waiting comes first, so the change reaches an animator that has long been at rest. Thirty
    // frames of 1/60 s must show as 0.5 s of state time, although Idle has no clip to play.
    steps(30);
    EXPECT_EQ(a.currentStateName(), "Idle");
    EXPECT_NEAR(a.stateTime(), 0.5, 1e-6);
    c.act(a);
    steps(1);
    EXPECT_EQ(a.currentStateName(), c.expected);
  }
  // Hidden and shown again: back to the start, and still listening.
  Object& o = scene->createObject("Shown again");
  auto& a = o.addComponent<Animator>(controller);
  a.setBool("open", true);
  steps(2);
  EXPECT_EQ(a.currentStateName(), "Open");
  // Hiding must clear "open" as well as the state. Were it still true, Idle would go straight back
  // to Open within the two steps below.
  o.setActive(false);
  o.setActive(true);
  steps(2);
  EXPECT_EQ(a.currentStateName(), "Idle");
  a.setInteger("page", 2);
  steps(1);
  EXPECT_EQ(a.currentStateName(), "Page2");
  EXPECT_TRUE(warnings.empty()) << warnings.front();
}

TEST_F(AnimTransitions, ANewControllerTestsItsOwnParameters) {
  // The same names in another order: each condition must read the new controller's slot.
  auto first = Ctl("First")
                   .boolean("go")
                   .boolean("stay")
                   .state("A")
                   .state("B")
                   .transition("A", "B")
                   .whenBool("go", true)
                   .build();
  // "go" is in slot 0 of the first controller and slot 1 of this one. A condition still tied to
  // slot 0 would read "stay", which is false, and D would not be reached.
  auto second = Ctl("Second")
                    .boolean("stay")
                    .boolean("go")
                    .state("C")
                    .state("D")
                    .transition("C", "D")
                    .whenBool("go", true)
                    .build();
  auto& a = animate(first);
  steps(1);
  ASSERT_EQ(a.currentStateName(), "A");
  a.setController(second);
  steps(1);
  ASSERT_EQ(a.currentStateName(), "C");
  a.setBool("go", true);
  steps(1);
  EXPECT_EQ(a.currentStateName(), "D");
}

TEST_F(AnimTransitions, TriggerIsConsumedOnlyByTheTransitionThatUsesIt) {
  auto& a = animate(everyKind());
  a.setTrigger("ShakeOn");
  // getBool reads a trigger too, which lets the test see whether it is still pending.
  EXPECT_TRUE(a.getBool("ShakeOn"));
  steps(1);
  EXPECT_EQ(a.currentStateName(), "Shake");
  EXPECT_FALSE(a.getBool("ShakeOn")) << "taken by Idle -> Shake";

  // Set while in Shake, where nothing tests it: it waits, and fires once back in Idle.
  a.setTrigger("ShakeOn");
  // Shake was entered at time 0 on the step above, so these frames bring it to 29/60 s, just short
  // of its 0.5 s.
  steps(29);
  EXPECT_EQ(a.currentStateName(), "Shake");
  EXPECT_TRUE(a.getBool("ShakeOn"));
  steps(1);  // Shake's clip ends (exit time 1) -> Idle
  EXPECT_EQ(a.currentStateName(), "Idle");
  // One transition a frame: the step that returned to Idle did not also take the waiting trigger,
  // so Shake comes one step later.
  steps(1);
  EXPECT_EQ(a.currentStateName(), "Shake");
  EXPECT_FALSE(a.getBool("ShakeOn"));

  a.setTrigger("ShakeOn");
  a.resetTrigger("ShakeOn");
  // Shake was entered again above and needs 30 frames to end. The other ten are spent in Idle,
  // where a trigger that was still set would have fired.
  steps(40);
  EXPECT_EQ(a.currentStateName(), "Idle") << "a reset trigger fires nothing";
}

TEST_F(AnimTransitions, ExitTimeWaitsForTheNormalisedTime) {
  // Exit times are fractions of the clip, not seconds: 1 of the half-second intro and 0.5 of the
  // one-second loop both come to 30 frames.
  auto c = Ctl()
               .state("Intro", hold("intro", 0.5f))
               .state("Loop", hold("loop", 1, true))
               .state("End")
               .transition("Intro", "Loop")
               .exitTime(1)
               .transition("Loop", "End")
               .exitTime(0.5f)
               .onTrigger("TelOff")
               .build();
  auto& a = animate(c);
  steps(29);
  EXPECT_EQ(a.currentStateName(), "Intro");
  steps(1);  // 30/60 s = the whole intro
  EXPECT_EQ(a.currentStateName(), "Loop");
  // A state entered by a transition stands at zero for that frame; its time starts to run on the
  // next step.
  EXPECT_DOUBLE_EQ(a.stateTime(), 0);

  // A condition together with an exit time needs both.
  a.setTrigger("TelOff");
  // The trigger is set from the start, yet Loop holds at 29/60. Only the next frame, at 30/60,
  // reaches the exit time and meets both demands.
  steps(29);
  EXPECT_EQ(a.currentStateName(), "Loop");
  steps(1);
  EXPECT_EQ(a.currentStateName(), "End");
}

TEST_F(AnimTransitions, AnyStateRestartsItselfUnlessNoSelf) {
  auto clip = hold("pulse", 1);
  auto c = Ctl()
               .state("Idle")
               .state("Pulse", clip)
               .state("Hidden", clip)
               .fromAny("Pulse")
               .onTrigger("backToNormal")
               .fromAny("Hidden")
               .onTrigger("hide")
               .noSelf()
               .build();
  auto& a = animate(c);
  a.setTrigger("backToNormal");
  // The first step makes the switch and the other nine advance Pulse to 9/60 s, so a restart shows
  // clearly as a drop to 0.
  steps(10);
  EXPECT_EQ(a.currentStateName(), "Pulse");
  a.setTrigger("backToNormal");
  steps(1);
  EXPECT_NEAR(a.stateTime(), 0, 1e-9) << "restarted";

  a.setTrigger("hide");
  // Again one step to enter and nine to advance. The step after the second trigger makes it 10/60
  // s, where a restart would have given 0.
  steps(10);
  a.setTrigger("hide");
  steps(1);
  EXPECT_EQ(a.currentStateName(), "Hidden");
  EXPECT_NEAR(a.stateTime(), 10 / 60.0, 1e-9) << "not restarted";
  EXPECT_TRUE(a.getBool("hide")) << "no transition took it, so it stays set";
}

using AnimClips = AnimFixture;

TEST_F(AnimClips, TweensAtExactKeyTimes) {
  // Paths start at the animator's own object: "" is Panel itself, and a slash goes one level down.
  // Keys without an ease run linearly to the next one. The tracks share one clip but have their
  // own key times, so each has to find its own pair of keys.
  auto clip =
      Clip("Show")
          .position("", {{0, {0, 0, 0}}, {1, {2, -4, 0}}})
          .scale("Child", {{0, {1, 1, 1}, Ease::EaseInOut}, {0.5f, {2, 2, 2}}, {1, {0, 0, 0}}})
          .rotationZ("", {{0, 0}, {1, 90}})
          .alpha("", {{0, 1}, {1, 0}})
          .color("Child", {{0, Color(1, 0, 0, 1)}, {1, Color(0, 0, 1, 1)}})
          .channel("Child", "fill", {{0, 0, Ease::Step}, {0.5f, 1}, {1, 0.25f}})
          .active("Child/Grand", {{0, true}, {0.75f, false}})
          .build();
  animate(Ctl().state("Show", clip).build());
  Object* child = obj->findChild("Child");
  Object* grand = obj->findChild("Grand");
  auto* tint = obj->getComponent<Tint>();
  auto* childTint = child->getComponent<Tint>();

  struct At {
    int eighths;  // time in 1/8 s
    float x, y, scale, rotZ, alpha, red, fill;
    bool grandActive;
  };
  // A key's ease shapes the way to the next key. Eased from 1 to 2: a quarter of the way in,
  // smoothstep(0.25) = 0.15625; the fill steps, holding 0 until its next key.
  const std::vector<At> table = {
      {1, 0.25f, -0.5f, 1.15625f, 11.25f, 0.875f, 0.875f, 0, true},
      {2, 0.5f, -1, 1.5f, 22.5f, 0.75f, 0.75f, 0, true},
      {4, 1, -2, 2, 45, 0.5f, 0.5f, 1, true},
      {6, 1.5f, -3, 1, 67.5f, 0.25f, 0.25f, 0.625f, false},
      {8, 2, -4, 0, 90, 0, 0, 0.25f, false},
      {12, 2, -4, 0, 90, 0, 0, 0.25f, false},  // held at the end
  };
  int at = 0;
  // At 6/8 s, for example, the scale is halfway from 2 at 0.5 s to 0 at 1 s, so 1, and the fill is
  // halfway from 1 to 0.25, so 0.625.
  for (const auto& row : table) {
    SCOPED_TRACE("t = " + std::to_string(row.eighths) + "/8");
    // Only the difference to the previous row is stepped, since the clip plays on through the
    // table: from 2/8 to 4/8 is two frames. The rows must stay in ascending order.
    steps(row.eighths - at, 0.125);
    at = row.eighths;
    Vec3 p = obj->transform().localPosition();
    EXPECT_NEAR(p.x, row.x, 1e-5);
    EXPECT_NEAR(p.y, row.y, 1e-5);
    EXPECT_NEAR(child->transform().localScale().x, row.scale, 1e-5);
    EXPECT_NEAR(child->transform().localScale().z, row.scale, 1e-5);
    EXPECT_NEAR(obj->transform().localEulerAngles().z, row.rotZ, 1e-3);
    EXPECT_NEAR(tint->color.a, row.alpha, 1e-5) << "alpha goes through the colour channel";
    EXPECT_NEAR(childTint->color.r, row.red, 1e-5);
    EXPECT_NEAR(childTint->color.b, 1 - row.red, 1e-5);
    EXPECT_NEAR(childTint->fill, row.fill, 1e-5);
    // An active track switches and does not blend. At 6/8 s, exactly the time of the second key,
    // the new value already holds.
    EXPECT_EQ(grand->activeSelf(), row.grandActive);
  }
  EXPECT_TRUE(warnings.empty()) << warnings.front();
}

TEST_F(AnimClips, LoopingClipWraps) {
  // The wrap leaves 0.25 s of the 1.25 s, and a quarter of the way to 4 is 1. Without it the pose
  // would be held at the last key, x = 4.
  auto clip = Clip().position("", {{0, {0, 0, 0}}, {1, {4, 0, 0}}}).loop().build();
  animate(Ctl().state("Spin", clip).build());
  steps(10, 0.125);  // 1.25 s: a quarter into the second pass
  EXPECT_NEAR(obj->transform().localPosition().x, 1, 1e-5);
}

TEST_F(AnimClips, EndKeysLandBeforeTheStateIsLeft) {
  // "fadeOutTr" fades the panel and hides its child at the very end; the exit transition
  // leaves the state in the same frame the clip ends, and the last keys must still land.
  auto fade = Clip("FadeOut")
                  .alpha("", {{0, 1}, {0.5f, 0}})
                  .active("Child", {{0, true}, {0.5f, false}})
                  .build();
  auto c = Ctl("Panel")
               .state("Shown")
               .state("FadeOut", fade)
               .state("Gone")
               .fromAny("FadeOut")
               .onTrigger("fadeOutTr")
               .noSelf()
               .transition("FadeOut", "Gone")
               .exitTime(1)
               .build();
  auto& a = animate(c);
  a.setTrigger("fadeOutTr");
  // This step goes into entering FadeOut. Its 0.25 s does not count towards the clip, so the pose
  // is that of time 0 and alpha is still 1.
  steps(1, 0.25);
  EXPECT_EQ(a.currentStateName(), "FadeOut");
  EXPECT_NEAR(obj->getComponent<Tint>()->color.a, 1, 1e-6) << "first pose at once";
  steps(1, 0.25);
  EXPECT_NEAR(obj->getComponent<Tint>()->color.a, 0.5f, 1e-6);
  // The clip reaches 0.5 s, its end, and the exit transition fires in the same step. Gone has no
  // clip to write the values again, so a skipped last pose would leave alpha at 0.5 and the child
  // visible.
  steps(1, 0.25);
  EXPECT_EQ(a.currentStateName(), "Gone");
  EXPECT_NEAR(obj->getComponent<Tint>()->color.a, 0, 1e-6);
  EXPECT_FALSE(obj->findChild("Child")->activeSelf());
}

TEST_F(AnimClips, DisabledAnimatorIsFrozenAndCarriesOnWhenEnabled) {
  auto clip = Clip().position("", {{0, {0, 0, 0}}, {1, {1, 0, 0}}}).build();
  auto& a = animate(Ctl()
                        .state("Move", clip)
                        .state("Other")
                        .transition("Move", "Other")
                        .onTrigger("hide")
                        .build());
  steps(2, 0.125);
  a.setEnabled(false);
  a.setTrigger("hide");
  // A position the clip never produces, so a single write by the frozen animator would show.
  obj->transform().setLocalPosition({9, 9, 0});
  steps(4, 0.125);
  EXPECT_EQ(a.currentStateName(), "Move");
  EXPECT_EQ(obj->transform().localPosition(), Vec3(9, 9, 0)) << "nothing written";
  a.advance(1);
  EXPECT_EQ(obj->transform().localPosition(), Vec3(9, 9, 0)) << "not even by hand";

  // Taken back before enabling, so that a pending trigger cannot move the animator on to Other and
  // the test sees Move continue.
  a.resetTrigger("hide");
  a.setEnabled(true);
  // The clip had reached 2/8 s before the freeze. The four frames and the advance(1) in between
  // must not count, and the pose replaces the position set by hand.
  steps(1, 0.125);
  EXPECT_NEAR(obj->transform().localPosition().x, 0.375f, 1e-5) << "from 2/8 to 3/8 s";
}

TEST_F(AnimClips, UnscaledModeAnimatesDuringAPause) {
  auto clip = Clip().position("", {{0, {0, 0, 0}}, {1, {1, 0, 0}}}).build();
  auto ctl = Ctl().state("Open", clip).build();
  auto& menu = animate(ctl);
  menu.updateMode = AnimatorUpdateMode::UnscaledTime;
  Object& game = scene->createObject("Game");
  game.addComponent<Animator>(ctl);

  // Both animators play the same controller, so the update mode is the only difference. With the
  // scale at 0, four frames of 0.125 s still give the menu 0.5 s and the game object none.
  world.setTimeScale(0);
  steps(4, 0.125);
  EXPECT_NEAR(obj->transform().localPosition().x, 0.5f, 1e-5);
  EXPECT_NEAR(game.transform().localPosition().x, 0, 1e-6) << "game time stands still";
  world.setTimeScale(1);
  steps(2, 0.125);
  EXPECT_NEAR(game.transform().localPosition().x, 0.25f, 1e-5);
}

TEST_F(AnimClips, HidingStartsOverUnlessKeepStateOnDisable) {
  auto ctl = Ctl()
                 .boolean("open")
                 .state("Closed")
                 .state("Open", hold("open", 1, true))
                 .transition("Closed", "Open")
                 .whenBool("open", true)
                 .build();
  for (bool keep : {false, true}) {
    SCOPED_TRACE(keep ? "keep" : "start over");
    Object& o = scene->createObject("Menu");
    auto& a = o.addComponent<Animator>(ctl);
    a.keepStateOnDisable = keep;
    a.setBool("open", true);
    steps(3);
    ASSERT_EQ(a.currentStateName(), "Open");
    o.setActive(false);
    steps(3);
    o.setActive(true);
    // Checked before another step: hiding and showing settle the state by themselves, without
    // waiting for a frame. The parameter goes the same way as the state, kept or reset together
    // with it.
    EXPECT_EQ(a.currentStateName(), keep ? "Open" : "Closed");
    EXPECT_EQ(a.getBool("open"), keep);
  }
  // A parameter set while hidden survives the start-over.
  Object& o = scene->createObject("Settings");
  auto& a = o.addComponent<Animator>(ctl);
  steps(1);
  // The order matters: the bool is set after hiding and must still be true once shown. Parameters
  // may therefore be cleared on hiding, but not on showing.
  o.setActive(false);
  a.setBool("open", true);
  o.setActive(true);
  steps(1);
  EXPECT_EQ(a.currentStateName(), "Open");
}

TEST_F(AnimClips, AnAnimatorHiddenOrShownByAnotherWaitsForTheNextFrame) {
  // The panel's animator hides and shows the child, whose own animator fills it over a second.
  auto& a = animate(Ctl()
                        .boolean("hide")
                        .state("Shown", Clip("shown").active("Child", {{0, true}}).build())
                        .state("Hidden", Clip("hidden").active("Child", {{0, false}}).build())
                        .transition("Shown", "Hidden")
                        .whenBool("hide", true)
                        .transition("Hidden", "Shown")
                        .whenBool("hide", false)
                        .build());
  Object* child = scene->find("Child");
  child->addComponent<Animator>(
      Ctl().state("Fill", Clip("fill").channel("", "fill", {{0, 0}, {1, 1}}).build()).build());
  const float dt = 1.0f / 60;
  auto fill = [&] { return child->getComponent<Tint>()->fill; };
  steps(2);
  EXPECT_NEAR(fill(), 2 * dt, 1e-5f);
  // Hidden during the animation stage, after the panel's animator and before its own.
  a.setBool("hide", true);
  // The panel enters Hidden and applies its first key in this one step. The child's own animator
  // must then be passed over in the same frame, so the fill stays at two frames' worth.
  steps(1);
  EXPECT_FALSE(child->activeInHierarchy());
  EXPECT_NEAR(fill(), 2 * dt, 1e-5f);
  steps(2);
  EXPECT_NEAR(fill(), 2 * dt, 1e-5f);
  // Shown again: it starts over from the next frame on, once a frame.
  a.setBool("hide", false);
  // The child is active again by the end of this step, but its animator has not run, so the old
  // fill is still there, not 0 and not one frame further.
  steps(1);
  EXPECT_TRUE(child->activeInHierarchy());
  EXPECT_NEAR(fill(), 2 * dt, 1e-5f);
  // The first frame after showing counts from 0 again: one frame's worth, not three.
  steps(1);
  EXPECT_NEAR(fill(), dt, 1e-5f);
  // Three more frames make four in all. An animator that ran twice a frame after being shown again
  // would be at seven.
  steps(3);
  EXPECT_NEAR(fill(), 4 * dt, 1e-5f);
}

TEST_F(AnimClips, CopiesShareTheControllerAndStartAfresh) {
  auto& a = animate(everyKind());
  a.setBool("open", true);
  steps(1);
  ASSERT_EQ(a.currentStateName(), "Open");
  // The original is in Open with "open" true at this point. The copy takes over the controller but
  // neither the state nor the parameter values.
  Object& copy = world.instantiate(*obj);
  auto* b = copy.getComponent<Animator>();
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->controller(), a.controller());
  EXPECT_EQ(b->currentStateName(), "Idle");
  EXPECT_FALSE(b->getBool("open"));
}

TEST_F(AnimClips, MissingTargetsAndNamesAreLoggedOnceAndSkipped) {
  auto clip = Clip()
                  .position("Nobody", {{0, {1, 1, 1}}})
                  .channel("", "glow", {{0, 1}})
                  .position("", {{0, {3, 0, 0}}})
                  .build();
  auto& a = animate(Ctl().state("S", clip).build());
  // Five frames over the same bad tracks must still give one warning for each of them.
  steps(5);
  a.setTrigger("nothing");
  a.setTrigger("nothing");
  a.play("Nowhere");
  EXPECT_NEAR(obj->transform().localPosition().x, 3, 1e-6) << "the good track still runs";
  // Two bad tracks, one unknown trigger set twice and one unknown state make four. This is an
  // ASSERT because the lines below index into the vector, and they also fix the order of the
  // texts.
  ASSERT_EQ(warnings.size(), 4u);
  EXPECT_NE(warnings[0].find("Nobody"), std::string::npos);
  EXPECT_NE(warnings[1].find("glow"), std::string::npos);
  EXPECT_NE(warnings[2].find("nothing"), std::string::npos);
  EXPECT_NE(warnings[3].find("Nowhere"), std::string::npos);
}

TEST(AnimBuilders, BadDescriptionsSayWhatIsWrong) {
  struct Case {
    const char* name;
    std::function<void()> build;
    const char* says;
  };
  // Each lambda holds the whole builder chain, so nothing throws while the table is made, and it
  // does not matter whether the faulty call or the final build() throws.
  const std::vector<Case> cases = {
      {"unknown target", [] { Ctl().state("A").transition("A", "B").onTrigger("t").build(); },
       "unknown state 'B'"},
      {"unknown source", [] { Ctl().state("A").transition("X", "A").onTrigger("t").build(); },
       "unknown state 'X'"},
      {"two kinds",
       [] {
         Ctl()
             .trigger("go")
             .state("A")
             .state("B")
             .transition("A", "B")
             .whenBool("go", true)
             .build();
       },
       "'go' is used as a bool but is a trigger"},
      {"never waits", [] { Ctl().state("A").state("B").transition("A", "B").build(); },
       "needs a condition or an exit time"},
      {"condition first", [] { Ctl().onTrigger("t").state("A").build(); },
       "comes before any transition"},
      {"unknown default", [] { Ctl().state("A").defaultState("Z").build(); }, "'Z'"},
      {"negative key time",
       [] {
         Clip("c").alpha("", {{-1, 0}}).build();
       },
       "key time"},
      {"empty track", [] { Clip("c").alpha("x", {}).build(); }, "at least one key"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      c.build();
      // Reached only when nothing was thrown, which means that a bad description was accepted.
      ADD_FAILURE() << "built";
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
    }
  }
}

TEST(AnimBuilders, ValidateCatchesHandMadeMistakes) {
  AnimatorController c;
  c.name = "hand";
  c.parameters = {{"flag", AnimParamType::Bool}};
  c.states = {{"A", nullptr}, {"B", nullptr}};
  // The first transition puts a Greater test on a bool; the second points to state 5 where only 0
  // and 1 exist. Filling the struct directly bypasses the builder, so validate() is the check
  // under test.
  c.transitions = {{0, 1, {{"flag", AnimConditionMode::Greater, 0}}}, {0, 5, {}, true}};
  // All problems come back in one text, so the first must not hide the second. An empty text means
  // there are none, as for the built controller below.
  std::string problems = c.validate();
  EXPECT_NE(problems.find("does not fit the bool 'flag'"), std::string::npos) << problems;
  EXPECT_NE(problems.find("no such target state"), std::string::npos) << problems;
  EXPECT_TRUE(everyKind()->validate().empty());
}

}  // namespace
