// The level scenes: every one of the 83 builds, runs and unloads cleanly and holds what the game's
// code looks for by name, tag and layer (the scene walk); the rocket starts inside its letter
// with room and stays inside while it is steered into the walls.
#include "content/level_scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "content/kit/level_letters.h"
#include "content/kit/play_layout.h"
#include "content/kit/templates.h"
#include "content/levels.h"
#include "content/scenes.h"
#include "engine/animator.h"
#include "engine/log.h"
#include "engine/particles.h"
#include "engine/physics.h"
#include "engine/render/sprite_renderer.h"
#include "engine/ui/ui.h"
#include "engine/world.h"
#include "game/gameplay/letter_gfx_script.h"
#include "game/gameplay/move_ellipse_path.h"

namespace {

using content::LevelDef;
using eng::Object;
using eng::Scene;
using eng::Vec2;

// Warnings and errors written while alive.
struct LogCapture {
  std::vector<std::string> lines;
  // The sink that was in place before, put back by the destructor so that captures can nest.
  eng::LogSink previous;
  LogCapture() {
    // The sink holds this object's address, so a capture must stay where it was made until it is
    // destroyed. Lines below Warning are dropped, and nothing is passed on to the previous sink.
    previous = eng::setLogSink([this](eng::LogLevel level, std::string_view t) {
      if (level >= eng::LogLevel::Warning) lines.emplace_back(t);
    });
  }
  ~LogCapture() { eng::setLogSink(previous); }
  std::string text() const {
    std::string s;
    for (const auto& l : lines) s += l + "\n";
    return s;
  }
};

struct GameWorld {
  eng::World world;
  GameWorld() { content::registerScenes(world); }

