// The content kit: the art and sound catalogues find every entry and refuse broken manifests
// clearly; every animation trigger and parameter the game sets shows on screen; the level map's
// overlay and the main camera hold what the game's code wires up.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include "content/kit/animations.h"
#include "content/kit/art_catalogue.h"
#include "content/kit/pieces.h"
#include "content/kit/sound_catalogue.h"
#include "content/kit/templates.h"
#include "content/scenes.h"
#include "engine/animator.h"
#include "engine/log.h"
#include "engine/physics.h"
#include "engine/random.h"
#include "engine/render/sprite_renderer.h"
#include "engine/ui/ui.h"
#include "engine/world.h"

namespace {

namespace fs = std::filesystem;
using content::kit::ArtCatalogue;
using content::kit::SoundCatalogue;
using eng::Object;
using eng::Scene;

struct TempDir {
  fs::path path;
  TempDir() {
    static std::atomic<int> n{0};
    path = fs::temp_directory_path() /
           ("nimbra_kit_" + std::to_string(::getpid()) + "_" + std::to_string(n++));
    fs::create_directories(path);
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  fs::path write(const std::string& name, const std::string& text) const {
    std::ofstream(path / name) << text;
    return path / name;
  }
};

std::string thrownBy(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

TEST(ArtCatalogue, EveryPictureBecomesASpriteOfItsListedSizePivotAndDensity) {
  const ArtCatalogue& a = content::kit::art();
  ASSERT_GT(a.entries().size(), 50u);
  for (const auto& e : a.entries()) {
    SCOPED_TRACE(e.name);
    auto s = a.sprite(e.name);
    ASSERT_TRUE(s && s->texture());
    EXPECT_EQ(s->texture()->width(), e.width);
    EXPECT_EQ(s->texture()->height(), e.height);
    EXPECT_EQ(s->pivot(), e.pivot);
    EXPECT_FLOAT_EQ(s->size().x, e.width / e.pixelsPerUnit);
    EXPECT_EQ(a.sprite(e.name).get(), s.get()) << "made once and shared";
  }
  auto big = a.sprite("astronaut", 20);
  EXPECT_FLOAT_EQ(big->size().x, 128 / 20.0f);
  EXPECT_TRUE(a.entry("panel").hasBorder);
  const std::string missing = thrownBy([&] { a.sprite("no_such_picture"); });
  EXPECT_NE(missing.find("'no_such_picture'"), std::string::npos) << missing;
}

TEST(ArtCatalogue, BrokenManifestsAndMissingFilesAreRefusedNamingTheCulprit) {
  TempDir dir;
  struct Case {
    const char* what;
    std::string json;
    const char* expect;
  };
  const Case cases[] = {
      {"not JSON", "{ pictures: ", "is not JSON"},
      {"no list", R"({"about": {}})", "no list of pictures"},
      {"entry without density",
       R"({"pictures": [{"name": "star", "file": "star.png", "size": [4, 4], "pivot": [0.5, 0.5]}]})",
       "'star'"},
      {"listed twice",
       R"({"pictures": [{"name": "a", "file": "a.png", "size": [1, 1], "pivot": [0, 0], "ppu": 1},
                        {"name": "a", "file": "b.png", "size": [1, 1], "pivot": [0, 0], "ppu": 1}]})",
       "listed twice"},
  };
  for (const Case& c : cases) {
    const fs::path m = dir.write("art.json", c.json);
    const std::string err = thrownBy([&] { ArtCatalogue::load(m); });
    EXPECT_NE(err.find(c.expect), std::string::npos) << c.what << ": " << err;
    EXPECT_NE(err.find(m.string()), std::string::npos) << c.what << ": " << err;
  }
  EXPECT_NE(thrownBy([&] { ArtCatalogue::load(dir.path / "absent.json"); }).find("is missing"),
            std::string::npos);
  // Listed but never drawn: the sprite says which picture.
  const ArtCatalogue c = ArtCatalogue::load(dir.write(
      "art.json",
      R"({"pictures": [{"name": "ghost", "file": "ghost.png", "size": [8, 8], "pivot": [0.5, 0.5], "ppu": 8}]})"));
  eng::LogSink quiet = eng::setLogSink([](eng::LogLevel, std::string_view) {});
  const std::string err = thrownBy([&] { c.sprite("ghost"); });
  eng::setLogSink(quiet);
  EXPECT_NE(err.find("'ghost'"), std::string::npos) << err;
}

