// Everything that happens when the rocket touches something: the letter walls, the token, the
// heart pickup, harmful objects, the top edge of the endless run; the loss of a life and death.
#include "engine/world.h"
#include "game/gameplay/endless_link.h"
#include "game/gameplay/player.h"
#include "game/levels/game_manager.h"
#include "game/menu/main_menu_script.h"

namespace {

void play(int clip) {
  if (MainMenuScript* m = MainMenuScript::instance.get()) m->playSoundOnce(clip);
}

}  // namespace

void Player::onCollisionEnter2D(const eng::Collision2D& collision) {
  if (collision.collider) onSolidWith(collision.collider->object());
}

void Player::onTriggerEnter2D(eng::Collider2D& other) {
  onTriggerWith(other.object());
}

void Player::onSolidWith(eng::Object& o) {
  if (o.tag == "Letter" || o.name == "LettersCont") {
    if (particleDust) particleDust->play();
    if (allowShake) shakeCamera();
  } else if (o.tag == "LaserUfoObj") {
    if (collideEnemy) {
      collideEnemy = false;
      deathStep();
    } else if (shieldActive) {
      play(MainMenuScript::SOUND_SHIELD_IMPACT);
    }
  }
}

void Player::onTriggerWith(eng::Object& o) {
  if (o.tag == "EnemyObj" || o.tag == "LaserUfoObj") {
    hit(o);
    return;
  }
  const std::string& n = o.name;
  if (n == "mHeart") {
    if (!allowMagCol) return;
    allowMagCol = false;
    if (infinityLvl) {
      if (EndlessLink::current) EndlessLink::current->increaseHeart();
    } else {
      heartMagicRegularLvl(true);
    }
    hasExtraLife = true;
    magic_0Spawn(false, o);
  } else if (n == "TopColParent") {
    if (infinityLvl && EndlessLink::current) EndlessLink::current->endInfLvl(false, true);
  } else if (n == "LetterTokenMain") {
    if (collideToken) catchToken();
  }
}

void Player::hit(eng::Object& o) {
  if (!collideEnemy) {
    if (shieldActive) play(MainMenuScript::SOUND_SHIELD_IMPACT);
    return;
  }
  collideEnemy = false;
  if (bonusScoreInfLvl) bonusScoreInfLvl->setActive(false);
  stopRoutine(hideIcrCo);
  if (!infinityLvl && !hasExtraLife) {
    deathStep();
    return;
  }
  play(MainMenuScript::SOUND_HEART_OFF);
  if (o.tag == "EnemyObj") {
    if (auto* anim = o.getComponent<eng::Animator>()) {
      anim->setTrigger("fadeOutTr");
      if (stopEnemy) stopEnemy(o);
      if (auto* body = o.getComponent<eng::Rigidbody2D>())
        body->setVelocity(body->velocity() * (1.0f / 3));
      startRoutine(setInactiveEnemy(&o));
    } else {
      deathStep();
    }
  } else {
    o.setActive(false);
  }
  if (infinityLvl) {
    if (EndlessLink::current) EndlessLink::current->decreaseHeart();
  } else {
    heartMagicRegularLvl(false);
  }
  startRoutine(allowCollideEnemy());
}

void Player::deathStep() {
  // Endless mode has no level to restart: a deadly contact there costs a heart, as a hit does.
  if (infinityLvl) {
    if (EndlessLink::current) EndlessLink::current->decreaseHeart();
    return;
  }
  play(MainMenuScript::SOUND_GAME_OVER);
  if (GameManager* gm = GameManager::instance.get()) {
    gm->againDead(!touched);
    gm->RestartLevel(false);
  }
}

void Player::heartMagicRegularLvl(bool addExtraLife) {
  hasExtraLife = addExtraLife;
  if (heartAnim) heartAnim->setTrigger(addExtraLife ? "add1st" : "remove1st");
}

eng::Routine Player::allowCollideEnemy() {
  co_await eng::waitSeconds(0.01);
  collideEnemy = true;
  // Switching the colliders off and on again begins the contacts that still overlap anew.
  for (eng::Collider2D* c : {static_cast<eng::Collider2D*>(playerPolCol.get()),
                             static_cast<eng::Collider2D*>(playerCircleCol.get())}) {
    if (!c) continue;
    c->setEnabled(false);
    c->setEnabled(true);
  }
}

eng::Routine Player::setInactiveEnemy(eng::Ref<eng::Object> enemy) {
  co_await eng::waitSeconds(0.3);
  if (enemy) enemy->setActive(false);
}

void Player::magic_0Spawn(bool active, eng::Object& obj) {
  if (!active) play(MainMenuScript::SOUND_HEART_ON);
  obj.setActive(active);
  startRoutine(allowMagic());
}

eng::Routine Player::allowMagic() {
  co_await eng::waitSeconds(0.1);
  allowMagCol = true;
}