  // Steps the world until the scene is in, ten frames at most, and gives null if it is still not
  // done, so callers assert on the result before they use it.
  Scene* load(int level) {
    auto op = world.loadSceneAsync(level);
    for (int i = 0; i < 10 && !op->isDone; ++i) world.step();
    return op->isDone ? op->scene : nullptr;
  }
  bool unload(int level) {
    auto op = world.unloadSceneAsync(level);
    for (int i = 0; i < 10 && !op->isDone; ++i) world.step();
    // A finished operation is not enough: the world must also no longer find the level by its
    // index.
    return op->isDone && !world.sceneByBuildIndex(level);
  }
  void steps(int n) {
    for (int i = 0; i < n; ++i) world.step();
  }
};

// Every object of a scene, hidden ones included.
std::vector<Object*> allObjects(const Scene& s) {
  std::vector<Object*> out;
  for (const auto& r : s.rootObjects()) {
    // Returning true keeps the visit going through the rest of the tree.
    r->visitMutable([&](Object& o) {
      out.push_back(&o);
      return true;
    });
  }
  return out;
}

// Searches hidden objects too, which the rules need: pickups, unused hints and the rocket's ring
// all start hidden. The result is empty, not an error, when nothing matches.
std::vector<Object*> named(const Scene& s, std::string_view name) {
  std::vector<Object*> out;
  for (Object* o : allObjects(s))
    if (o->name == name) out.push_back(o);
  return out;
}

std::vector<Object*> tagged(const Scene& s, std::string_view tag) {
  std::vector<Object*> out;
  for (Object* o : allObjects(s))
    if (o->tag == tag) out.push_back(o);
  return out;
}

// Accepts a null animator or one without a controller, so a rule can pass on a failed look-up and
// get a plain false. A parameter of the right name but another type does not count.
bool hasTrigger(const eng::Animator* a, std::string_view name) {
  if (!a || !a->controller()) return false;
  const int i = a->controller()->findParameter(name);
  return i >= 0 && a->controller()->parameters[static_cast<std::size_t>(i)].type ==
                       eng::AnimParamType::Trigger;
}

bool hasFloat(const eng::Animator* a, std::string_view name) {
  if (!a || !a->controller()) return false;
  const int i = a->controller()->findParameter(name);
  return i >= 0 &&
         a->controller()->parameters[static_cast<std::size_t>(i)].type == eng::AnimParamType::Float;
}

// Null goes in and null comes out, so a child look-up can be passed straight in; a missing object
// and a missing component then fail the same check.
template <class T>
T* in(Object* o) {
  return o ? o->getComponent<T>() : nullptr;
}

// Starts at the parent, so an object is not under itself. A null ancestor gives false, because the
// loop ends before it could compare one null with another; rules can therefore pass theLetter()
// unchecked.
bool isUnder(const Object* o, const Object* ancestor) {
  for (const Object* p = o ? o->parent() : nullptr; p; p = p->parent())
    if (p == ancestor) return true;
  return false;
}

int count(const Scene& s, std::string_view name) {
  return static_cast<int>(named(s, name).size());
}

// Null for none and also for two or more, so one null check catches both a missing object and a
// duplicate.
Object* only(const Scene& s, std::string_view name) {
  auto all = named(s, name);
  return all.size() == 1 ? all.front() : nullptr;
}

Object* theLetter(const Scene& s) {
  auto all = tagged(s, "Letter");
  return all.size() == 1 ? all.front() : nullptr;
}

// Looks through all the circles, since an object may carry a trigger circle beside its solid one
// and the first found could be either.
bool solidCircle(Object* o) {
  for (auto* c : o->getComponents<eng::CircleCollider2D>())
    if (!c->isTrigger()) return true;
  return false;
}

template <class C>
bool triggerOf(Object* o) {
  for (auto* c : o->getComponents<C>())
    if (c->isTrigger()) return true;
  return false;
}

// Circles, boxes and polygons count; a trigger of another collider type would have to be added
// here.
bool anyTrigger(Object* o) {
  return triggerOf<eng::CircleCollider2D>(o) || triggerOf<eng::BoxCollider2D>(o) ||
         triggerOf<eng::PolygonCollider2D>(o);
}

// The same four layers that the template test below expects of the token, comets, pickups and UFO
// lasers. Portals and black holes must stay off them, or a hole could swallow them.
bool swallowable(int layer) {
  return layer == 10 || layer == 11 || layer == 12 || layer == 15;
}

// One requirement a level scene must meet: what it is, and the fault it finds ("" when met).
struct Rule {
  // Names the rule in a failure message and is also the key by which TheWalkCatchesAMissingPiece
  // expects its faults, so a rename here has to be made there too.
  std::string what;
  std::function<std::string(const Scene&, const LevelDef&)> fault;
};

// Turns a rule's last condition into its result. The fault text is built even when the condition
// holds, so it must not depend on something that may be null.
std::string need(bool ok, const std::string& fault) {
  return ok ? "" : fault;
}

// The scene walk: names, tags, layers and animation parameters the game's code relies on.
const std::vector<Rule>& sceneRules() {
  // Built on the first call and shared by the tests. The early returns wrap their text in
  // std::string because a lambda's return type is deduced and must agree with what need() returns.
  static const std::vector<Rule> rules = {
      {"the rocket",
       [](const Scene& s, const LevelDef&) {
         Object* p = only(s, "Player");
         if (!p) return std::string("no single \"Player\"");
         auto* rb = in<eng::Rigidbody2D>(p);
         auto* c = in<eng::CircleCollider2D>(p);
         // The picture sits on its art child, turned to the heading's zero.
         Object* look = p->findChild("RocketArt");
         if (!p->activeInHierarchy() || !look || !in<eng::SpriteRenderer>(look))
           return std::string("hidden or no sprite");
         if (!rb || rb->bodyType() != eng::BodyType2D::Dynamic || rb->gravityScale() != 0)
           return std::string("needs a dynamic body without gravity");
         // The collider's radius is in the rocket's own units, so it is scaled before the
         // comparison: 0.5 at scale 0.4 counts as 0.2. The placement checks use the same constant,
         // and a larger circle here would make their room figures wrong.
         if (!c || c->isTrigger() ||
             std::fabs(c->radius() * p->transform().lossyScale().x -
                       static_cast<float>(letters::ROCKET_RADIUS)) > 1e-4f)
           return std::string("needs a solid circle of the letters' rocket radius");
         // A second collider beside the solid circle: the circle is held by walls, while the hull
         // only reports touches.
         if (!triggerOf<eng::PolygonCollider2D>(p)) return std::string("needs a trigger hull");
         return need(hasTrigger(in<eng::Animator>(p), "PickUpOn") &&
                         hasTrigger(in<eng::Animator>(p), "PickUpOff"),
                     "its animator lacks PickUpOn / PickUpOff");
       }},
      {"the rocket's children",
       [](const Scene& s, const LevelDef& d) {
         Object* p = only(s, "Player");
         if (!p) return std::string("no rocket");
         Object* ring = p->findChild("circlePlayer");
         Object* fire = p->findChild("fire");
         Object* mask = p->findChild("maskPlayer");
         Object* dust = p->findChild("particleDust");
         if (!ring || ring->activeSelf()) return std::string("\"circlePlayer\" missing or shown");
         if (!in<eng::SpriteRenderer>(fire)) return std::string("\"fire\" missing or no sprite");
         // Checked both ways: a dark level with the mask hidden fails, and so does a light level
         // with it shown.
         if (!mask || mask->activeSelf() != d.dark)
           return std::string("\"maskPlayer\" missing or not shown exactly in the dark look");
         if (!hasTrigger(in<eng::Animator>(mask), "triggerReverse"))
           return std::string("\"maskPlayer\" has no triggerReverse");
         return need(in<eng::ParticleSystem>(dust) != nullptr, "\"particleDust\" missing");
       }},
      {"the giant letter",
       [](const Scene& s, const LevelDef& d) {
         Object* l = theLetter(s);
         if (!l) return std::string("not exactly one object tagged Letter");
         auto* sr = in<eng::SpriteRenderer>(l);
         auto* walls = in<eng::PolygonCollider2D>(l);
         auto* rb = in<eng::Rigidbody2D>(l);
         if (!sr || !sr->sprite || !sr->sprite->texture()) return std::string("no letter art");
         // The rocket flies inside this polygon, so it must collide along the outline only; a
         // filled one would have the rocket overlapping it from the start.
         if (!walls || !walls->outlineMode() || walls->isTrigger())
           return std::string("walls must be a solid polygon collider in outline mode");
         // Compared exactly, without tolerance: the paths must be the letter shape's own numbers,
         // not a rounded or simplified copy.
         if (walls->paths() != content::kit::levelLetterShape(d.level)->walls)
           return std::string("the walls are not the letter's outline");
         // Static and kinematic both pass; a dynamic body could be pushed about by what hits the
         // walls.
         return need(rb && rb->bodyType() != eng::BodyType2D::Dynamic, "the letter must not fall");
       }},
      {"the letter's mask and rainbow",
       [](const Scene& s, const LevelDef&) {
         auto masks = tagged(s, "LetterVector");
         auto rainbows = tagged(s, "Rainbow");
         if (masks.size() != 1 || rainbows.size() != 1) return std::string("one of each expected");
         auto* m = in<eng::SpriteMask>(masks[0]);
         auto* r = in<eng::SpriteRenderer>(rainbows[0]);
         if (!m || !m->sprite || !isUnder(masks[0], theLetter(s)))
           return std::string("the mask must sit in the letter with a sprite");
         if (!r || rainbows[0]->name != "rainbow_0" || !isUnder(rainbows[0], theLetter(s)))
           return std::string("\"rainbow_0\" must sit in the letter with a sprite");
         // Both halves are needed. The renderer must ask to be cut by masks, and its sorting order
         // must lie in the range this mask affects; with either one missing the rainbow is not
         // confined to the letter.
         return need(r->maskInteraction == eng::SpriteMaskInteraction::VisibleInsideMask &&
                         m->affects(r->sortingOrder),
                     "the rainbow is not cut by the letter's mask");
       }},
      {"only the letter's glow pulses",
       [](const Scene& s, const LevelDef& d) {
         Object* l = theLetter(s);
         if (!l || l->getComponent<LetterGFXScript>())
           return std::string("the letter must not pulse");
         auto gfx = l->getComponentsInChildren<LetterGFXScript>(true);
         if (gfx.size() != 1) return std::string("one glow with the letter art behaviour expected");
         Object& glow = gfx[0]->object();
         if (!in<eng::SpriteRenderer>(&glow) || glow.getComponent<eng::PolygonCollider2D>() ||
             glow.getComponent<eng::SpriteMask>())
           return std::string("the glow is a picture only, no walls and no mask");
         // True when the name does not begin with the label: rfind with position 0 can match only
         // at the start.
         if (glow.name.rfind(d.label, 0) != 0)
           return std::string("the glow is named after its letter");
         const eng::Vec3 ls = l->transform().localScale();
         // The wall paths are compared unscaled above, so any other scale would move the real
         // walls away from the shape that the clearance checks measure.
         return need(ls.x == 1 && ls.y == 1, "the letter and its walls keep their own size");
       }},
      {"the screen frame",
       [](const Scene& s, const LevelDef&) {
         Object* f = only(s, "ParentObj");
         if (!f) return std::string("no single \"ParentObj\"");
         for (const char* e :
              {"LeftColParent", "RightColParent", "TopColParent", "DownColParent"}) {
           auto* b = in<eng::BoxCollider2D>(f->findChild(e));
           if (!b || b->isTrigger()) return std::string(e) + " must be a solid box";
         }
         auto* limit = in<eng::PolygonCollider2D>(f->findChild("EnemyLimitCol"));
         return need(limit && limit->isTrigger() && limit->pathCount() == 2,
                     "\"EnemyLimitCol\" must be a trigger frame of two paths");
       }},
      {"the next-letter hints and the heart",
       [](const Scene& s, const LevelDef& d) {
         for (int i = 1; i <= 3; ++i) {
           Object* h = only(s, "NextLetterImg" + std::to_string(i));
           if (!h || !h->getComponentInParent<eng::ui::Canvas>() || !in<eng::ui::Image>(h))
             return "NextLetterImg" + std::to_string(i) + " missing or not an image on a canvas";
           // All three hints must exist, but only the first tokenNumReq are shown: with 2
           // required, hints 1 and 2 are active and 3 is hidden.
           if (h->activeSelf() != (i <= d.letterClass.tokenNumReq))
             return "NextLetterImg" + std::to_string(i) + " shown for the wrong token count";
           if (!hasTrigger(in<eng::Animator>(h), "ScaleUpTrigger"))
             return "NextLetterImg" + std::to_string(i) + " has no ScaleUpTrigger";
         }
         auto* heart = in<eng::Animator>(only(s, "HeartIndicator"));
         return need(hasTrigger(heart, "add1st") && hasTrigger(heart, "remove1st"),
                     "\"HeartIndicator\" lacks add1st / remove1st");
       }},
      {"the magic pickups",
       [](const Scene& s, const LevelDef& d) {
         std::vector<std::string> want, got;
         for (const auto& m : d.magics) want.push_back(m.name);
         for (Object* o : allObjects(s)) {
           bool magic = false;
           // Matched against the full list of magic names, not just this level's, so a pickup the
           // level should not have is found as well.
           for (const char* n : content::MAGIC_NAMES) magic = magic || o->name == n;
           if (!magic) continue;
           got.push_back(o->name);
           if (o->layer != 12 || o->activeSelf() || !anyTrigger(o) || !in<eng::SpriteRenderer>(o) ||
               !isUnder(o, theLetter(s)))
             return o->name + " must be a hidden trigger on layer 12 in the letter";
         }
         // Scene order and table order may differ, so both lists are sorted. They stay vectors
         // because a set would hide a pickup built twice.
         std::sort(want.begin(), want.end());
         std::sort(got.begin(), got.end());
         return need(want == got, "not the level's magics");
       }},
      {"the portals",
       [](const Scene& s, const LevelDef& d) {
         const int pairs = static_cast<int>(d.portals.size());
         // Each comparison becomes the expected count, 0 or 1: one pair of portals gives 1, 1, 0,
         // 0.
         const std::pair<const char*, int> names[] = {{"tFromObj", pairs >= 1},
                                                      {"tToObj", pairs >= 1},
                                                      {"tFromObj2", pairs >= 2},
                                                      {"tToObj2", pairs >= 2}};
         for (auto [n, c] : names)
           if (count(s, n) != c) return std::string("wrong number of ") + n;
         for (const char* entry : {"tFromObj", "tFromObj2"})
           for (Object* o : named(s, entry))
             if (!anyTrigger(o) || swallowable(o->layer))
               return std::string(entry) + " needs a trigger off the swallowed layers";
         // An exit with any collider, solid or trigger, fails, since the rocket could touch it.
         for (const char* exit : {"tToObj", "tToObj2"})
           for (Object* o : named(s, exit))
             if (in<eng::Collider2D>(o)) return std::string(exit) + " is one-way: nothing to touch";
         return std::string();
       }},
      {"the laser beams",
       [](const Scene& s, const LevelDef& d) {
         const auto beams = named(s, "LaserBeam");
         // Fixed, moving and rotating beams share one name, so they are counted together: two
         // fixed, one moving and one rotating make four beams, and the moving one adds two limits.
         const std::size_t want =
             d.laserBeamClass.laserBeams.size() + d.laserMovers.size() + d.rotatingBeams.size();
         if (beams.size() != want) return std::string("wrong number of \"LaserBeam\"");
         for (Object* b : beams)
           if (b->tag != "EnemyObj" || !triggerOf<eng::BoxCollider2D>(b) ||
               !in<eng::SpriteRenderer>(b))
             return std::string("a beam needs tag EnemyObj, a trigger box and a sprite");
         if (tagged(s, "Limiter").size() != 2 * d.laserMovers.size())
           return std::string("two limits per moving beam");
         for (Object* m : named(s, "LaserMover"))
           if (!isUnder(m, theLetter(s))) return std::string("moving beams belong to the letter");
         return std::string();
       }},
      {"the black holes",
       [](const Scene& s, const LevelDef& d) {
         // The object's name starts with a small b and its tag with a capital B; the two spellings
         // are different look-ups.
         const auto holes = named(s, "blackHole");
         if (holes.size() != d.blackHoles.size()) return std::string("wrong number of holes");
         for (Object* h : holes)
           if (h->tag != "BlackHole" || !anyTrigger(h) || swallowable(h->layer))
             return std::string("a hole is tagged BlackHole, a trigger, off the swallowed layers");
         return std::string();
       }},
      {"the UFOs",
       [](const Scene& s, const LevelDef& d) {
         int n = 0;
         for (Object* o : allObjects(s)) {
           // The prefix takes in numbered names such as Ufo0, but UfoLaser objects begin the same
           // way and would inflate the count, so they are passed over.
           if (o->name.rfind("Ufo", 0) != 0 || o->name.rfind("UfoLaser", 0) == 0) continue;
           ++n;
           auto* rb = in<eng::Rigidbody2D>(o);
           if (!rb || rb->gravityScale() != 0 || !anyTrigger(o) ||
               !hasFloat(in<eng::Animator>(o), "speed"))
             return o->name + " needs a body that does not fall, a trigger and \"speed\"";
         }
         return need(n == static_cast<int>(d.ufos.size()), "wrong number of UFOs");
       }},
      {"the spiked hazards",
       [](const Scene& s, const LevelDef& d) {
         const auto balls = named(s, "SpikeBall");
         if (balls.size() != d.spikeBalls.size()) return std::string("wrong number of spike balls");
         for (Object* b : balls) {
           // The ball must be solid, unlike the beams and ellipse spikes, which are triggers; a
           // ball with only a trigger would pass through the walls.
           auto* rb = in<eng::Rigidbody2D>(b);
           if (!rb || rb->bodyType() != eng::BodyType2D::Dynamic || !solidCircle(b) ||
               b->tag != "EnemyObj")
             return std::string("a spike ball is a solid dynamic ball tagged EnemyObj");
         }
         int spikes = 0;
         for (Object* o : allObjects(s)) {
           if (o->name.rfind("EllipseSpike", 0) != 0) continue;
           ++spikes;
           // Its mover has taken the markers out from under it by now; they must still be there.
           auto* mover = o->getComponent<MoveEllipsePath>();
           if (o->tag != "EnemyObj" || !anyTrigger(o) || !mover || !mover->tLeft ||
               !mover->tRight || !mover->tTop || !mover->tBottom)
             return o->name + " needs tag EnemyObj, a trigger and a mover with its four markers";
         }
         return need(spikes == static_cast<int>(d.ellipseMovers.size()),
                     "wrong number of ellipse movers");
       }},
  };
  return rules;
}

// Each level once (its letter takes a while to paint): load, walk, a few frames, unload.
TEST(LevelScenes, EveryLevelBuildsHoldsWhatTheGameLooksForRunsAndUnloads) {
  // Declared before the world so that it is destroyed after it: messages written while the world
  // is torn down still reach a live sink.
  LogCapture log;
  GameWorld g;
  for (const LevelDef& d : content::levels()) {
    SCOPED_TRACE("level " + std::to_string(d.level) + " " + d.label);
    Scene* s = g.load(d.level);
    ASSERT_NE(s, nullptr);
    // A failed expectation does not stop the loop, so one run lists every rule the level breaks.
    for (const Rule& r : sceneRules()) EXPECT_EQ(r.fault(*s, d), "") << r.what;
    // Gives the scene's behaviours a few frames to run, so that what they log counts against the
    // level too.
    g.steps(5);
    EXPECT_TRUE(g.unload(d.level));
    // Read after the unload, so warnings from building, running and unloading all count; clearing
    // the lines then keeps one level's messages from being blamed on the next.
    EXPECT_EQ(log.text(), "");
    log.lines.clear();
  }
}

// A check on the rules themselves: without it, a walk that could no longer find faults would pass
// unnoticed.
TEST(LevelScenes, TheWalkCatchesAMissingPiece) {
  GameWorld g;
  const LevelDef& d = *content::findLevel(19);  // a UFO, magics, a heart on the overlay
  Scene* s = g.load(d.level);
  ASSERT_NE(s, nullptr);
  const auto faults = [&] {
    std::set<std::string> out;
    for (const Rule& r : sceneRules())
      if (!r.fault(*s, d).empty()) out.insert(r.what);
    return out;
  };
  // The level must start without faults, or the ones found below could not be put down to the
  // three changes.
  ASSERT_TRUE(faults().empty());
  // Three kinds of damage, each for one rule: a name that no longer begins with Ufo, a pickup off
  // layer 12, and a ring shown that should be hidden. The exact set also proves that no other rule
  // reacts.
  only(*s, "Ufo0")->name = "Saucerless";
  named(*s, "Magic_Bomb").front()->layer = 0;
  only(*s, "Player")->findChild("circlePlayer")->setActive(true);
  EXPECT_EQ(faults(),
            (std::set<std::string>{"the UFOs", "the magic pickups", "the rocket's children"}));
}

TEST(LevelScenes, TheTemplateStoreHoldsEveryTemplateOnceAndIsIdempotent) {
  eng::World w;
  content::kit::ensureTemplates(w);
  // Called again on purpose: the second call finds the templates already there and has to leave
  // them usable.
  content::kit::ensureTemplates(w);
  for (const std::string& n : content::kit::templateNames()) {
    SCOPED_TRACE(n);
    // Stops here on a missing template, because the checks further down use the templates they
    // look up without testing for null.
    ASSERT_NE(w.findTemplate(n), nullptr);
  }
  for (const char* e : content::ENEMY_TEMPLATES) {
    Object* t = w.findTemplate(e);
    SCOPED_TRACE(e);
    int eyes = 0;
    // Counts direct children only.
    for (const auto& c : t->children()) eyes += c->name == "eye" ? 1 : 0;
    EXPECT_EQ(eyes, 2);
    EXPECT_EQ(t->tag, "EnemyObj");
    EXPECT_TRUE(anyTrigger(t));
    EXPECT_EQ(in<eng::Rigidbody2D>(t)->bodyType(), eng::BodyType2D::Dynamic);
    EXPECT_FALSE(t->findChild("circleChild")->activeSelf());
    EXPECT_TRUE(hasFloat(in<eng::Animator>(t), "xyz"));
    EXPECT_TRUE(hasTrigger(in<eng::Animator>(t), "fadeOutTr"));
  }
  Object* laser = w.findTemplate("LaserUfo");
  EXPECT_FALSE(laser->activeSelf());
  EXPECT_EQ(laser->tag, "LaserUfoObj");
  EXPECT_TRUE(anyTrigger(laser));
  EXPECT_EQ(in<eng::Rigidbody2D>(laser)->bodyType(), eng::BodyType2D::Dynamic);
  EXPECT_EQ(w.findTemplate("Rainbow")->tag, "Rainbow");
  EXPECT_TRUE(hasTrigger(in<eng::Animator>(w.findTemplate("tFromObj")), "TelOff"));
  EXPECT_TRUE(hasTrigger(in<eng::Animator>(w.findTemplate("tToObj")), "TelOn"));
  // What a black hole swallows: the token, comets, pickups and UFO lasers.
  EXPECT_EQ(w.findTemplate("LetterTokenMain")->layer, 10);
  EXPECT_EQ(w.findTemplate("Enemy1")->layer, 11);
  EXPECT_EQ(w.findTemplate("mHeart")->layer, 12);
  EXPECT_EQ(laser->layer, 15);
  // An unknown name throws instead of giving null, so a misspelt template stops the build of a
  // scene at once.
  EXPECT_THROW(content::kit::templateOf(w, "NoSuchThing"), std::runtime_error);
}

// One fault to a line; comparing the result with an empty string makes a failure print the whole
// list.
std::string joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\n";
  return s;
}