TEST(SoundCatalogue, EverySoundLoadsByItsConstantAndByItsFileName) {
  const SoundCatalogue& s = content::kit::sounds();
  ASSERT_GT(s.entries().size(), 20u);
  for (const auto& e : s.entries()) {
    SCOPED_TRACE(e.file);
    auto clip = s.clip(e.file);
    ASSERT_TRUE(clip);
    EXPECT_NEAR(clip->length(), e.seconds, 0.01);
    if (!e.identifier.empty()) {
      EXPECT_EQ(s.clip(e.identifier).get(), clip.get());
    }
  }
  // The sound board's clip list is numbered without gaps, as its constants are.
  const auto clips = s.ofKind("clip");
  for (std::size_t i = 0; i < clips.size(); ++i) EXPECT_EQ(clips[i]->index, static_cast<int>(i));
  EXPECT_EQ(s.find("SOUND_ICE"), s.find("ice.wav"));
  EXPECT_NE(thrownBy([&] { s.clip("SOUND_NOPE"); }).find("'SOUND_NOPE'"), std::string::npos);

  TempDir dir;
  const fs::path m = dir.write("sounds.json", R"({"sounds": [{"file": "x.wav"}]})");
  const std::string err = thrownBy([&] { SoundCatalogue::load(m); });
  EXPECT_NE(err.find(m.string()), std::string::npos) << err;
}

// ---- animations ----

// What can be seen of an object and everything under it.
struct Look {
  std::vector<float> values;
  void add(eng::Vec3 v) { values.insert(values.end(), {v.x, v.y, v.z}); }
  void add(eng::Color c) { values.insert(values.end(), {c.r, c.g, c.b, c.a}); }
};

Look lookOf(Object& root) {
  Look l;
  root.visitMutable([&](Object& o) {
    l.values.push_back(o.activeSelf() ? 1.0f : 0.0f);
    l.add(o.transform().localPosition());
    l.add(o.transform().localEulerAngles());
    l.add(o.transform().localScale());
    if (auto* s = o.getComponent<eng::SpriteRenderer>()) l.add(s->color);
    if (auto* i = o.getComponent<eng::ui::Image>()) l.add(i->color);
    if (auto* t = o.getComponent<eng::ui::Text>()) l.add(t->color);
    if (auto* g = o.getComponent<eng::ui::CanvasGroup>()) l.values.push_back(g->alpha);
    return true;
  });
  return l;
}

bool differ(const Look& a, const Look& b) {
  if (a.values.size() != b.values.size()) return true;
  for (std::size_t i = 0; i < a.values.size(); ++i) {
    float d = std::fabs(a.values[i] - b.values[i]);
    // Angles read back in 0..360: 359.99 and 0 are the same.
    if (std::fabs(d - 360) < 1e-2f) d = 0;
    if (d > 1e-3f) return true;
  }
  return false;
}

// A cue the game's code gives an animator: a trigger, or a float set to a value.
struct Cue {
  std::string name;
  float value = 0;  // for floats
  bool isFloat = false;
  void apply(eng::Animator& a) const {
    if (isFloat)
      a.setFloat(name, value);
    else
      a.setTrigger(name);
  }
};

struct Effect {
  std::string object;  // a template, or an object of the loaded scenes
  Cue cue;
  std::vector<Cue> before;  // given to both twins first
};

// Every cue of the game's code, on the object it is given to.
const std::vector<Effect>& effects() {
  static const std::vector<Effect> all = {
      {"Enemy1", {"fadeOutTr"}, {}},
      {"Enemy1", {"xyz", 0.3f, true}, {}},
      {"Ufo", {"speed", -1, true}, {}},
      {"tFromObj", {"TelOff"}, {}},
      {"tToObj", {"TelOn"}, {{"TelOff"}}},
      {"maskPlayer", {"triggerReverse"}, {}},
      {"Player", {"PickUpOn"}, {}},
      {"Player", {"PickUpOff"}, {{"PickUpOn"}}},
      {"NextLetterImg1", {"ScaleUpTrigger"}, {}},
      {"HeartIndicator", {"add1st"}, {}},
      {"HeartIndicator", {"remove1st"}, {{"add1st"}}},
      {"PauseMenu", {"hide"}, {}},
      {"WImgMenu", {"MenuFadeTrigger"}, {}},
      {"WImgMenu", {"FadeIn"}, {}},
      {"Main Camera", {"ShakeOn"}, {}},
      {"Main Camera", {"ShakeOff"}, {{"ShakeOn"}}},
  };
  return all;
}

