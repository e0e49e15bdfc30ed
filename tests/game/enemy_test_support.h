// Comets built like the game's: a body sprite, a floating trigger body, two eyes (and in a scene a
// near-miss mark), with the comet's and the eyes' behaviours; as templates for the rocket's pool,
// or in a bare world of their own.
#pragma once

#include <memory>
#include <string>

#include "engine/animator.h"
#include "engine/physics.h"
#include "engine/random.h"
#include "engine/render/sprite_renderer.h"
#include "engine/world.h"
#include "game/gameplay/enemy_script.h"
#include "game/gameplay/eye_script.h"
#include "game/gameplay/player.h"

namespace enemytest {

// A comet template for the rocket's pool; `controller` (if any) drives its animator.
inline eng::Object& cometTemplate(eng::World& w, const std::string& name = "Comet",
                                  std::shared_ptr<const eng::AnimatorController> controller = {}) {
  eng::Object& e = w.createTemplate(name);
  e.addComponent<eng::SpriteRenderer>();
  e.addComponent<eng::Rigidbody2D>().setGravityScale(0);
  e.addComponent<eng::CircleCollider2D>().setIsTrigger(true);
  for (int i = 0; i < 2; ++i) {
    eng::Object& eye = w.createTemplate("eye");
    eye.setParent(&e, false);
    eye.addComponent<eng::SpriteRenderer>();
    eye.addComponent<EyeScript>();
  }
  e.addComponent<eng::Animator>(std::move(controller));
  e.addComponent<EnemyScript>();
  return e;
}

struct CometWorld {
  std::unique_ptr<eng::World> world = std::make_unique<eng::World>();
  eng::Scene* scene = nullptr;

  CometWorld() {
    eng::seedAll(11);
    Player::runGame = true;
    Player::instance = nullptr;
    world->registerScene(5, "Comets", [this](eng::Scene& s) { scene = &s; });
    world->loadSceneAsync(5);
    frames(2);
  }
  ~CometWorld() { Player::stopEnemy = nullptr; }

  // A hidden comet: nothing runs until `show`.
  EnemyScript& comet(const std::string& name = "Comet") {
    eng::Object& e = scene->createObject(name);
    e.setActive(false);
    e.tag = "EnemyObj";
    e.addComponent<eng::SpriteRenderer>();
    e.addComponent<eng::Rigidbody2D>().setGravityScale(0);
    e.addComponent<eng::CircleCollider2D>().setIsTrigger(true);
    for (int i = 0; i < 2; ++i) {
      eng::Object& eye = scene->createObject("eye", &e);
      eye.addComponent<eng::SpriteRenderer>();
      eye.addComponent<EyeScript>();
    }
    auto& script = e.addComponent<EnemyScript>();
    script.circleChild = &scene->createObject("circleChild", &e);
    script.circleChild->setActive(false);
    return script;
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) world->step(1.0 / 60.0);
  }
};

}  // namespace enemytest
