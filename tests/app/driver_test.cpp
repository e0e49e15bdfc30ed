// The script driver: commands in, one JSON answer a line out, played against a real world.
#include "app/driver.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

#include "engine/render/image.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/wait.h>

#include "content/levels.h"
#include "content/scenes.h"
#include "driver_session.h"
#include "engine/prefs.h"
#include "engine/random.h"
#include "engine/world.h"
#include "game/gameplay/player.h"
#include "program_run.h"
#include "temp_dir.h"

namespace {

using Json = nlohmann::ordered_json;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The number shows up literally in the expected state answers as "scenes":[99,5], so changing it
// means changing those strings too.
constexpr int FIXTURE_SCENE = 5;

// Json here is nlohmann's ordered_json, which keeps keys in insertion order, so comparing this
// list checks the order of an answer's fields as well as their names. A null value gives an empty
// list.
std::vector<std::string> keysOf(const Json& j) {
  std::vector<std::string> keys;
  for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
  return keys;
}

// Objects whose placement the `get` answers are checked against.
void buildFixtureScene(eng::Scene& scene) {
  eng::Object& parent = scene.createObject("Parent");
  parent.transform().setLocalPosition({1, 2, 0});
  parent.transform().setLocalScale({2, 2, 1});
  parent.transform().setLocalEulerAngles({0, 0, 90});
  // Kid's own numbers differ from its world ones on purpose: a `get` that reported local placement
  // would give (1,0,0.5) and scale 0.5 by 0.25, and the test would notice.
  eng::Object& kid = scene.createObject("Kid", &parent);
  kid.transform().setLocalPosition({1, 0, 0.5f});
  kid.transform().setLocalScale({0.5f, 0.25f, 1});
  // Two objects of one name: the hidden one comes first, the active one must win.
  eng::Object& hiddenTwin = scene.createObject("Twin");
  // The twins differ in x, 5 against 6, so the position in the answer tells which of them was
  // found.
  hiddenTwin.transform().setLocalPosition({5, 0, 0});
  hiddenTwin.setActive(false);
  scene.createObject("Twin").transform().setLocalPosition({6, 0, 0});
  // Hidden through its parent only.
  eng::Object& shut = scene.createObject("Shut");
  shut.setActive(false);
  // Inside is never switched off itself, so an inactive answer for it has to come from looking up
  // the hierarchy.
  scene.createObject("Inside", &shut);
}

// A driver over a bare world, without the App: no hooks are installed, so a test that needs texts,
// clicks, screenshots or game state sets the driver's function members itself. Each test gets a
// fresh world at frame 0 and a preferences store in its own temporary folder.
class DriverTest : public ::testing::Test {
 protected:
  // The store is made current before the world exists, so code run by the world or its scenes
  // finds it. The fixture scene is registered beside the content's scenes, and the driver comes
  // last because it works on the world and writes to `out`.
  DriverTest() {
    prefs = std::make_unique<eng::Prefs>(dir.path);
    eng::Prefs::setCurrent(prefs.get());
    world = std::make_unique<eng::World>();
    content::registerScenes(*world);
    world->registerScene(FIXTURE_SCENE, "Fixture", buildFixtureScene);
    driver = std::make_unique<app::ScriptDriver>(*world, out);
  }
  // Takes things down in the reverse order: the driver goes before the world it was given, and the
  // current store is cleared while `prefs` is still alive, so the class-wide pointer does not
  // outlast the object it points to.
  ~DriverTest() override {
    driver.reset();
    world.reset();
    eng::Prefs::setCurrent(nullptr);
  }

  // Both loads finish within one step, which leaves the frame counter at 1; the frame numbers
  // expected in the tests count from there. A failed ASSERT in here leaves this helper only, and
  // the calling test goes on.
  void loadScenes() {
    world->loadSceneAsync(content::ENGINE_TEST_SCENE);
    world->loadSceneAsync(FIXTURE_SCENE);
    world->step(app::ScriptDriver::FRAME_SECONDS);
    ASSERT_EQ(world->sceneCount(), 2);
  }

