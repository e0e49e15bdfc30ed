#include "content/level_behaviours.h"

#include <string>

#include "content/kit/level_letters.h"
#include "content/kit/templates.h"
#include "engine/animator.h"
#include "engine/particles.h"
#include "engine/world.h"
#include "game/gameplay/enemy_script.h"
#include "game/gameplay/eye_script.h"
#include "game/gameplay/laser_movable.h"
#include "game/gameplay/letter_gfx_script.h"
#include "game/gameplay/magic_0_script.h"
#include "game/gameplay/move_ellipse_path.h"
#include "game/gameplay/move_letter_token.h"
#include "game/gameplay/player.h"
#include "game/gameplay/rotate_laser_beam.h"
#include "game/gameplay/spike_ball.h"
#include "game/gameplay/ufo_script.h"
#include "game/levels/fade_in_out_script.h"
#include "game/levels/game_manager.h"
#include "platform/liquid/liquid_effect.h"

namespace content {

namespace tpl = kit::tpl;

// Scale change per frame of the letter's glow.
constexpr float LETTER_GLOW_PULSE = 0.0005f;
// How far round the rocket's position the liquid gives way (world units).
constexpr float LIQUID_ROCKET_REACH = 0.22f;

namespace {

// The UFO's laser template carries its behaviour once, as the comets do.
eng::Object& ufoLaserTemplate(eng::World& world) {
  eng::Object& l = kit::templateOf(world, tpl::UFO_LASER);
  if (!l.getComponent<UfoLaserScript>()) l.addComponent<UfoLaserScript>();
  return l;
}

void attachUfos(eng::World& world, const LevelSceneParts& parts, const LevelDef& def) {
  UfoScript::install();
  for (std::size_t i = 0; i < parts.ufos.size() && i < def.ufos.size(); ++i) {
    const UfoDef& d = def.ufos[i];
    eng::Object& ufo = *parts.ufos[i];
    auto& u = ufo.addComponent<UfoScript>();
    u.laserUfo = &ufoLaserTemplate(world);
    u.xLimitCord = d.xLimitCord;
    u.anim = ufo.getComponent<eng::Animator>();
    u.offsetTime = d.offsetTime;
    u.velocity = d.velocity;
    u.upDown = d.upDown;
    u.amountLaserToPool = d.amountLaserToPool;
    // The saucer tilts into its flight: a UFO that comes from the right starts tilted left.
    u.animSpeed = d.velocity < 0 ? -1 : 1;
  }
}

// An ellipse mover on `o`, its markers found under `markers` by `prefix` + their names.
void addEllipseMover(eng::Object& o, eng::Object& markers, const std::string& prefix,
                     const EllipseMoverDef& e) {
  auto& m = o.addComponent<MoveEllipsePath>();
  m.tLeft = markers.findChild(prefix + "tLeft");
  m.tRight = markers.findChild(prefix + "tRight");
  m.tTop = markers.findChild(prefix + "tTop");
  m.tBottom = markers.findChild(prefix + "tBottom");
  m.a = e.a;
  m.b = e.b;
  m.velEllipse = e.velEllipse;
  m.velRotation = e.velRotation;
  m.isSpike = e.isSpike;
}

// The hazards of the level that move or act on their own: the black holes (placed by their
// pickup behaviour and swallowing what comes near), the spike balls and the ellipse movers,
// the end points of the turning beams among them.
void attachHazards(const LevelSceneParts& parts, const LevelDef& def) {
  for (std::size_t i = 0; i < parts.blackHoles.size() && i < def.blackHoles.size(); ++i)
    parts.blackHoles[i]->addComponent<Magic_0Script>().whereToSpawn =
        def.blackHoles[i].whereToSpawn;
  for (std::size_t i = 0; i < parts.spikeBalls.size() && i < def.spikeBalls.size(); ++i) {
    eng::Object& ball = *parts.spikeBalls[i];
    auto& s = ball.addComponent<SpikeBall>();
    s.rb = ball.getComponent<eng::Rigidbody2D>();
    s.lvl = def.spikeBalls[i].lvl;
  }
  for (std::size_t i = 0; i < parts.ellipseMovers.size() && i < def.ellipseMovers.size(); ++i)
    addEllipseMover(*parts.ellipseMovers[i], *parts.ellipseMovers[i], "", def.ellipseMovers[i]);
  for (std::size_t i = 0; i < def.rotatingBeams.size() && 2 * i + 1 < parts.beamEnds.size(); ++i) {
    for (std::size_t k = 0; k < 2; ++k) {
      eng::Object& end = *parts.beamEnds[2 * i + k];
      if (!end.parent()) continue;
      addEllipseMover(end, *end.parent(), end.name,
                      k == 0 ? def.rotatingBeams[i].g1 : def.rotatingBeams[i].g2);
    }
  }
}

// The liquid: the rocket parts it as it flies through (a little wider than its hull), and so does
// every comet or spike by its own size; level mode's reset reaches this level's pool. The level
// built last is the one being played (a reload builds it again while the old copy goes), and a
// pool that no longer exists has nothing to restore.
void attachLiquid(const LevelSceneParts& parts) {
  auto* effect = parts.liquid ? parts.liquid->getComponent<liquid::LiquidEffect>() : nullptr;
  if (!effect) return;
  effect->pushers = {{"Player", LIQUID_ROCKET_REACH}, {"EnemyObj", 0}};
  GameManager::resetLiquid = [pool = eng::Ref<liquid::LiquidEffect>(effect)] {
    if (pool) pool->restoreAll();
  };
}

}  // namespace

// A comet template gets its behaviour and its eyes theirs once; every level shares the store.
eng::Object& cometTemplate(eng::World& world, const std::string& name) {
  eng::Object& e = kit::templateOf(world, name);
  if (!e.getComponent<EnemyScript>()) {
    auto& script = e.addComponent<EnemyScript>();
    script.circleChild = e.findChild("circleChild");
    script.animator = e.getComponent<eng::Animator>();
  }
  for (const auto& child : e.children())
    if (child->name == "eye" && !child->getComponent<EyeScript>()) child->addComponent<EyeScript>();
  return e;
}

void attachLevelBehaviours(eng::Scene& scene, const LevelSceneParts& parts, const LevelDef& def) {
  eng::World& world = scene.world();
  eng::Object& token = kit::templateOf(world, tpl::TOKEN);
  if (!token.getComponent<MoveLetterToken>()) token.addComponent<MoveLetterToken>();

  if (parts.rocket) {
    eng::Object& rocket = *parts.rocket;
    auto& p = rocket.addComponent<Player>();
    p.letterClass.letter = &token;
    p.letterClass.tokenNumReq = def.letterClass.tokenNumReq;
    p.letterClass.reuseTokenTime = def.letterClass.reuseTokenTime;
    // The rocket makes its own copies of the frame and the rainbow when it is created.
    p.parentObj = &kit::templateOf(world, tpl::FRAME);
    p.rainbow = &kit::templateOf(world, tpl::RAINBOW);
    if (eng::Object* dust = rocket.findChild("particleDust"))
      p.particleDust = dust->getComponent<eng::ParticleSystem>();
    p.playerAnimator = rocket.getComponent<eng::Animator>();
    p.enemyClass.enemies.clear();
    for (const std::string& name : def.enemyClass.enemies)
      p.enemyClass.enemies.push_back(&cometTemplate(world, name));
    p.enemyClass.amountToPool = def.enemyClass.amountToPool;
    p.enemyClass.numOfSpawns = def.enemyClass.numOfSpawns;
    p.enemyClass.respawnTime = def.enemyClass.respawnTime;
    // The rocket switches the timed beams itself; without a show time it leaves them dark.
    p.laserBeamClass.showTime = def.laserBeamClass.showTime;
    p.laserBeamClass.hideTime = def.laserBeamClass.hideTime;
    p.laserBeamClass.laserBeams.assign(parts.timedBeams.begin(), parts.timedBeams.end());

    // The pickups draw their spot among the letter points the table names for them.
    const auto shape = kit::levelLetterShape(def.level);
    p.magic_0Objects.clear();
    for (std::size_t i = 0; i < parts.magics.size(); ++i) {
      eng::Object& m = *parts.magics[i];
      auto& script = m.addComponent<Magic_0Script>();
      if (shape && i < def.magics.size())
        for (int k : def.magics[i].whereToSpawn)
          if (k >= 0 && k < static_cast<int>(shape->points.size()))
            script.whereToSpawn.push_back(shape->points[static_cast<std::size_t>(k)]);
      p.magic_0Objects.push_back(&m);
    }
    p.rocketShield = &kit::templateOf(world, tpl::SHIELD);
  }
  LaserMovable::install();
  for (std::size_t i = 0; i < parts.laserMovers.size() && i < def.laserMovers.size(); ++i) {
    eng::Object& mover = *parts.laserMovers[i];
    auto& m = mover.addComponent<LaserMovable>();
    if (eng::Object* group = mover.parent()) {
      m.t1 = group->findChild("t1");
      m.t2 = group->findChild("t2");
    }
    m.divide = def.laserMovers[i].divide;
    m.onTouchOnOff = def.laserMovers[i].onTouchOnOff;
  }
  for (std::size_t i = 0; i < parts.rotatingBeams.size(); ++i) {
    auto& r = parts.rotatingBeams[i]->addComponent<RotateLaserBeam>();
    if (2 * i + 1 < parts.beamEnds.size()) {
      r.g1 = parts.beamEnds[2 * i];
      r.g2 = parts.beamEnds[2 * i + 1];
    }
  }
  attachLiquid(parts);
  attachUfos(world, parts, def);
  attachHazards(parts, def);
  if (parts.glow) {
    auto& gfx = parts.glow->addComponent<LetterGFXScript>();
    // A slow breath; a letter-shaped glow that turned would soon stand crooked on the letter.
    gfx.scaleFactor = LETTER_GLOW_PULSE;
    gfx.RotationTorque = 0;
  }
  if (parts.canvas) {
    if (eng::Object* heart = parts.canvas->findChild("HeartIndicator"))
      if (parts.rocket)
        parts.rocket->getComponent<Player>()->heartAnim = heart->getComponent<eng::Animator>();
    for (int i = 1; i <= 3; ++i) {
      eng::Object* hint = parts.canvas->findChild("NextLetterImg" + std::to_string(i));
      if (!hint) continue;
      auto& f = hint->addComponent<FadeInOutScript>();
      f.starInDark = parts.canvas->findChild("NextLetterStar" + std::to_string(i));
    }
  }
}

}  // namespace content
