#include "content/level_scene.h"

#include "content/level_behaviours.h"

#include <cmath>
#include <stdexcept>
#include <string>

#include "content/kit/art_catalogue.h"
#include "content/kit/level_letters.h"
#include "content/kit/level_liquid.h"
#include "content/kit/pieces.h"
#include "content/kit/play_layout.h"
#include "content/kit/templates.h"
#include "engine/physics.h"
#include "engine/render/sprite_renderer.h"
#include "engine/world.h"
#include "platform/liquid/liquid_effect.h"

namespace content {
namespace {

using eng::Object;
using eng::Scene;
using eng::Vec2;
using eng::Vec3;
using kit::spawn;
namespace tpl = kit::tpl;

Vec3 at(Vec2 p) {
  return {p.x, p.y, 0};
}

// How much further than its beam a moving beam's limit feeler reaches.
constexpr float FEELER_LEAD = 0.1f;

struct Builder {
  Scene& scene;
  const LevelDef& def;
  std::shared_ptr<const kit::LevelLetter> letter;
  LevelSceneParts parts;

  Vec2 point(const std::string& field, int k) const {
    const auto& points = letter->geometry->points;
    if (k < 0 || k >= static_cast<int>(points.size())) {
      throw std::runtime_error("level " + std::to_string(def.level) + ": " + field +
                               " is on letter point " + std::to_string(k) + ", the letter has " +
                               std::to_string(points.size()));
    }
    return points[static_cast<std::size_t>(k)];
  }

  // The giant letter: what the rocket hits (the walls) is what the player sees (the art), both
  // from one outline; its mask lets the rainbow show inside the corridors only.
  void buildLetter() {
    Object& l = scene.createObject(def.label);
    l.tag = "Letter";
    auto& sr = l.addComponent<eng::SpriteRenderer>();
    sr.sprite = letter->art;
    sr.sortingOrder = kit::order::LETTER;
    l.addComponent<eng::Rigidbody2D>().setBodyType(eng::BodyType2D::Kinematic);
    auto& walls = l.addComponent<eng::PolygonCollider2D>();
    walls.setOutlineMode(true);
    walls.setPaths(letter->geometry->walls);
    walls.setFriction(0);

    Object& v = scene.createObject("LetterVector", &l);
    v.tag = "LetterVector";
    auto& mask = v.addComponent<eng::SpriteMask>();
    mask.sprite = letter->mask;
    mask.isCustomRangeActive = true;
    mask.frontSortingOrder = kit::order::RAINBOW;
    mask.backSortingOrder = kit::order::RAINBOW - 1;
    // The glow is the only part of the letter that pulses: the art and the walls stay put. It
    // is named after the letter, whose first character picks the art behaviour's height rule.
    Object& glow = scene.createObject(def.label + " glow", &l);
    auto& gs = glow.addComponent<eng::SpriteRenderer>();
    gs.sprite = letter->art;
    gs.sortingOrder = kit::order::LETTER_GLOW;
    gs.color = {1, 1, 1, 0.35f};
    parts.letter = &l;
    parts.letterVector = &v;
    parts.glow = &glow;
  }

  // A pool of liquid in the bottom of the letter's strokes, held by the letter's walls. It has
  // no collider: the rocket flies through it and parts it.
  void liquid() {
    const auto pool = kit::levelLiquid(def.level);
    if (!pool) return;
    Object& o = scene.createObject("Liquid");
    o.addComponent<liquid::LiquidEffect>().setUp(*pool);
    o.addComponent<liquid::LiquidRenderer>().sortingOrder = kit::order::LIQUID;
    parts.liquid = &o;
  }

  void magics() {
    for (std::size_t i = 0; i < def.magics.size(); ++i) {
      const MagicDef& m = def.magics[i];
      const int first = m.whereToSpawn.empty() ? 0 : m.whereToSpawn.front();
      const Vec2 p = point("magics[" + std::to_string(i) + "]", first);
      for (std::size_t k = 1; k < m.whereToSpawn.size(); ++k) {
        point("magics[" + std::to_string(i) + "]", m.whereToSpawn[k]);
      }
      Object& o = spawn(scene, m.name, parts.letter, m.name);
      o.transform().setPosition(at(p));
      o.setActive(false);  // revealed by the letter tokens
      parts.magics.push_back(&o);
    }
  }

  void portals() {
    for (std::size_t i = 0; i < def.portals.size(); ++i) {
      const PortalDef& pd = def.portals[i];
      const bool second = i == 1;
      Object& in = spawn(scene, second ? tpl::PORTAL_IN_2 : tpl::PORTAL_IN);
      in.transform().setPosition(at(point("portals.from", pd.from)));
      Object& out = spawn(scene, second ? tpl::PORTAL_OUT_2 : tpl::PORTAL_OUT);
      out.transform().setPosition(at(point("portals.to", pd.to)));
      parts.portalEntries.push_back(&in);
      parts.portalExits.push_back(&out);
    }
  }