  // Runs a script and returns every answer it wrote since the last call.
  std::vector<Json> run(const std::string& script) {
    return drivertest::readAnswers(*driver, out, script);
  }
  // Sends a single command and adds the newline itself. When the line answers nothing, as a
  // comment would, the check fails and a null Json comes back, so the caller does not read past
  // the end of an empty list.
  Json one(const std::string& line) {
    auto answers = run(line + "\n");
    EXPECT_EQ(answers.size(), 1u) << line;
    return answers.empty() ? Json() : answers.front();
  }

  // Declared first and so destroyed last, after the store that was opened on its path.
  TempDir dir;
  std::unique_ptr<eng::Prefs> prefs;
  std::unique_ptr<eng::World> world;
  std::ostringstream out;
  std::unique_ptr<app::ScriptDriver> driver;
};

// Every command's answer, in one run: comments and blank lines answer nothing, errors do not stop
// the run, and nothing after `quit` runs.
TEST_F(DriverTest, AnswersEveryCommandInOrder) {
  loadScenes();
  struct Case {
    std::string line;
    std::string answer;  // the exact answer, or for errors a part of the message
  };
  // The order matters, since the cases run as one script. Loading left frame 1, so `step 2`
  // answers 3, `step 0` stays at 3 and `step 1` answers 4; the refused steps add nothing. `touch
  // stay` and `touch end` come before the first `touch begin` because they must find no finger
  // down. `back` and `type` have no successful step after them, so their input is still waiting
  // when the script ends.
  const std::vector<Case> cases = {
      {"seed 7", R"({"ok":true})"},
      {"seed", "seed needs one whole number"},
      {"seed -1", "seed needs one whole number"},
      {"seed 12x", "seed needs one whole number"},
      {"step 2", R"({"ok":true,"frame":3})"},
      {"step 0", R"({"ok":true,"frame":3})"},
      {"step 1   # a trailing comment", R"({"ok":true,"frame":4})"},
      {"step two", "step needs one whole number"},
      {"step 1 2", "step needs one whole number"},
      {"step 99999999999", "too many frames"},
      {"back", R"({"ok":true})"},
      {"back now", "back takes no arguments"},
      {"touch", "touch needs a phase"},
      {"touch stay", "no touch is down"},
      {"touch end", "no touch is down"},
      {"touch begin 10 20", R"({"ok":true})"},
      {"touch begin 10", "touch begin needs X and Y"},
      {"touch move 10 abc", "'abc' is not a number"},
      {"touch move nan 1", "'nan' is not a number"},
      {"touch wiggle 1 2", "unknown phase 'wiggle'"},
      {"touch stay 3", "takes no coordinates"},
      {"touchw move 1.5 -2", R"({"ok":true})"},
      {"touchw begin 1", "touchw begin needs X and Y"},
      {"type hello world  # kept", R"({"ok":true})"},
      {"type", "type needs a text"},
      {"get", "get needs an object name"},
      {"get Nobody", "no object named 'Nobody'"},
      {"click", "click needs a button name"},
      {"click Play", "no user interface"},
      {"screenshot", "screenshot needs a file path"},
      {"screenshot /tmp/x.png", "no renderer"},
      {"state now", "state takes no arguments"},
      {"prefs all", "prefs takes no arguments"},
      {"frobnicate 3", "unknown command 'frobnicate'"},
      {"STEP 1", "unknown command 'STEP'"},
      {"quit now", "quit takes no arguments"},
      {"quit", R"({"ok":true})"},
  };
  std::string script = "# a script starts with a comment\n\n   \n";
  // Windows line ends: the carriage return must not become part of an argument, or `quit` and the
  // number checks would fail.
  for (const Case& c : cases) script += c.line + "\r\n";
  script += "step 5\n";  // after quit: never runs

  auto answers = run(script);
  // Stops the test on a wrong count, since the loop below indexes the answers by case. The same
  // count shows that the opening comment, the blank lines and the step after `quit` answered
  // nothing.
  ASSERT_EQ(answers.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    // The first character picks the comparison: a brace means the exact JSON text, anything else a
    // part of the error message. A case therefore needs a non-empty answer.
    if (c.answer.front() == '{') {
      EXPECT_EQ(answers[i].dump(), c.answer) << c.line;
    } else {
      EXPECT_THAT(keysOf(answers[i]), ElementsAre("ok", "error")) << c.line;
      EXPECT_EQ(answers[i]["ok"], false) << c.line;
      EXPECT_THAT(answers[i].value("error", ""), HasSubstr(c.answer)) << c.line;
    }
  }
  EXPECT_TRUE(driver->quitRequested());
  // 1 from loading, then 2 and 1 from the steps that were accepted. A fifth frame would mean that
  // a refused step or the one after `quit` had run.
  EXPECT_EQ(world->time().frameCount, 4u);

  // What was typed reaches the input in one piece, '#' included.
  world->step();
  EXPECT_EQ(world->input().typedText(), "hello world  # kept");
  EXPECT_TRUE(world->input().backKeyDown());
}

TEST_F(DriverTest, TouchPhasesReachTheInput) {
  struct Frame {
    std::string commands;
    eng::TouchPhase phase;
    eng::Vec2 pos;
    eng::Vec2 delta;
  };
  using P = eng::TouchPhase;
  // Each entry is one frame. The empty command shows that a finger left alone stays down and
  // reports Stationary, and `touch end` without coordinates ends at the last position. The delta
  // is measured from the frame before: (150,260) less (100,200) is (50,60).
  const std::vector<Frame> frames = {
      {"touch begin 100 200", P::Began, {100, 200}, {0, 0}},
      {"", P::Stationary, {100, 200}, {0, 0}},
      {"touch move 150 260", P::Moved, {150, 260}, {50, 60}},
      {"touch stay", P::Stationary, {150, 260}, {0, 0}},
      {"touch end", P::Ended, {150, 260}, {0, 0}},
  };
  for (const Frame& f : frames) {
    run(f.commands + "\nstep 1\n");
    ASSERT_EQ(world->input().touchCount(), 1) << f.commands;
    const eng::Touch& t = world->input().getTouch(0);
    EXPECT_EQ(t.fingerId, 0);
    EXPECT_EQ(t.phase, f.phase) << f.commands;
    EXPECT_EQ(t.position, f.pos) << f.commands;
    EXPECT_EQ(t.deltaPosition, f.delta) << f.commands;
  }
  // A finished touch is reported for the one frame with phase Ended and is gone in the next.
  run("step 1\n");
  EXPECT_EQ(world->input().touchCount(), 0);
}

TEST_F(DriverTest, WorldTouchesGoThroughTheCamera) {
  // 1080x1920 with orthographic size 5: 192 pixels a unit, the camera's position at the centre.
  world->camera().position = {1, 1};
  struct Case {
    std::string line;
    eng::Vec2 pixels;
  };
  // Pixels are (world - camera) * 192 + (540, 960). For (0, -1.5) with the camera at (1,1) that is
  // -192 + 540 = 348 and -480 + 960 = 480; (3.8125, 6) gives 540 + 540 and 960 + 960, the top
  // right corner.
  const std::vector<Case> cases = {
      {"touchw begin 1 1", {540, 960}},
      {"touchw move 0 -1.5", {348, 480}},
      {"touchw move 3.8125 6", {1080, 1920}},
  };
  for (const Case& c : cases) {
    run(c.line + "\nstep 1\n");
    ASSERT_EQ(world->input().touchCount(), 1) << c.line;
    EXPECT_NEAR(world->input().getTouch(0).position.x, c.pixels.x, 1e-3) << c.line;
    EXPECT_NEAR(world->input().getTouch(0).position.y, c.pixels.y, 1e-3) << c.line;
  }
}

TEST_F(DriverTest, BottomLeftPixelSteersThePlayerDownAndLeft) {
  loadScenes();
  auto answers = run("touch begin 0 0\nstep 10\nget Player\n");
  ASSERT_EQ(answers.size(), 3u);
  const Json& pos = answers[2]["pos"];
  // The test scene moves the player 0.1 a frame toward the finger, here (-2.8125, -5).
  eng::Vec2 dir = eng::Vec2{-2.8125f, -5}.normalized();
  // Ten frames of 0.1 make a path one unit long, so the position equals the unit vector itself.
  // The finger is about 5.7 units away, so the player does not arrive and stop early.
  EXPECT_NEAR(pos[0].get<double>(), dir.x, 1e-4);
  EXPECT_NEAR(pos[1].get<double>(), dir.y, 1e-4);
}

TEST_F(DriverTest, GetReportsWorldPlacementHiddenObjectsAndTexts) {
  loadScenes();
  // Stands in for the game's text lookup. Returning nullopt must leave the "text" key out of the
  // answer altogether, which the key lists of the other objects check below.
  driver->objectText = [](const eng::Object& o) -> std::optional<std::string> {
    if (o.name == "Kid") return "hello";
    return std::nullopt;
  };

  Json kid = one("get Kid");
  EXPECT_THAT(keysOf(kid), ElementsAre("ok", "name", "active", "drawn", "collides", "pos", "scale",
                                       "rotZ", "text"));
  EXPECT_EQ(kid["ok"], true);
  EXPECT_EQ(kid["name"], "Kid");
  EXPECT_EQ(kid["active"], true);
  // Parent at (1,2) turned 90 degrees and scaled 2: the child's (1,0,0.5) lands at (1,4,0.5).
  std::vector<double> pos = kid["pos"], scale = kid["scale"];
  EXPECT_NEAR(pos[0], 1, 1e-5);
  EXPECT_NEAR(pos[1], 4, 1e-5);
  EXPECT_NEAR(pos[2], 0.5, 1e-5);
  // Scales multiply down the hierarchy: 0.5 * 2 = 1 and 0.25 * 2 = 0.5. The 90 degrees come from
  // the parent alone, as Kid has no turn of its own.
  EXPECT_NEAR(scale[0], 1, 1e-5);
  EXPECT_NEAR(scale[1], 0.5, 1e-5);
  EXPECT_NEAR(kid["rotZ"].get<double>(), 90, 1e-3);
  EXPECT_EQ(kid["text"], "hello");

  struct Case {
    std::string name;
    bool active;
    double x;
  };
  // Hidden objects are still found and answered with ok, just not active. HiddenThing comes from
  // the engine's test scene, the other two from the fixture.
  for (const Case& c :
       std::vector<Case>{{"Twin", true, 6}, {"HiddenThing", false, 1}, {"Inside", false, 0}}) {
    Json j = one("get " + c.name);
    EXPECT_THAT(keysOf(j),
                ElementsAre("ok", "name", "active", "drawn", "collides", "pos", "scale", "rotZ"))
        << c.name;
    EXPECT_EQ(j["active"], c.active) << c.name;
    EXPECT_EQ(j["pos"][0], c.x) << c.name;
  }

  Json missing = one("get Nobody");
  EXPECT_EQ(missing["ok"], false);
}

// A real level: level 14's timed beam stands dark for its first hide time, drawn and hitting
// nothing, then lights; a hidden comet is neither drawn nor hit, and the rocket's picture is
// drawn by its own child.
TEST_F(DriverTest, GetTellsWhatIsDrawnAndWhatCollidesOnARealLevel) {
  const content::LevelDef& def = *content::findLevel(14);
  // With a single beam the name LaserBeam in the checks below can mean only the timed one.
  ASSERT_EQ(def.laserBeamClass.laserBeams.size(), 1u);
  auto load = world->loadSceneAsync(14);
  // Seeds the generators before the first frame of the level runs, so that its random draws are
  // the same in each run of the test.
  run("seed 14\n");
  for (int i = 0; i < 10 && !load->isDone; ++i) world->step(app::ScriptDriver::FRAME_SECONDS);
  ASSERT_TRUE(load->isDone);
  struct Case {
    std::string name;
    bool active, drawn, collides;
  };
  auto check = [&](const std::vector<Case>& cases, const std::string& when) {
    for (const Case& c : cases) {
      Json j = one("get " + c.name);
      EXPECT_EQ(j["active"], c.active) << c.name << " " << when;
      EXPECT_EQ(j["drawn"], c.drawn) << c.name << " " << when;
      EXPECT_EQ(j["collides"], c.collides) << c.name << " " << when;
    }
  };
  // Hide time in seconds turned into frames at 60 a second. The two checks stand ten frames before
  // and ten after the switch, to leave room for frames spent while loading: a hide time of 2 would
  // be checked near frames 110 and 130. It must be longer than ten frames, or the step count below
  // turns negative.
  const int hide = static_cast<int>(def.laserBeamClass.hideTime * 60);
  run("step " + std::to_string(hide - 10) + "\n");
  check({{"LaserBeam", true, false, false},
         {"Player", true, false, true},  // the picture is its child's
         {"RocketArt", true, true, false},
         {"Enemy5", false, false, false},  // a comet the waves have not sent yet
         {"NextLetterImg1", true, true, false}},
        "before it lights");
  run("step 20\n");
  check({{"LaserBeam", true, true, true}}, "once it is lit");
  // Both are class-wide and not part of the fixture, so they are put back by hand for the tests
  // that follow in the same process.
  Player::instance = nullptr;
  Player::runGame = true;
}

TEST_F(DriverTest, StateListsScenesAndTheStoredUser) {
  // The keys are present from the start, with null for what nobody has filled in, so a reader of
  // the state need not test whether a key exists.
  const std::vector<std::string> keys = {"ok",
                                         "frame",
                                         "scenes",
                                         "timeScale",
                                         "runGame",
                                         "whatIsShowing",
                                         "currentLevel",
                                         "endless",
                                         "errorDialog",
                                         "loadingDialog",
                                         "localIdentityDialog",
                                         "ad",
                                         "user"};
  Json before = one("state");
  EXPECT_EQ(keysOf(before), keys);
  EXPECT_EQ(before["frame"], 0);
  EXPECT_EQ(before["scenes"], Json::array());

  loadScenes();
  world->setTimeScale(0.5);
  // The stored record is a string of JSON, and the state must give it back as a parsed object
  // rather than as quoted text.
  prefs->setString("playerPrefKey", R"({"nick":"zed","astronauts":3,"achievements":[1,2]})");
  Json after = one("state");
  EXPECT_EQ(
      after.dump(),
      R"({"ok":true,"frame":1,"scenes":[99,5],"timeScale":0.5,"runGame":null,)"
      R"("whatIsShowing":null,"currentLevel":null,"endless":null,)"
      R"("errorDialog":null,)"
      R"("loadingDialog":null,"localIdentityDialog":null,"ad":null,"user":{"nick":"zed","astronauts":3,"achievements":[1,2]}})");

  // A record that cannot be parsed shows as a null user; the state is still answered.
  prefs->setString("playerPrefKey", "{not json");
  EXPECT_EQ(one("state")["user"], nullptr);

  // The hook writes over the driver's defaults: its user replaces the one from the store, which is
  // unreadable at this point, and keys it leaves alone, such as "endless", stay null. Assigning to
  // an existing key of an ordered_json keeps its place, so the field order holds.
  driver->fillState = [](Json& state) {
    state["runGame"] = true;
    state["whatIsShowing"] = 2;
    state["currentLevel"] = 4;
    state["errorDialog"] = "No internet connection";
    state["loadingDialog"] = false;
    state["user"] = Json{{"nick", "live"}};
  };
  world->setTimeScale(1);
  // A whole time scale is written as 1, without a decimal point, unlike the stored float 2.0 in
  // the `prefs` answer.
  EXPECT_EQ(
      one("state").dump(),
      R"({"ok":true,"frame":1,"scenes":[99,5],"timeScale":1,"runGame":true,)"
      R"("whatIsShowing":2,"currentLevel":4,"endless":null,)"
      R"("errorDialog":"No internet connection",)"
      R"("loadingDialog":false,"localIdentityDialog":null,"ad":null,"user":{"nick":"live"}})");
}

TEST_F(DriverTest, PrefsListsEveryValueByKind) {
  EXPECT_EQ(one("prefs").dump(), R"({"ok":true,"prefs":{}})");
  prefs->setInt("lvl", 12);
  prefs->setFloat("volume", 0.25);
  prefs->setFloat("whole", 2.0);
  prefs->setString("nick", "a \"quoted\" name");
  // The answer does not follow the order of setting: "nick" was set last and comes second. A whole
  // float keeps its ".0", which tells it from an int, and 0.25 is exact in binary, so no stray
  // digits appear.
  EXPECT_EQ(one("prefs").dump(),
            R"({"ok":true,"prefs":{"lvl":12,"nick":"a \"quoted\" name","volume":0.25,)"
            R"("whole":2.0}})");