constexpr int SCRATCH = 200;

// Level 29 (dark: stars, the light shown) with the map's overlay and the camera beside it, and a
// scratch scene where the twins are made.
struct AnimWorld {
  eng::World world;
  Scene* level = nullptr;
  Scene* scratch = nullptr;
  Object* twinCanvas = nullptr;

  AnimWorld() {
    content::registerScenes(world);
    world.registerScene(SCRATCH, "Scratch", [](Scene& s) {
      s.createObject("EventSystem").addComponent<eng::ui::EventSystem>();
      content::kit::addLevelUi(s);
      content::kit::addMainCamera(s);
      Object& c = s.createObject("TwinCanvas");
      c.addComponent<eng::ui::RectTransform>();
      c.addComponent<eng::ui::Canvas>();
    });
    level = load(29);
    scratch = load(SCRATCH);
    twinCanvas = scratch ? scratch->find("TwinCanvas") : nullptr;
  }
  Scene* load(int n) {
    auto op = world.loadSceneAsync(n);
    for (int i = 0; i < 10 && !op->isDone; ++i) world.step();
    return op->scene;
  }
  void steps(int n) {
    for (int i = 0; i < n; ++i) world.step();
  }
  const Object* original(const std::string& name) const {
    if (Object* t = world.findTemplate(name)) return t;
    for (Scene* s : {level, scratch})
      if (Object* o = s->find(name)) return o;
    return nullptr;
  }
  static constexpr std::uint64_t TWIN_SEED = 7;
  Object& twin(const Object& o) {
    const bool ui = o.getComponent<eng::ui::RectTransform>() != nullptr;
    // A comet places itself at random the moment it is copied: both twins draw the same numbers.
    eng::seedAll(TWIN_SEED);
    Object& copy = world.instantiate(o, ui ? twinCanvas : nullptr, scratch);
    // Only the animation may differ between the twins: the game's own behaviours (a rocket
    // catching a token, say) would change one of them on their own.
    for (auto* b : copy.getComponentsInChildren<eng::Behaviour>(true)) b->setEnabled(false);
    // Nor may the level touch one of them: a rocket that hits one comet is shielded for the next.
    for (auto* body : copy.getComponentsInChildren<eng::Rigidbody2D>(true))
      body->setSimulated(false);
    copy.setActive(true);
    return copy;
  }
};

TEST(Animations, EveryCueTheGameGivesShowsOnScreen) {
  eng::LogSink quiet = eng::setLogSink([](eng::LogLevel, std::string_view) {});
  std::vector<std::string> warnings;
  eng::setLogSink([&](eng::LogLevel level, std::string_view t) {
    if (level >= eng::LogLevel::Warning) warnings.emplace_back(t);
  });
  {
    AnimWorld w;
    ASSERT_TRUE(w.level && w.scratch && w.twinCanvas);
    for (const Effect& e : effects()) {
      SCOPED_TRACE(e.object + " / " + e.cue.name);
      const Object* o = w.original(e.object);
      ASSERT_NE(o, nullptr);
      Object& a = w.twin(*o);
      Object& b = w.twin(*o);
      auto* animA = a.getComponent<eng::Animator>();
      auto* animB = b.getComponent<eng::Animator>();
      ASSERT_TRUE(animA && animB);
      ASSERT_TRUE(animA->hasParameter(e.cue.name));
      w.steps(2);
      // A hint keeps its animator off until its own pop switches it on with the cue.
      animA->setEnabled(true);
      animB->setEnabled(true);
      for (const Cue& c : e.before) {
        c.apply(*animA);
        c.apply(*animB);
      }
      w.steps(12);
      EXPECT_FALSE(differ(lookOf(a), lookOf(b))) << "the twins should look alike before the cue";
      e.cue.apply(*animA);
      w.steps(12);
      EXPECT_TRUE(differ(lookOf(a), lookOf(b))) << "nothing shows";
      w.world.destroy(a);
      w.world.destroy(b);
      w.steps(1);
    }
  }
  eng::setLogSink(quiet);
  std::string text;
  for (const auto& l : warnings) text += l + "\n";
  EXPECT_EQ(text, "") << "a clip animates something that is not there";
}

