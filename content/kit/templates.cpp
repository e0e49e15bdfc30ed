#include "content/kit/templates.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "content/assets.h"
#include "content/kit/animations.h"
#include "content/kit/art_catalogue.h"
#include "content/kit/play_layout.h"
#include "content/kit/sprites.h"
#include "content/letters/letter_shape.h"
#include "content/levels.h"
#include "engine/animator.h"
#include "engine/particles.h"
#include "engine/physics.h"
#include "engine/render/sprite_renderer.h"

namespace content::kit {
namespace {

using eng::Color;
using eng::Object;
using eng::Vec2;
using eng::Vec3;
using eng::World;

// The magic pickups' pictures, by the name the rocket knows each pickup by.
const char* magicPicture(std::string_view name) {
  if (name == "Magic_Freeze") return "magic_freeze";
  if (name == "Magic_Bomb") return "magic_bomb";
  if (name == "Magic_Sun") return "magic_sun";
  if (name == "Magic_Moon") return "magic_moon";
  if (name == "Magic_Shield") return "magic_shield";
  if (name == "Magic_Light") return "magic_light";
  if (name == "Magic_Switch") return "magic_reverse";
  if (name == "Magic_SlowDown") return "magic_slow";
  if (name == "mHeart") return "heart";
  return nullptr;
}

eng::Rigidbody2D& floatingBody(Object& o, eng::BodyType2D type) {
  auto& rb = o.addComponent<eng::Rigidbody2D>();
  rb.setBodyType(type);
  rb.setGravityScale(0);
  return rb;
}

eng::CircleCollider2D& circle(Object& o, float radius, bool trigger) {
  auto& c = o.addComponent<eng::CircleCollider2D>();
  c.setRadius(radius);
  c.setIsTrigger(trigger);
  return c;
}

eng::BoxCollider2D& box(Object& o, Vec2 size, bool trigger) {
  auto& c = o.addComponent<eng::BoxCollider2D>();
  c.setSize(size);
  c.setIsTrigger(trigger);
  return c;
}

void animate(Object& o, const anim::Controller& controller) {
  o.addComponent<eng::Animator>(controller);
}

// The astronaut: flies at TOKEN_SCALE, about 0.45 units across, spun by the torque of its launch.
void makeToken(World& w) {
  Object& t = w.createTemplate(tpl::TOKEN);
  t.layer = LAYER_TOKEN;
  t.transform().setLocalScale({TOKEN_SCALE, TOKEN_SCALE, 1});
  addSprite(t, "astronaut", order::TOKEN, fitted("astronaut", 0.45f, TOKEN_SCALE));
  auto& rb = floatingBody(t, eng::BodyType2D::Dynamic);
  rb.setAngularDrag(0.5f);
  circle(t, 0.2f / TOKEN_SCALE, true);
}

// A comet: its body, two eyes that look at the rocket, the near-miss ring ("circleChild") and a
// halo that glows while the rocket is close. The rocket's pool orders the body and eye drawing.
void makeComet(World& w, const char* name, const char* body, const char* eyes, float eyeGap) {
  Object& e = w.createTemplate(name);
  e.tag = "EnemyObj";
  e.layer = LAYER_ENEMY;
  e.transform().setLocalScale({ENEMY_SCALE, ENEMY_SCALE, 1});
  addSprite(e, body, 0, 0, {0.8f, 0.8f, 0.8f, 1});
  floatingBody(e, eng::BodyType2D::Dynamic).setAngularDrag(0.2f);
  circle(e, 0.4f, true);
  for (float side : {-1.0f, 1.0f}) {
    Object& eye = addChild(e, "eye");
    eye.transform().setLocalPosition({side * eyeGap, 0.1f, 0});
    addSprite(eye, eyes, 1, 0, {0.3f, 0, 0, 0.8f});
  }
  Object& ring = addChild(e, "circleChild");
  addSprite(ring, "ring_near_miss", 30);
  ring.setActive(false);
  Object& halo = addChild(e, "alarm");
  halo.transform().setLocalScale({1.1f, 1.1f, 1});
  addSprite(halo, "ring_near_miss", order::ENEMY_HALO, 0, {1, 0.3f, 0.2f, 0});
  animate(e, anim::comet());
}

void makeMagic(World& w, const std::string& name) {
  Object& m = w.createTemplate(name);
  m.layer = LAYER_MAGIC;
  m.transform().setLocalScale({MAGIC_SCALE, MAGIC_SCALE, 1});
  const char* picture = magicPicture(name);
  addSprite(m, picture, order::MAGIC, fitted(picture, 0.6f, MAGIC_SCALE));
  floatingBody(m, eng::BodyType2D::Kinematic);
  circle(m, 0.28f / MAGIC_SCALE, true);
}

// The shield bubble, made a child of the rocket (keeping its local values) at the first shield.
void makeShield(World& w) {
  Object& s = w.createTemplate(tpl::SHIELD);
  addSprite(s, "shield_bubble", order::SHIELD, fitted("shield_bubble", 0.85f, ROCKET_SCALE));
  animate(s, anim::shield());
}

// The darkness of the dark look: a wide veil with a soft hole, centred on the rocket. Growing the
// mask (the light magic, the flash at a reveal) grows the hole; the sun pulls the veil away.
std::shared_ptr<const eng::Sprite> darknessSprite() {
  static const std::shared_ptr<const eng::Sprite> s = [] {
    constexpr int SIZE = 512;
    constexpr float WORLD = 40;                 // units across at a world scale of 1
    constexpr float CLEAR = 1.6f, DARK = 2.4f;  // hole radii in the same units
    constexpr float DARKEST = 0.9f;
    eng::Image img(SIZE, SIZE, Color::clear());
    for (int y = 0; y < SIZE; ++y) {
      for (int x = 0; x < SIZE; ++x) {
        const float dx = ((x + 0.5f) / SIZE - 0.5f) * WORLD;
        const float dy = ((y + 0.5f) / SIZE - 0.5f) * WORLD;
        const float t =
            std::clamp((std::sqrt(dx * dx + dy * dy) - CLEAR) / (DARK - CLEAR), 0.f, 1.f);
        img.setPixel(x, y, {0.02f, 0.02f, 0.07f, DARKEST * t * t * (3 - 2 * t)});
      }
    }
    auto texture = eng::Texture::fromImage(std::move(img), "darkness");
    return eng::Sprite::create(std::move(texture), {}, {0.5f, 0.5f}, SIZE / WORLD);
  }();
  return s;
}

// "maskPlayer": the rocket's light in the dark look, with a warm glow at its heart.
void makeLightMask(World& w) {
  Object& m = w.createTemplate(tpl::LIGHT_MASK);
  m.transform().setLocalScale({LIGHT_MASK_SCALE, LIGHT_MASK_SCALE, 1});
  auto& veil = m.addComponent<eng::SpriteRenderer>();
  veil.sprite = darknessSprite();
  veil.sortingOrder = order::DARKNESS;
  Object& glow = addChild(m, "lightGlow");
  addSprite(glow, "light_mask", order::LIGHT_GLOW,
            fitted("light_mask", 2.6f, ROCKET_SCALE * LIGHT_MASK_SCALE), {1, 0.95f, 0.8f, 0.16f});
  animate(m, anim::lightMask());
}

// The rainbow turning inside the level's letter: a disc wider than any letter, seen only through
// the letter's "LetterVector" mask.
void makeRainbow(World& w) {
  Object& r = w.createTemplate(tpl::RAINBOW);
  r.tag = "Rainbow";
  r.transform().setLocalPosition({0, static_cast<float>(letters::LEVEL_LETTER_CENTRE_Y), 0});
  r.transform().setLocalScale({0.45f, 0.45f, 1});
  auto& s = addSprite(r, "rainbow", order::RAINBOW);
  s.maskInteraction = eng::SpriteMaskInteraction::VisibleInsideMask;
}

void makeFrame(World& w) {
  Object& f = w.createTemplate(tpl::FRAME);
  addScreenEdges(f, false);
}

// Dust puffed where the rocket scrapes a wall; the rocket sets its start speed.
void makeDust(World& w) {
  Object& d = w.createTemplate(tpl::DUST);
  auto& ps = d.addComponent<eng::ParticleSystem>();
  ps.playOnAwake = false;
  ps.looping = false;
  ps.duration = 0.4f;
  ps.rateOverTime = 0;
  ps.bursts = {{0, 7}};
  ps.startLifetime = {0.35f, 0.6f};
  ps.startSpeed = 0.1f;
  ps.startSize = {0.12f, 0.26f};
  ps.startRotation = {0, 360};
  ps.angularVelocity = {-90, 90};
  ps.startColor = {1, 0.95f, 0.85f, 0.9f};
  ps.shape = eng::ParticleShape::Circle;
  ps.radius = 0.06f;
  ps.simulationSpace = eng::SimulationSpace::World;
  ps.maxParticles = 60;
  ps.colorOverLifetime.keys = {{0, {1, 1, 1, 1}}, {1, {1, 1, 1, 0}}};
  ps.sizeOverLifetime.keys = {{0, 1}, {1, 1.8f}};
  ps.texturePath = art().path("dust_puff").string();
  ps.sortingOrder = order::DUST;
}

// Confetti for a new high score: four kinds of pieces raining from above the screen.
void makeConfetti(World& w) {
  Object& c = w.createTemplate(tpl::CONFETTI);
  c.transform().setLocalPosition({0, static_cast<float>(letters::SCB_Y) + 0.4f, 0});
  c.transform().setLocalEulerAngles({0, 0, 180});  // the cone opens downwards
  struct Piece {
    const char* picture;
    Color colour;
  };
  const Piece pieces[] = {{"confetti_rect", {1, 0.82f, 0.2f, 1}},
                          {"confetti_circle", {1, 0.4f, 0.7f, 1}},
                          {"confetti_star", {0.4f, 0.85f, 1, 1}},
                          {"confetti_ribbon", {0.5f, 1, 0.5f, 1}}};
  for (std::size_t i = 0; i < std::size(pieces); ++i) {
    Object& o = i == 0 ? c : addChild(c, pieces[i].picture);
    auto& ps = o.addComponent<eng::ParticleSystem>();
    ps.playOnAwake = false;
    ps.looping = true;
    ps.duration = 2;
    ps.rateOverTime = 14;
    ps.startLifetime = {4, 5.5f};
    ps.startSpeed = {1.2f, 3.2f};
    ps.startSize = {0.12f, 0.22f};
    ps.startRotation = {0, 360};
    ps.angularVelocity = {-220, 220};
    ps.startColor = pieces[i].colour;
    ps.gravityModifier = 0.05f;
    ps.shape = eng::ParticleShape::Cone;
    ps.radius = static_cast<float>(letters::SCB_X);
    ps.angle = 40;
    ps.simulationSpace = eng::SimulationSpace::World;
    ps.maxParticles = 200;
    ps.colorOverLifetime.keys = {{0, {1, 1, 1, 1}}, {0.85f, {1, 1, 1, 1}}, {1, {1, 1, 1, 0}}};
    ps.texturePath = art().path(pieces[i].picture).string();
    ps.sortingOrder = order::CONFETTI;
  }
}

// A portal entry (with its trigger) or exit (one-way: nothing to touch), about 0.75 units across.
void makePortal(World& w, const char* name, const char* picture, bool entry) {
  Object& p = w.createTemplate(name);
  p.layer = LAYER_HAZARD;
  addSprite(p, picture, order::PORTAL, fitted(picture, 0.75f, 1));
  if (entry) circle(p, 0.24f, true);
  animate(p, anim::portal());
}

// A black hole; the level sets its size. Its body is a dynamic sensor so that it meets what it
// swallows whatever their own bodies are.
void makeBlackHole(World& w) {
  Object& h = w.createTemplate(tpl::BLACK_HOLE);
  h.tag = "BlackHole";
  h.layer = LAYER_HAZARD;
  addSprite(h, "black_hole", order::BLACK_HOLE);
  floatingBody(h, eng::BodyType2D::Dynamic);
  circle(h, 0.48f, true);
  animate(h, anim::blackHole());
}

// A spike ball: a real ball that bounces on the letter's walls and hurts the rocket it touches.
void makeSpikeBall(World& w) {
  Object& s = w.createTemplate(tpl::SPIKE_BALL);
  s.tag = "EnemyObj";
  s.layer = LAYER_HAZARD;
  addSprite(s, "spike_ball", order::SPIKE);
  auto& rb = s.addComponent<eng::Rigidbody2D>();
  rb.setAngularDrag(0.3f);
  auto& c = circle(s, 0.4f, false);
  c.setBounciness(0.25f);
  c.setFriction(0.6f);
  // The rocket is hurt through a trigger: the solid ball alone would only shove it. The spikes
  // reach a little past the ball, so the hurt comes before the shove.
  Object& spikes = addChild(s, "Spikes");
  spikes.tag = "EnemyObj";
  spikes.layer = LAYER_HAZARD;
  circle(spikes, 0.44f, true);
}

// The spiked hazard an ellipse mover carries round; it hurts on touch.
void makeEllipseSpike(World& w) {
  Object& s = w.createTemplate(tpl::ELLIPSE_SPIKE);
  s.tag = "EnemyObj";
  s.layer = LAYER_HAZARD;
  addSprite(s, "spike_ball", order::SPIKE);
  floatingBody(s, eng::BodyType2D::Kinematic);
  circle(s, 0.36f, true);
}

// A UFO: it flies across at one height, so its body never falls; its trigger passes the screen
// edges, whose contacts turn it.
void makeUfo(World& w) {
  Object& u = w.createTemplate(tpl::UFO);
  u.layer = LAYER_HAZARD;
  floatingBody(u, eng::BodyType2D::Dynamic).setFixedRotation(true);
  box(u, {1.0f, 0.5f}, true);
  Object& saucer = addChild(u, "Saucer");
  addSprite(saucer, "ufo", order::UFO);
  animate(u, anim::ufo());
}

// The UFO's laser shot: inactive, as the UFO copies it into its pool.
void makeUfoLaser(World& w) {
  Object& l = w.createTemplate(tpl::UFO_LASER);
  l.tag = "LaserUfoObj";
  l.layer = LAYER_UFO_LASER;
  addSprite(l, "ufo_laser", order::UFO_LASER);
  auto& rb = l.addComponent<eng::Rigidbody2D>();
  rb.setGravityScale(0.2f);
  rb.setFixedRotation(true);
  box(l, {0.1f, 0.5f}, true);
  l.setActive(false);
}

// A laser beam one unit long at scale 1 (scaled along x to its length); its collider is the hot
// core of the glow.
void makeLaserBeam(World& w) {
  Object& b = w.createTemplate(tpl::LASER_BEAM);
  b.tag = "EnemyObj";
  b.layer = LAYER_HAZARD;
  const ArtEntry& e = art().entry("laser_beam");
  addSprite(b, "laser_beam", order::BEAM, static_cast<float>(e.width));
  box(b, {1, 0.4f}, true);
}

void makeLaserEmitter(World& w) {
  Object& e = w.createTemplate(tpl::LASER_EMITTER);
  e.layer = LAYER_HAZARD;
  addSprite(e, "laser_emitter", order::EMITTER, fitted("laser_emitter", 0.3f, 1));
}

struct Maker {
  std::string name;
  void (*make)(World&, const std::string&);
};

const std::vector<Maker>& makers() {
  static const std::vector<Maker> all = [] {
    std::vector<Maker> m = {
        {tpl::TOKEN, [](World& w, const std::string&) { makeToken(w); }},
        {"Enemy1",
         [](World& w, const std::string&) { makeComet(w, "Enemy1", "comet_fire", "eye", 0.17f); }},
        {"Enemy2",
         [](World& w, const std::string&) {
           makeComet(w, "Enemy2", "comet_ice", "eye_oval", 0.15f);
         }},
        {"Enemy3",
         [](World& w, const std::string&) { makeComet(w, "Enemy3", "comet_plasma", "eye", 0.2f); }},
    };
    for (const char* name : MAGIC_NAMES) m.push_back({name, makeMagic});
    const std::vector<Maker> rest = {
        {tpl::SHIELD, [](World& w, const std::string&) { makeShield(w); }},
        {tpl::LIGHT_MASK, [](World& w, const std::string&) { makeLightMask(w); }},
        {tpl::RAINBOW, [](World& w, const std::string&) { makeRainbow(w); }},
        {tpl::FRAME, [](World& w, const std::string&) { makeFrame(w); }},
        {tpl::DUST, [](World& w, const std::string&) { makeDust(w); }},
        {tpl::CONFETTI, [](World& w, const std::string&) { makeConfetti(w); }},
        {tpl::PORTAL_IN,
         [](World& w, const std::string& n) { makePortal(w, n.c_str(), "portal_a_in", true); }},
        {tpl::PORTAL_OUT,
         [](World& w, const std::string& n) { makePortal(w, n.c_str(), "portal_a_out", false); }},
        {tpl::PORTAL_IN_2,
         [](World& w, const std::string& n) { makePortal(w, n.c_str(), "portal_b_in", true); }},
        {tpl::PORTAL_OUT_2,
         [](World& w, const std::string& n) { makePortal(w, n.c_str(), "portal_b_out", false); }},
        {tpl::BLACK_HOLE, [](World& w, const std::string&) { makeBlackHole(w); }},
        {tpl::SPIKE_BALL, [](World& w, const std::string&) { makeSpikeBall(w); }},
        {tpl::ELLIPSE_SPIKE, [](World& w, const std::string&) { makeEllipseSpike(w); }},
        {tpl::UFO, [](World& w, const std::string&) { makeUfo(w); }},
        {tpl::UFO_LASER, [](World& w, const std::string&) { makeUfoLaser(w); }},
        {tpl::LASER_BEAM, [](World& w, const std::string&) { makeLaserBeam(w); }},
        {tpl::LASER_EMITTER, [](World& w, const std::string&) { makeLaserEmitter(w); }},
    };
    m.insert(m.end(), rest.begin(), rest.end());
    return m;
  }();
  return all;
}

}  // namespace

const std::vector<std::string>& templateNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> n;
    for (const Maker& m : makers()) n.push_back(m.name);
    return n;
  }();
  return names;
}