  // The driver was built while a store was current, so an error here shows that it looks the store
  // up when the command runs.
  eng::Prefs::setCurrent(nullptr);
  Json none = one("prefs");
  EXPECT_EQ(none["ok"], false);
  EXPECT_THAT(none.value("error", ""), HasSubstr("no preferences store"));
}

TEST_F(DriverTest, SeedMakesDrawsRepeat) {
  // Made before any `seed` command, so the test also covers the reseeding of a generator that
  // already exists.
  eng::Rng general("DriverTestGenerator");
  // Twelve values from three kinds of draw: whole and real numbers from the shared Random, and
  // whole ones from the named generator. A seed that missed one of the sources would break the
  // equality below.
  auto draws = [&] {
    std::vector<double> d;
    for (int i = 0; i < 4; ++i) {
      d.push_back(eng::Random::range(0, 1'000'000));
      d.push_back(eng::Random::range(-1.0f, 1.0f));
      d.push_back(general.next(0, 1'000'000));
    }
    return d;
  };
  one("seed 42");
  auto first = draws();
  one("seed 42");
  EXPECT_EQ(draws(), first);
  one("seed 43");
  EXPECT_NE(draws(), first);
}

TEST_F(DriverTest, StepRunsWholeFramesThroughTheFrameHook) {
  loadScenes();
  EXPECT_EQ(one("step 6").dump(), R"({"ok":true,"frame":7})");
  // Seven frames of a sixtieth of a second each: game time follows the frame count and not the
  // clock.
  EXPECT_NEAR(world->time().time, 7.0 / 60.0, 1e-9);

  int hooked = 0;
  // The hook takes the place of the driver's own stepping, so it has to step the world itself.
  // Starting at frame 7, three calls give 10; if the driver stepped as well, the answer would be
  // 13.
  driver->stepFrame = [&] {
    ++hooked;
    world->step(app::ScriptDriver::FRAME_SECONDS);
  };
  EXPECT_EQ(one("step 3").dump(), R"({"ok":true,"frame":10})");
  EXPECT_EQ(hooked, 3);
}