  // A beam lying from a to b, a child of `parent` (local coordinates).
  Object& beamBetween(Object& parent, Vec2 a, Vec2 b) {
    Object& beam = spawn(scene, tpl::LASER_BEAM, &parent);
    const Vec2 d = b - a;
    beam.transform().setLocalPosition(at((a + b) * 0.5f));
    beam.transform().setLocalEulerAngles({0, 0, std::atan2(d.y, d.x) * eng::RAD2DEG});
    beam.transform().setLocalScale({d.length(), 1, 1});
    return beam;
  }

  static void switchBeam(Object& beam, bool on) {
    if (auto* s = beam.getComponent<eng::SpriteRenderer>()) s->setEnabled(on);
    if (auto* c = beam.getComponent<eng::BoxCollider2D>()) c->setEnabled(on);
  }

  void timedBeams() {
    if (def.laserBeamClass.laserBeams.empty()) return;
    Object& group = scene.createObject("LaserBeams");
    for (const BeamPlacement& b : def.laserBeamClass.laserBeams) {
      Object& beam = beamBetween(group, b.end1, b.end2);
      // A body of its own wakes when the beam lights, so a rocket resting (asleep) under it is
      // hit; the world's ground, which a bodiless collider hangs on, never wakes.
      beam.addComponent<eng::Rigidbody2D>().setBodyType(eng::BodyType2D::Kinematic);
      switchBeam(beam, false);  // off for the first hide time, like every later one
      parts.timedBeams.push_back(&beam);
      for (Vec2 end : {b.end1, b.end2}) {
        spawn(scene, tpl::LASER_EMITTER, &group).transform().setLocalPosition(at(end));
      }
    }
  }

  static Object& marker(Scene& s, Object& parent, const std::string& name, Vec2 world) {
    Object& m = s.createObject(name, &parent);
    m.transform().setPosition(at(world));
    return m;
  }

  // How far the beam's collider reaches from the mover's centre along `dir` (world units).
  static float beamReach(const Object& beam, Vec2 dir, float angleDeg) {
    const auto* box = beam.getComponent<eng::BoxCollider2D>();
    if (!box || dir.length() == 0) return 0;
    const Vec3 s = beam.transform().localScale();
    const float halfLong = box->size().x * s.x / 2, halfThick = box->size().y * s.y / 2;
    const float a = angleDeg * eng::DEG2RAD;
    const Vec2 u = dir / dir.length();
    return std::abs(u.x * std::cos(a) + u.y * std::sin(a)) * halfLong +
           std::abs(-u.x * std::sin(a) + u.y * std::cos(a)) * halfThick;
  }

  // Moving beams shuttle between two limits; the rocket's magics find them under the letter.
  void laserMovers() {
    for (std::size_t i = 0; i < def.laserMovers.size(); ++i) {
      const LaserMovableDef& m = def.laserMovers[i];
      Object& group = scene.createObject("LaserMovable" + std::to_string(i), parts.letter);
      marker(scene, group, "t1", m.t1);
      marker(scene, group, "t2", m.t2);
      for (Vec2 end : {m.t1, m.t2}) {
        Object& limit = marker(scene, group, "Limiter", end);
        limit.tag = "Limiter";
        limit.layer = kit::LAYER_HAZARD;
        auto& c = limit.addComponent<eng::BoxCollider2D>();
        c.setSize({0.25f, 0.25f});
        c.setIsTrigger(true);
      }
      Object& mover = scene.createObject("LaserMover", &group);
      mover.layer = kit::LAYER_HAZARD;
      mover.transform().setPosition(at((m.t1 + m.t2) * 0.5f));  // halfway, whether it moves or not
      mover.transform().setLocalEulerAngles({0, 0, m.angle});
      auto& rb = mover.addComponent<eng::Rigidbody2D>();
      rb.setGravityScale(0);
      rb.setFixedRotation(true);
      const float half = m.length / 2;
      Object& beam = beamBetween(mover, {-half, 0}, {half, 0});
      // The mover turns back when this feeler meets a limit. It reaches further ahead than the
      // beam does, so the beam never touches its own limits: a beam switched on at a limit
      // would otherwise turn back twice, and one switched off could not turn back at all.
      auto& feeler = mover.addComponent<eng::CircleCollider2D>();
      feeler.setIsTrigger(true);
      feeler.setRadius(beamReach(beam, m.t1 - m.t2, m.angle) + FEELER_LEAD);
      if (m.onTouchOnOff && !m.startsOn) {
        switchBeam(beam, false);
        beam.setActive(false);
      }
      for (float x : {-half, half}) {
        spawn(scene, tpl::LASER_EMITTER, &mover).transform().setLocalPosition({x, 0, 0});
      }
      parts.laserMovers.push_back(&mover);
    }
  }

  static Vec2 ellipseStart(const EllipseMoverDef& e) {
    return {e.centre().x + e.halfWidth(), e.centre().y};
  }

  void ellipseMarkers(Object& parent, const std::string& prefix, const EllipseMoverDef& e) {
    marker(scene, parent, prefix + "tLeft", e.tLeft);
    marker(scene, parent, prefix + "tRight", e.tRight);
    marker(scene, parent, prefix + "tTop", e.tTop);
    marker(scene, parent, prefix + "tBottom", e.tBottom);
  }

