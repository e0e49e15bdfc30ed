// Everything that happens when the rocket touches something: the letter walls, the token, the
// heart pickup, harmful objects, portals and black holes, the top edge of the endless run; the loss
// of a life and death.
#include "engine/world.h"
#include "game/gameplay/endless_link.h"
#include "game/gameplay/move_letter_token.h"
#include "game/gameplay/player.h"
#include "game/levels/game_manager.h"
#include "game/menu/main_menu_script.h"

namespace {

// Sounds belong to the menu script, so while no instance of it exists the contacts are still
// handled, only silently.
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

// Solid contacts decide on the other side's tag or name alone. A UFO laser met this way goes
// straight to deathStep, without the heart branch that hit() has. Clearing collideEnemy before the
// call makes a second contact in the same step fall through to the shield test instead of dying
// twice.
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

// Harmful tags are tested first, whatever the object's name; the rest is matched by exact name.
// The magics and the heart share one gate, allowMagCol: the pickup that gets through closes it,
// and magic_0Spawn hides that pickup and has the gate reopened 0.1 s later. A pickup touched while
// the gate is closed is ignored and stays where it is.
void Player::onTriggerWith(eng::Object& o) {
  if (o.tag == "EnemyObj" || o.tag == "LaserUfoObj") {
    hit(o);
    return;
  }
  const std::string& n = o.name;
  MainMenuScript* menu = MainMenuScript::instance.get();
  if (n == "Magic_Freeze") {
    if (!allowMagCol) return;
    allowMagCol = false;
    play(MainMenuScript::SOUND_ICE);
    freezeEnemies(true);
    magic_0Spawn(false, o);
  } else if (n == "Magic_Bomb") {
    if (!allowMagCol) return;
    allowMagCol = false;
    play(MainMenuScript::SOUND_DESTROY_ENEMIES);
    removeAllEnemies_Magic0(true);
    if (magicHazards->ufoRemoveLasersAll) magicHazards->ufoRemoveLasersAll();
    magic_0Spawn(false, o);
  } else if (n == "Magic_Sun") {
    if (!allowMagCol) return;
    allowMagCol = false;
    play(MainMenuScript::SOUND_SWITCH_DAY_NIGHT);
    if (lightMagicActive) {
      if (menu)
        menu->startStopLongSounds(MainMenuScript::SOUND_7SEC_FIRE,
                                  MainMenuScript::ACTION_SOUND_STOP, true);
      lightMagicActive = false;
    }
    if (GameManager* gm = GameManager::instance.get()) gm->checkLevel(false);
    if (eng::Object* mask = getMaskPlayerObject())
      if (auto* anim = mask->getComponent<eng::Animator>()) anim->setTrigger("triggerReverse");
    magic_0Spawn(false, o);
  } else if (n == "Magic_Moon") {
    if (!allowMagCol) return;
    allowMagCol = false;
    play(MainMenuScript::SOUND_SWITCH_DAY_NIGHT);
    if (GameManager* gm = GameManager::instance.get()) gm->checkLevel(true);
    if (eng::Object* mask = getMaskPlayerObject()) mask->setActive(true);
    magic_0Spawn(false, o);
  } else if (n == "Magic_Shield") {
    if (!allowMagCol) return;
    // The two flags go together: collideEnemy off makes hit() harmless, and shieldActive tells it
    // to answer with the impact sound instead of silence. hideMagicShield takes both back.
    collideEnemy = false;
    allowMagCol = false;
    shieldActive = true;
    if (menu)
      menu->startStopLongSounds(MainMenuScript::SOUND_7SEC_SHIELD,
                                MainMenuScript::ACTION_SOUND_PLAY, true);
    magic_0Spawn(false, o);
    // The earlier shield's timer must go first, or it would end the new shield before its full
    // time.
    stopRoutine(coShieldPlayer);
    coShieldPlayer = startRoutine(hideMagicShield());
  } else if (n == "Magic_Light") {
    if (!allowMagCol) return;
    allowMagCol = false;
    if (menu)
      menu->startStopLongSounds(MainMenuScript::SOUND_7SEC_FIRE, MainMenuScript::ACTION_SOUND_PLAY,
                                true);
    magic_0Spawn(false, o);
    // Both routines write the scale of the same mask object every frame, so either one left
    // running would pull against the new light.
    stopRoutine(coShowMagicsInDark);
    stopRoutine(coMaskPlayer);
    coMaskPlayer = startRoutine(lightMagicCo());
  } else if (n == "Magic_Switch") {
    if (!allowMagCol) return;
    allowMagCol = false;
    play(MainMenuScript::SOUND_REVERSE);
    changeDirEnemies();
    // The token turns round with the enemies, but only while it is out and its own allowCol is
    // set. The factor -1 flips the direction and keeps the speed: (2, -3) becomes (-2, 3).
    if (letterObj && letterObj->activeSelf()) {
      auto* token = letterObj->getComponent<MoveLetterToken>();
      auto* body = letterObj->getComponent<eng::Rigidbody2D>();
      if (token && token->allowCol && body) body->setVelocity(body->velocity() * -1.0f);
    }
    magic_0Spawn(false, o);
  } else if (n == "Magic_SlowDown") {
    if (!allowMagCol) return;
    allowMagCol = false;
    play(MainMenuScript::SOUND_SLOW_DOWN);
    slowDownEnemies(true);
    magic_0Spawn(false, o);
  } else if (n == "mHeart") {
    if (!allowMagCol) return;
    allowMagCol = false;
    if (infinityLvl) {
      if (EndlessLink::current) EndlessLink::current->increaseHeart();
    } else {
      heartMagicRegularLvl(true);
    }
    hasExtraLife = true;
    magic_0Spawn(false, o);
  } else if (n == "tFromObj" || n == "tFromObj2") {
    // A new entry replaces a teleport still under way. telOff starts from the rocket's present
    // scale, so a half-grown rocket shrinks on from there without a jump.
    stopRoutine(telOffCo);
    telOffCo = startRoutine(telOff(&o));
  } else if (n == "blackHole") {
    if (collideEnemy) {
      collideEnemy = false;
      play(MainMenuScript::SOUND_BLACK_HOLE);
      play(MainMenuScript::SOUND_GAME_OVER);
      // blackHoleRestart ends a level with RestartLevel alone, so againDead, which deathStep would
      // otherwise call, has to be called here.
      if (GameManager* gm = GameManager::instance.get()) gm->againDead(!touched);
      startRoutine(blackHoleRestart(&o, &object(), true));
    } else if (shieldActive) {
      // The shield does not save the rocket from a hole: it only spares it the long fall.
      deathStep();
    }
  } else if (n == "TopColParent") {
    if (infinityLvl && EndlessLink::current) EndlessLink::current->endInfLvl(false, true);
  } else if (n == "LetterTokenMain") {
    if (collideToken) catchToken();
  }
}

// One harmful contact, one price. Closing collideEnemy before anything else lets several contacts
// in the same step cost a single heart; allowCollideEnemy opens it again at the end. A level
// without a spare heart leaves early through deathStep and does not reopen it here.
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
  // The beam is recognised by name before the tag is looked at; otherwise it would be faded out or
  // hidden like a single enemy, while here its whole cycle has to be handled.
  if (o.name == "LaserBeam") {
    if (infinityLvl) {
      if (EndlessLink::current) EndlessLink::current->stopLaserForOnce();
    } else {
      // Every timed beam goes dark and the cycle starts over, so the rocket gets a whole hide
      // time to leave the beam that cost it the heart.
      stopRoutine(coLaserBeam);
      switchTimedBeams(false);
      coLaserBeam = startRoutine(laserBeamConf());
    }
  } else if (o.tag == "EnemyObj") {
    // An enemy with an animator fades while drifting on at a third of its speed, (3, -6) becoming
    // (1, -2), and setInactiveEnemy hides it 0.3 s later.
    if (auto* anim = o.getComponent<eng::Animator>()) {
      anim->setTrigger("fadeOutTr");
      if (stopEnemy) stopEnemy(o);
      if (auto* body = o.getComponent<eng::Rigidbody2D>())
        body->setVelocity(body->velocity() * (1.0f / 3));
      startRoutine(setInactiveEnemy(&o));
    } else if (!infinityLvl) {
      deathStep();
    }
    // In a run a spike ball costs the one heart below, like any other hit.
  } else {
    // What is left here carries the UFO laser tag. It is hidden at once, so it cannot touch the
    // rocket again when collisions reopen.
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

// Asked before collideEnemy is switched back on. With 5 tokens required, 4 caught gives false and
// 5 gives true; an endless run is never complete.
bool Player::levelComplete() const {
  return !infinityLvl && letterBr >= letterClass.tokenNumReq;
}

// The spare heart is a flag and not a count, so a second pickup before the next hit adds nothing.
void Player::heartMagicRegularLvl(bool addExtraLife) {
  hasExtraLife = addExtraLife;
  if (heartAnim) heartAnim->setTrigger(addExtraLife ? "add1st" : "remove1st");
}

// The level is checked after the wait, not before, because the last token may be caught in
// between; collideEnemy then stays off for the next level's loading.
eng::Routine Player::allowCollideEnemy() {
  co_await eng::waitSeconds(0.01);
  if (levelComplete()) co_return;
  collideEnemy = true;
  // Switching the colliders off and on again begins the contacts that still overlap anew.
  for (eng::Collider2D* c : {static_cast<eng::Collider2D*>(playerPolCol.get()),
                             static_cast<eng::Collider2D*>(playerCircleCol.get())}) {
    if (!c) continue;
    c->setEnabled(false);
    c->setEnabled(true);
  }
}

// Shared by a single hit and the bomb. The reference is tested after the wait because the enemy
// may have been destroyed during the fade.
eng::Routine Player::setInactiveEnemy(eng::Ref<eng::Object> enemy) {
  co_await eng::waitSeconds(0.3);
  if (enemy) enemy->setActive(false);
}

// Works both ways: false takes a caught pickup away with a sound, true reveals one silently.
// Either way the pickup gate opens 0.1 s later.
void Player::magic_0Spawn(bool active, eng::Object& obj) {
  if (!active) play(MainMenuScript::SOUND_HEART_ON);
  obj.setActive(active);
  startRoutine(allowMagic());
}

// After a catch at 0 s, a contact that begins at 0.05 s is ignored and one that begins at 0.15 s
// counts.
eng::Routine Player::allowMagic() {
  co_await eng::waitSeconds(0.1);
  allowMagCol = true;
}