TEST_F(DriverTest, ClickAndScreenshotUseTheirHooksWhenSet) {
  std::vector<std::string> clicked;
  // An empty string means the click worked; any other text becomes the error of the answer. The
  // name is recorded before the verdict, which is why "Missing" is in the list at the end.
  driver->clickHandler = [&](const std::string& name) -> std::string {
    clicked.push_back(name);
    return name == "Missing" ? "no button named 'Missing' is showing" : "";
  };
  std::vector<std::filesystem::path> shots;
  // Same contract, with a third way out: an exception, whose message must reach the answer as an
  // error. Paths are just collected, so nothing is written under /tmp.
  driver->screenshotHandler = [&](const std::filesystem::path& path) -> std::string {
    if (path.extension() != ".png") throw std::runtime_error("only PNG pictures are written");
    shots.push_back(path);
    return "";
  };

  // Names and paths with spaces are given without quotes, so the rest of the line has to be taken
  // as one argument.
  auto answers =
      run("click Play Button\nclick Missing\nscreenshot /tmp/my shots/a.png\n"
          "screenshot /tmp/a.bmp\nstep 1\n");
  ASSERT_EQ(answers.size(), 5u);
  EXPECT_EQ(answers[0].dump(), R"({"ok":true})");
  EXPECT_EQ(answers[1].dump(), R"({"ok":false,"error":"no button named 'Missing' is showing"})");
  EXPECT_EQ(answers[2].dump(), R"({"ok":true})");
  EXPECT_EQ(answers[3]["ok"], false);
  EXPECT_THAT(answers[3].value("error", ""), HasSubstr("only PNG pictures are written"));
  EXPECT_EQ(answers[4]["ok"], true);  // a hook that threw does not end the run
  EXPECT_THAT(clicked, ElementsAre("Play Button", "Missing"));
  EXPECT_THAT(shots, ElementsAre(std::filesystem::path("/tmp/my shots/a.png")));
}