TEST(LevelScenes, EveryHazardReachesTheCorridorsTheRocketFliesIn) {
  // Works from the level table and the letters' geometry, so no scene is loaded here.
  EXPECT_EQ(joined(content::reachErrors(content::levels(), content::kit::rocketRoom)), "");
}

TEST(LevelScenes, TheTablePlacesEverythingOnRealLetterPointsWithRoom) {
  EXPECT_EQ(joined(content::validatePlacements(content::levels(), content::kit::letterPoint)), "");
  const double radius = letters::ROCKET_RADIUS;
  for (const LevelDef& d : content::levels()) {
    SCOPED_TRACE("level " + std::to_string(d.level) + " " + d.label);
    const auto shape = content::kit::levelLetterShape(d.level);
    // The table refers to points by index, so each letter must have the full number before any
    // index is used.
    ASSERT_EQ(static_cast<int>(shape->points.size()), content::LETTER_POINTS);
    // The distance from point k to the nearest wall, negative outside the letter. A rocket centred
    // there fits when this is at least its radius.
    const auto room = [&](int k) {
      const Vec2 p = shape->points.at(static_cast<std::size_t>(k));
      return shape->shape.clearance({p.x, p.y});
    };
    // The start needs a margin beyond the bare radius; 1e-6 forgives rounding for a point placed
    // exactly at the limit.
    EXPECT_GE(room(d.startPoint), radius + letters::START_MARGIN - 1e-6) << "the rocket's start";
    // Each listed spawn point is checked, not just the first, because a pickup may come out at any
    // of them.
    for (const auto& m : d.magics)
      for (int k : m.whereToSpawn) EXPECT_GE(room(k), radius) << m.name << " at point " << k;
    // The rocket has to fit at both ends: it flies into one and comes out at the other.
    for (const auto& p : d.portals) {
      EXPECT_GE(room(p.from), radius);
      EXPECT_GE(room(p.to), radius);
    }
  }
}