void ensureTemplates(World& world) {
  for (const Maker& m : makers()) {
    if (!world.findTemplate(m.name)) m.make(world, m.name);
  }
}

Object& templateOf(World& world, std::string_view name) {
  if (Object* t = world.findTemplate(name)) return *t;
  for (const Maker& m : makers()) {
    if (m.name == name) {
      m.make(world, m.name);
      return *world.findTemplate(name);
    }
  }
  throw std::runtime_error("templates: no template named '" + std::string(name) + "'");
}

Object& spawn(eng::Scene& scene, std::string_view templateName, Object* parent, std::string name) {
  Object& copy = scene.world().instantiate(templateOf(scene.world(), templateName), parent, &scene);
  if (!name.empty()) copy.name = std::move(name);
  return copy;
}

Object& addChild(Object& parent, std::string name) {
  if (parent.isTemplate()) {
    Object& o = parent.world().createTemplate(std::move(name));
    o.setParent(&parent, false);
    return o;
  }
  return parent.scene()->createObject(std::move(name), &parent);
}

void addScreenEdges(Object& frame, bool endless) {
  const float sx = static_cast<float>(letters::SCB_X), sy = static_cast<float>(letters::SCB_Y);
  struct Edge {
    const char* name;
    Vec2 offset, size;
    bool trigger;
  };
  const Edge edges[] = {
      {"LeftColParent", {-sx - 0.5f, 0}, {1, 2 * sy + 2}, false},
      {"RightColParent", {sx + 0.5f, 0}, {1, 2 * sy + 2}, false},
      {"TopColParent", {0, sy + 0.5f}, {2 * sx + 2, 1}, endless},
      {"DownColParent", {0, -sy - 0.5f}, {2 * sx + 2, 1}, endless},
  };
  for (const Edge& e : edges) {
    Object& o = addChild(frame, e.name);
    auto& c = box(o, e.size, e.trigger);
    c.setOffset(e.offset);
    c.setFriction(0);
  }
  Object& limit = addChild(frame, "EnemyLimitCol");
  auto& poly = limit.addComponent<eng::PolygonCollider2D>();
  const auto rect = [](float a, float b) {
    return std::vector<Vec2>{{a, b}, {a, -b}, {-a, -b}, {-a, b}};
  };
  poly.setPaths({rect(sx + 2, sy + 2), rect(sx + 3, sy + 3)});
  poly.setIsTrigger(true);
}

}  // namespace content::kit