  // A beam spanning two end points that ride small ellipses.
  void rotatingBeams() {
    for (std::size_t i = 0; i < def.rotatingBeams.size(); ++i) {
      const RotateLaserBeamDef& r = def.rotatingBeams[i];
      Object& group = scene.createObject("RotatingBeam" + std::to_string(i), parts.letter);
      const Vec2 p1 = ellipseStart(r.g1), p2 = ellipseStart(r.g2);
      for (int k = 0; k < 2; ++k) {
        const std::string name = k == 0 ? "g1" : "g2";
        Object& end = spawn(scene, tpl::LASER_EMITTER, &group, name);
        end.transform().setLocalPosition(at(k == 0 ? p1 : p2));
        ellipseMarkers(group, name, k == 0 ? r.g1 : r.g2);
        parts.beamEnds.push_back(&end);
      }
      Object& holder = scene.createObject("Beam", &group);
      holder.layer = kit::LAYER_HAZARD;
      const Vec2 d = p2 - p1;
      holder.transform().setLocalPosition(at((p1 + p2) * 0.5f));
      holder.transform().setLocalEulerAngles({0, 0, std::atan2(d.y, d.x) * eng::RAD2DEG});
      // The stretch the beam's behaviour gives it: 0.2 longer than its ends are apart, 1.8 high.
      holder.transform().setLocalScale({d.length() + 0.2f, 1.8f, 1});
      holder.addComponent<eng::Rigidbody2D>().setBodyType(eng::BodyType2D::Kinematic);
      Object& beam = spawn(scene, tpl::LASER_BEAM, &holder);
      beam.transform().setLocalScale({1, 1 / 1.8f, 1});
      parts.rotatingBeams.push_back(&holder);
    }
  }

  void ellipseMovers() {
    for (std::size_t i = 0; i < def.ellipseMovers.size(); ++i) {
      const EllipseMoverDef& e = def.ellipseMovers[i];
      Object& spike = spawn(scene, tpl::ELLIPSE_SPIKE, nullptr, "EllipseSpike" + std::to_string(i));
      spike.transform().setPosition(at(ellipseStart(e)));
      const float s = e.size / kit::art().worldSize("spike_ball").x;
      spike.transform().setLocalScale({s, s, 1});
      ellipseMarkers(spike, "", e);
      parts.ellipseMovers.push_back(&spike);
    }
  }

  void ufos() {
    for (std::size_t i = 0; i < def.ufos.size(); ++i) {
      const UfoDef& u = def.ufos[i];
      Object& ufo = spawn(scene, tpl::UFO, nullptr, "Ufo" + std::to_string(i));
      // Off the screen on the side it comes from.
      const float x = (u.velocity < 0 ? 2 : -2) * static_cast<float>(letters::SCB_X);
      ufo.transform().setPosition({x, u.y, 0});
      if (u.upDown) ufo.findChild("Saucer")->transform().setLocalEulerAngles({180, 0, 0});
      parts.ufos.push_back(&ufo);
    }
  }

  void blackHoles() {
    for (const BlackHoleDef& h : def.blackHoles) {
      Object& hole = spawn(scene, tpl::BLACK_HOLE);
      if (!h.whereToSpawn.empty()) hole.transform().setPosition(at(h.whereToSpawn.front()));
      const float s = h.size / kit::art().worldSize("black_hole").x;
      hole.transform().setLocalScale({s, s, 1});
      parts.blackHoles.push_back(&hole);
    }
  }

  void spikeBalls() {
    for (const SpikeBallDef& b : def.spikeBalls) {
      Object& ball = spawn(scene, tpl::SPIKE_BALL);
      ball.transform().setPosition(at(b.position));
      const float radius = ball.getComponent<eng::CircleCollider2D>()->radius();
      ball.transform().setLocalScale({b.radius / radius, b.radius / radius, 1});
      ball.getComponent<eng::Rigidbody2D>()->setGravityScale(b.gravityScale);
      parts.spikeBalls.push_back(&ball);
    }
  }

  void build() {
    kit::ensureTemplates(scene.world());
    letter = kit::levelLetter(def.level);
    buildLetter();
    liquid();
    magics();
    portals();
    timedBeams();
    laserMovers();
    rotatingBeams();
    ellipseMovers();
    ufos();
    blackHoles();
    spikeBalls();
    parts.rocket = &kit::addRocket(scene, point("startPoint", def.startPoint), def.dark);
    parts.canvas = &kit::addLevelCanvas(scene, def.letterClass.tokenNumReq, def.dark);
    attachLevelBehaviours(scene, parts, def);
  }
};

}  // namespace

LevelSceneParts buildLevelScene(Scene& scene, const LevelDef& def) {
  Builder b{scene, def, nullptr, {}};
  b.build();
  return b.parts;
}

void buildLevelSceneFor(Scene& scene) {
  const LevelDef* def = findLevel(scene.buildIndex());
  if (!def) {
    throw std::runtime_error("scene " + std::to_string(scene.buildIndex()) + " is not a level");
  }
  buildLevelScene(scene, *def);
}

}  // namespace content
