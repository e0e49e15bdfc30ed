// The rocket's comets: a fixed pool built once, waves that show hidden ones, denser waves as an
// endless run goes on, and the level's timed laser beams.
#include <string>

#include "engine/physics.h"
#include "engine/render/sprite_renderer.h"
#include "engine/world.h"
#include "game/gameplay/player.h"

void Player::buildEnemyPool() {
  pooledObjects.clear();
  std::size_t t = 0;
  for (int i = 0; i < enemyClass.amountToPool; ++i) {
    if (enemyClass.enemies.empty()) break;
    eng::Object* original = enemyClass.enemies[t].get();
    t = (t + 1) % enemyClass.enemies.size();
    if (!original) continue;
    eng::Object& e = world().instantiate(*original, nullptr, object().scene());
    e.setActive(false);
    e.name = "Enemy" + std::to_string(i);
    e.tag = "EnemyObj";
    if (parentObj) e.setParent(parentObj.get(), true);
    // Each comet's eyes just above its own body, later comets above earlier ones.
    if (auto* sr = e.getComponent<eng::SpriteRenderer>()) sr->sortingOrder = 2 * i;
    for (auto* sr : e.getComponentsInChildren<eng::SpriteRenderer>(true))
      if (&sr->object() != &e && sr->object().name == "eye") sr->sortingOrder = 2 * i + 1;
    pooledObjects.push_back(&e);
  }
}

eng::Object* Player::GetPooledObject() {
  for (auto& e : pooledObjects)
    if (e && !e->activeSelf()) return e.get();
  return nullptr;
}

void Player::spawnEnemy() {
  if (eng::Object* e = GetPooledObject()) e->setActive(true);
  if (infinityLvl) increseScore(false);
}

eng::Routine Player::asteroidWave() {
  if (infinityLvl) {
    startRoutine(chagneRespawnTime());
    startRoutine(chagneNumSpawns());
  }
  for (;;) {
    co_await eng::waitSeconds(firstWait ? 0.5 : enemyClass.respawnTime);
    // After stopAll the scene lies still under the end screen: no new comets.
    if (!runGame || !infAllow) continue;
    for (int i = 0; i < enemyClass.numOfSpawns; ++i) spawnEnemy();
    firstWait = false;
  }
}

eng::Routine Player::chagneRespawnTime() {
  do {
    co_await eng::waitSeconds(3);
    enemyClass.respawnTime -= 0.01f;
  } while (enemyClass.respawnTime >= 0.9f);
}

eng::Routine Player::chagneNumSpawns() {
  do {
    co_await eng::waitSeconds(15);
    enemyClass.numOfSpawns += 1;
  } while (enemyClass.numOfSpawns != 4);
}

void Player::switchTimedBeams(bool on) {
  for (auto& beam : laserBeamClass.laserBeams) {
    if (!beam) continue;
    if (on) beam->setActive(true);
    if (auto* sr = beam->getComponent<eng::SpriteRenderer>()) sr->setEnabled(on);
    if (auto* box = beam->getComponent<eng::BoxCollider2D>()) box->setEnabled(on);
  }
}

eng::Routine Player::laserBeamConf() {
  for (;;) {
    if (!object().activeInHierarchy()) co_return;
    co_await eng::waitSeconds(laserBeamClass.hideTime);
    if (!freezeActive) switchTimedBeams(true);
    co_await eng::waitSeconds(laserBeamClass.showTime);
    if (!freezeActive) switchTimedBeams(false);
  }
}