// Every trigger and number the controllers declare is one the game gives, and is in the list
// above: nothing is offered that nobody tests.
TEST(Animations, EveryDeclaredParameterIsACueOfTheGame) {
  namespace anim = content::kit::anim;
  const anim::Controller* controllers[] = {
      &anim::comet(),          &anim::ufo(),        &anim::rocket(),
      &anim::lightMask(),      &anim::portal(),     &anim::blackHole(),
      &anim::shield(),         &anim::camera(),     &anim::hint(),
      &anim::heartIndicator(), &anim::whiteImage(), &anim::pauseMenu()};
  std::set<std::string> cues;
  for (const Effect& e : effects()) cues.insert(e.cue.name);
  for (const auto* c : controllers) {
    EXPECT_EQ((*c)->validate(), "") << (*c)->name;
    for (const auto& p : (*c)->parameters)
      EXPECT_EQ(cues.count(p.name), 1u) << (*c)->name << ": " << p.name;
  }
}

TEST(Pieces, TheMapOverlayHoldsWhatTheLevelControllerWires) {
  eng::World world;
  world.registerScene(SCRATCH, "Scratch", [](Scene& s) {
    s.createObject("EventSystem").addComponent<eng::ui::EventSystem>();
    content::kit::addLevelUi(s);
  });
  auto op = world.loadSceneAsync(SCRATCH);
  for (int i = 0; i < 5 && !op->isDone; ++i) world.step();
  ASSERT_TRUE(op->isDone);
  Scene& s = *op->scene;
  Object* ui = s.find("LevelUI");
  ASSERT_NE(ui, nullptr);
  EXPECT_FALSE(ui->activeSelf()) << "hidden while the map shows";
  for (const char* b :
       {"Settings", "StartButton", "RestartButton", "MainMenuButton", "All Levels"}) {
    Object* o = ui->findChild(b);
    EXPECT_TRUE(o && o->getComponent<eng::ui::Button>()) << b;
  }
  for (const char* t : {"AstroNum", "AstroNum2", "AstroNum2Dark"}) {
    Object* o = ui->findChild(t);
    EXPECT_TRUE(o && o->getComponent<eng::ui::Text>()) << t;
  }
  EXPECT_TRUE(ui->findChild("AstroImg")->getComponent<eng::ui::Image>());
  EXPECT_FALSE(ui->findChild("PauseMenu")->activeSelf());
  EXPECT_FALSE(s.find("WImgMenu")->activeSelf());

  // While a level runs, the pause button takes a click and the pause menu's buttons theirs.
  int paused = 0, resumed = 0;
  ui->findChild("Settings")->getComponent<eng::ui::Button>()->onClick.addListener([&] {
    ++paused;
  });
  ui->findChild("StartButton")->getComponent<eng::ui::Button>()->onClick.addListener([&] {
    ++resumed;
  });
  ui->setActive(true);
  world.step();
  EXPECT_TRUE(eng::ui::click(world, "Settings"));
  ui->findChild("PauseMenu")->setActive(true);
  world.step();
  EXPECT_TRUE(eng::ui::click(world, "StartButton"));
  EXPECT_FALSE(eng::ui::click(world, "Settings")) << "the pause menu covers the pause button";
  EXPECT_EQ(paused, 1);
  EXPECT_EQ(resumed, 1);
}

TEST(Pieces, TheWorldCameraFollowsTheShakingCameraObject) {
  eng::World world;
  world.registerScene(SCRATCH, "Scratch", [](Scene& s) { content::kit::addMainCamera(s); });
  auto op = world.loadSceneAsync(SCRATCH);
  for (int i = 0; i < 5 && !op->isDone; ++i) world.step();
  Object* cam = op->scene->find("Main Camera");
  ASSERT_NE(cam, nullptr);
  cam->getComponent<eng::Animator>()->setTrigger("ShakeOn");
  float furthest = 0;
  for (int i = 0; i < 20; ++i) {
    world.step();
    furthest = std::max(furthest, world.camera().position.length());
  }
  EXPECT_GT(furthest, 0.03f);
  cam->getComponent<eng::Animator>()->setTrigger("ShakeOff");
  for (int i = 0; i < 3; ++i) world.step();
  EXPECT_LT(world.camera().position.length(), 1e-4f);
}

}  // namespace
