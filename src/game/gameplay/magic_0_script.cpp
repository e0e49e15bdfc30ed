#include "game/gameplay/magic_0_script.h"

#include <algorithm>
#include <cmath>

#include "engine/world.h"
#include "game/gameplay/player.h"
#include "game/levels/game_manager.h"

namespace {

eng::Vec3 lerp(eng::Vec3 a, eng::Vec3 b, float t) {
  t = std::clamp(t, 0.f, 1.f);
  return a + (b - a) * t;
}

}  // namespace

eng::Rng& Magic_0Script::rnd() {
  return GameState::current().magicRnd;
}

void Magic_0Script::onEnable() {
  setUp();
}

void Magic_0Script::setUp() {
  // Its own level's rocket and letter, even while another level is loaded beside it.
  Player* p = Player::ofScene(object().scene());
  eng::Object* letter = p ? p->letterAlphabet.get() : nullptr;
  if (!letter) {
    // The rocket finds its letter when it wakes; a pickup shown before that tries once more.
    if (once) {
      once = false;
      startRoutine(retrySetUp());
    }
    return;
  }
  if (!whereToSpawn.empty()) {
    const eng::Vec2 at =
        whereToSpawn[static_cast<std::size_t>(rnd().next(static_cast<int>(whereToSpawn.size())))];
    transform().setLocalPosition({at.x, at.y, 0});
  }
  object().setParent(nullptr, true);
  const eng::Vec3 sc = transform().localScale();
  const float s = spike ? sc.x : (sc.x + sc.y) / 2;
  // Depth stays 1: a flat 0 would leave the pickup's children uninvertible.
  transform().setLocalScale({s, s, 1});
  object().setParent(letter, true);
  if (object().layer == MAGIC_LAYER) {
    ogScale = transform().localScale();
    startMagic();
  }
}

void Magic_0Script::onTriggerEnter2D(eng::Collider2D& other) {
  if (object().tag != "BlackHole") return;
  eng::Object& o = other.object();
  if (!swallowsLayer(o.layer)) return;
  // The swallow is the rocket's routine, but it runs on the hole, so it ends with the hole.
  if (Player* p = Player::ofScene(object().scene()))
    startRoutine(p->blackHoleRestart(&object(), &o, false));
}

eng::Routine Magic_0Script::retrySetUp() {
  co_await eng::waitSeconds(0.1);
  setUp();
}

void Magic_0Script::startMagic() {
  stopRoutine(magicCo);
  magicCo = startRoutine(lifeTimer());
  startRoutine(scaleUpDown());
}

eng::Routine Magic_0Script::lifeTimer() {
  co_await eng::waitSeconds(LIFE_SECONDS);
  object().setActive(false);
}

eng::Routine Magic_0Script::scaleUpDown() {
  GameManager* gm = GameManager::instance.get();
  const bool dark = gm && !gm->normal;
  co_await eng::waitSeconds(dark ? 0.2 : 0.125);
  eng::Transform& t = transform();
  const float x0 = t.localScale().x;
  const eng::Vec3 target{x0 + 0.05f, t.localScale().y + 0.05f, 1};
  while (t.localScale().x < target.x - 0.001f) {
    t.setLocalScale(lerp(t.localScale(), target, 17 * eng::Time::deltaTime()));
    co_await eng::nextFrame();
  }
  co_await eng::waitSeconds(0.01);
  while (t.localScale().x > x0) {
    // The way back only nears its rest; close enough, it lands on it so the pop ends.
    if (t.localScale().x - x0 < 0.0005f) {
      t.setLocalScale(ogScale);
      break;
    }
    t.setLocalScale(lerp(t.localScale(), ogScale, 10 * eng::Time::deltaTime()));
    co_await eng::nextFrame();
  }
}