// ---------------------------------------------------------------- the real program

TEST(NimbraProgram, PlaysAScriptFromStandardInput) {
  TempDir work;
  // Two levels that do not exist yet; the program has to create both, as the last check confirms.
  std::filesystem::path data = work.path / "new" / "data";
  ProgramRun r =
      runProgram("--headless --scene 99 --script - --seed 9 --data-dir '" + data.string() + "'",
                 "# smoke\nstate\nget Player\ntouchw begin 1 0\nstep 20\nget Player\n"
                 "bogus\nprefs\nquit\nstep 1\n",
                 work.path);
  EXPECT_EQ(r.exitCode, 0) << readFile(work.path / "stderr.txt");
  // Ten lines go in and eight answers come out: the comment answers nothing and the step after
  // `quit` does not run. The unknown command gets its error answer without changing the exit code.
  ASSERT_EQ(r.lines.size(), 8u) << readFile(work.path / "stderr.txt");
  std::vector<Json> a;
  for (auto& line : r.lines) a.push_back(Json::parse(line));
  EXPECT_EQ(a[0].dump(),
            R"({"ok":true,"frame":1,"scenes":[99],"timeScale":1,"runGame":null,)"
            R"("whatIsShowing":null,"currentLevel":null,"endless":null,)"
            R"("errorDialog":null,)"
            R"("loadingDialog":null,"localIdentityDialog":null,"ad":null,"user":null})");
  EXPECT_EQ(a[1]["pos"].dump(), "[0,0,0]");
  EXPECT_EQ(a[2].dump(), R"({"ok":true})");
  // The program had already run one frame when the script began, as the first answer shows, so 20
  // more make 21.
  EXPECT_EQ(a[3].dump(), R"({"ok":true,"frame":21})");
  // At 0.1 a frame the finger at (1,0) is reached in ten frames; the other ten show that the
  // player stops there and does not overshoot.
  EXPECT_EQ(a[4]["pos"].dump(), "[1,0,0]");
  EXPECT_EQ(a[5]["ok"], false);
  EXPECT_EQ(a[6].dump(), R"({"ok":true,"prefs":{}})");
  EXPECT_EQ(a[7].dump(), R"({"ok":true})");
  EXPECT_TRUE(std::filesystem::is_directory(data));
}