// Steered hard into its walls in every direction for five seconds, the rocket never leaves its
// letter: the walls hold it where the art shows them.
TEST(LevelScenes, SteeredIntoTheWallsTheRocketStaysInsideItsLetter) {
  GameWorld g;
  for (int level : {4, 17, 45, 64}) {
    SCOPED_TRACE("level " + std::to_string(level));
    Scene* s = g.load(level);
    ASSERT_NE(s, nullptr);
    const auto shape = content::kit::levelLetterShape(level);
    auto* rb = only(*s, "Player")->getComponent<eng::Rigidbody2D>();
    // Starts far above any real clearance, so the first frame replaces it.
    double nearest = 1e9, travelled = 0;
    Vec2 last = rb->position();
    for (int frame = 0; frame < 300; ++frame) {
      // The integer division holds a heading for 30 frames, which makes ten headings in 300
      // frames: 0 degrees, then 137.5, then 275, then 412.5, which is 52.5 again past the full
      // turn. The uneven step spreads them round the circle without repeating one.
      const float a = static_cast<float>(frame / 30) * 137.5f * eng::DEG2RAD;
      // Set anew every frame, so whatever a wall does to the speed is overridden and the rocket
      // keeps pressing.
      rb->setVelocity(Vec2{std::cos(a), std::sin(a)} * 4.0f);
      g.world.step();
      const Vec2 p = rb->position();
      // Adds up the path step by step, since a rocket driven to and fro may end close to where it
      // began.
      travelled += Vec2::distance(p, last);
      last = p;
      // Measured from the rocket's centre, so resting against a wall gives about the rocket's
      // radius. A value near zero means the circle has sunk deep into the wall, and a negative one
      // that the centre is outside.
      const double room = shape->shape.clearance({p.x, p.y});
      nearest = std::min(nearest, room);
      ASSERT_GT(room, 0.1) << "frame " << frame << " at (" << p.x << ", " << p.y << ")";
    }
    // Guards against an empty pass: if the rocket never came within 0.02 of touching, the walls
    // were not tried at all.
    EXPECT_LT(nearest, letters::ROCKET_RADIUS + 0.02) << "it should have been pressed to a wall";
    // At speed 4 for five seconds a free path would be about 20 units, so 3 allows for long spells
    // against walls but not for a rocket stuck at its start.
    EXPECT_GT(travelled, 3.0);
    // The same world is used again, and a letter left loaded would add its walls to the next
    // level's.
    ASSERT_TRUE(g.unload(level));
  }
}

}  // namespace