TEST(NimbraProgram, ClicksAndTypesThroughTheUserInterface) {
  TempDir work;
  // Both clicks come before a step and must both count. The field gets a frame after its click
  // before the text is typed, and another one after it, because typed text reaches the input with
  // the next step.
  ProgramRun r =
      runProgram("--headless --scene 99 --script - --data-dir '" + (work.path / "d").string() + "'",
                 "click TestButton\nclick TestButton\nstep 1\nget TestButtonLabel\n"
                 "click TestField\nstep 1\ntype ab1c!\nstep 1\nget TestField\n"
                 "click HiddenThing\nquit\n",
                 work.path);
  ASSERT_EQ(r.lines.size(), 11u) << readFile(work.path / "stderr.txt");
  EXPECT_EQ(Json::parse(r.lines[0])["ok"], true);
  EXPECT_EQ(Json::parse(r.lines[3])["text"], "Clicks: 2");
  EXPECT_EQ(Json::parse(r.lines[8])["text"], "ABC") << "upper-cased, others refused";
  Json hidden = Json::parse(r.lines[9]);
  EXPECT_EQ(hidden["ok"], false);
  EXPECT_THAT(hidden["error"].get<std::string>(), HasSubstr("hidden"));
}

TEST(NimbraProgram, ScreenshotWritesThePictureOfTheFrame) {
  TempDir work;
  std::filesystem::path shot = work.path / "frame.png";
  // The second path lies in folders that do not exist. It must fail with an answer of its own and
  // leave `quit` to be answered, hence four lines.
  ProgramRun r =
      runProgram("--headless --scene 99 --script - --data-dir '" + (work.path / "d").string() + "'",
                 "step 10\nscreenshot " + shot.string() + "\nscreenshot " +
                     (work.path / "no" / "such" / "dir.png").string() + "\nquit\n",
                 work.path);
  ASSERT_EQ(r.lines.size(), 4u) << readFile(work.path / "stderr.txt");
  EXPECT_EQ(r.lines[1], R"({"ok":true})") << readFile(work.path / "stderr.txt");
  EXPECT_EQ(Json::parse(r.lines[2])["ok"], false) << "an unwritable path is an error";
  std::string error;
  eng::Image image = eng::loadImage(shot, &error);
  ASSERT_TRUE(error.empty()) << error;
  EXPECT_EQ(image.width, 1080);
  EXPECT_EQ(image.height, 1920);
  // The test scene's pictures make the frame anything but one flat colour.
  std::set<std::uint32_t> colours;
  // Looks at one pixel in 97, about 21,000 of the two million. A row of 1080 is not a multiple of
  // 97, so the sampled columns shift from row to row instead of forming fixed stripes.
  for (std::size_t i = 0; i + 3 < image.rgba.size(); i += 4 * 97)
    colours.insert(image.rgba[i] << 16 | image.rgba[i + 1] << 8 | image.rgba[i + 2]);
  EXPECT_GT(colours.size(), 20u);
}

TEST(NimbraProgram, ExitCodesAndMessages) {
  TempDir work;
  std::string data = " --data-dir '" + (work.path / "data").string() + "'";
  struct Case {
    std::string args;
    int exitCode;
    std::string stderrHas;
  };
  // Without `--headless` the program ends with 2 and its usage text; the other refusals end with
  // 1. The last case is the one that succeeds, and its empty text matches whatever stderr holds.
  const std::vector<Case> cases = {
      {data, 2, "nimbra --headless --script FILE"},
      {"--headless" + data, 1, "--headless needs something to play"},
      {"--headless --script '" + (work.path / "none.txt").string() + "'" + data, 1,
       "does not exist"},
      {"--headless --frames 3 --script -" + data, 1, "excludes"},
      {"--headless --frames -3" + data, 1, "--frames needs a whole number"},
      {"--headless --frames 3 --settings /no/such.toml" + data, 1, "does not exist"},
      {"--no-such-option" + data, 1, "--no-such-option"},
      {"--headless --frames 3" + data, 0, ""},
  };
  for (const Case& c : cases) {
    ProgramRun r = runProgram(c.args, "", work.path);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.args;
    EXPECT_THAT(readFile(work.path / "stderr.txt"), HasSubstr(c.stderrHas)) << c.args;
    // The answers' stream must stay empty, in the successful run too, as no script asked for
    // anything. Calling `front()` on the list is fine here because GoogleTest evaluates the
    // message only when the check fails, which means there is a line.
    EXPECT_TRUE(r.lines.empty()) << c.args << ": " << r.lines.front();
  }
}

}  // namespace
