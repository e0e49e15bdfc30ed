// The rocket's side of the magics: the level's reveal order, and what each one does to the hazards
// and to the rocket for as long as it lasts.
#include <algorithm>
#include <string_view>

#include "engine/world.h"
#include "game/gameplay/enemy_script.h"
#include "game/gameplay/eye_script.h"
#include "game/gameplay/player.h"
#include "game/levels/game_manager.h"

namespace {

// Used by freeze and slow-down; the shield and the light keep their own times below.
constexpr double MAGIC_SECONDS = 7;

// The clamp matters on slow frames: a rate of 7 with a frame of 0.2 s gives 1.4, which would
// overshoot the target, and is cut to 1.
eng::Vec3 lerp(eng::Vec3 a, eng::Vec3 b, float t) {
  t = std::clamp(t, 0.f, 1.f);
  return a + (b - a) * t;
}

// First object named `name` below `o`, hidden ones included.
eng::Object* findDescendant(eng::Object& o, std::string_view name) {
  // Depth first: a child's whole subtree is searched before its next sibling. The object itself is
  // not compared.
  for (const auto& c : o.children()) {
    if (c->name == name) return c.get();
    if (eng::Object* d = findDescendant(*c, name)) return d;
  }
  return nullptr;
}

// Without a game manager the look counts as normal.
bool darkLook() {
  GameManager* gm = GameManager::instance.get();
  return gm && !gm->normal;
}

// Multiplies the present velocity rather than setting a fixed one; an object without a body is
// left alone.
void setVelocityOf(eng::Object& o, float factor) {
  if (auto* body = o.getComponent<eng::Rigidbody2D>()) body->setVelocity(body->velocity() * factor);
}

}  // namespace

// ----- the reveal order -----

void Player::revealNextMagic() {
  // Each call uses up one place in the list, even when the place is empty or its magic is skipped,
  // so the order stays tied to the catches. With Freeze, Sun, Bomb in the normal look, the first
  // call shows Freeze, the second nothing, the third Bomb.
  if (magicBr >= static_cast<std::int32_t>(magic_0Objects.size())) return;
  eng::Object* m = magic_0Objects[static_cast<std::size_t>(magicBr)].get();
  if (m) {
    // Hiding first makes a pickup that is still out start its set-up and its timer afresh.
    m->setActive(false);
    if (darkLook()) {
      // While the light magic is active, lightMagicCo already drives the mask, so the short flash
      // is left out.
      if (!lightMagicActive) {
        stopRoutine(coShowMagicsInDark);
        coShowMagicsInDark = startRoutine(showMagicsInDarkCo());
      }
      magic_0Spawn(true, *m);
    } else if (m->name != "Magic_Sun" && m->name != "Magic_Light") {
      // Nothing to brighten in the normal look: those two belong to the dark one.
      magic_0Spawn(true, *m);
    }
  }
  ++magicBr;
}

// ----- freeze -----

void Player::freezeEnemies(bool freeze) {
  // One method for both directions, so whatever is switched on here has to be undone by the same
  // call with false. Only the freezing call starts the timer, which makes that second call.
  freezeActive = freeze;
  if (magicHazards->moveEllipsePathAll) magicHazards->moveEllipsePathAll(!freeze);
  if (magicHazards->ufoFreezeAll) magicHazards->ufoFreezeAll(freeze);
  gatherLaserMovers(false);
  if (magicHazards->laserSlowOrNot)
    for (auto& l : laserMovableObjects)
      if (l) magicHazards->laserSlowOrNot(*l, freeze, 1000);
  for (auto& e : pooledObjects) {
    if (!e || !e->activeSelf()) continue;
    if (auto* s = e->getComponent<EnemyScript>()) s->setFreeze(freeze);
  }
  // A show time of 0 skips the tint. Thawing sets plain white and does not restore an earlier
  // colour.
  if (laserBeamClass.showTime != 0) {
    const eng::Color c = freeze ? eng::Color{0.7f, 0.7f, 0.7f, 1} : eng::Color{1, 1, 1, 1};
    for (auto& beam : laserBeamClass.laserBeams)
      if (beam)
        if (auto* sr = beam->getComponent<eng::SpriteRenderer>()) sr->color = c;
  }
  if (freeze) startRoutine(unfreezeEnemies());
}

eng::Routine Player::unfreezeEnemies() {
  co_await eng::waitSeconds(MAGIC_SECONDS);
  freezeEnemies(false);
}

// ----- slow-down -----

void Player::slowDownEnemies(bool slowDown) {
  // Slowing halves and the return doubles, so overlapping slow-downs cancel out: a speed of 4 goes
  // to 2, then 1, then back to 2 and 4. Hidden comets are included, unlike in the freeze, so that
  // one shown or hidden in the meantime still gets both halves of the pair.
  if (magicHazards->ufoSlowOrNot) magicHazards->ufoSlowOrNot(slowDown);
  gatherLaserMovers(false);
  if (magicHazards->laserSlowOrNot)
    for (auto& l : laserMovableObjects)
      if (l) magicHazards->laserSlowOrNot(*l, slowDown, 2);
  for (auto& e : pooledObjects) {
    if (!e) continue;
    auto* s = e->getComponent<EnemyScript>();
    if (slowDown) {
      setVelocityOf(*e, 0.5f);
      if (s) {
        s->slowDownZigZag = true;
        s->enemySpeed *= 0.5f;
      }
    } else if (s) {
      // The velocity catches up at the comet's own next speed change.
      s->enemySpeed *= 2;
    }
  }
  if (slowDown) startRoutine(setSpeedAsOg());
}

eng::Routine Player::setSpeedAsOg() {
  co_await eng::waitSeconds(MAGIC_SECONDS);
  slowDownEnemies(false);
}

// ----- reverse -----

void Player::changeDirEnemies() {
  // No timer here: the reversal stays until something turns the hazards again.
  if (magicHazards->ufoChangeGravityAll) magicHazards->ufoChangeGravityAll();
  gatherLaserMovers(true);
  if (magicHazards->laserChangeDirection)
    for (auto& l : laserMovableObjects)
      if (l) magicHazards->laserChangeDirection(*l);
  for (auto& e : pooledObjects) {
    if (!e || !e->activeSelf()) continue;
    if (auto* s = e->getComponent<EnemyScript>()) s->changeDirection();
  }
}

void Player::gatherLaserMovers(bool includeHidden) {
  // The flag is set only once the letter and the hook are both there, so a call that comes too
  // early leaves the gathering to a later one.
  if (laserMoversGathered || !letterAlphabet || !magicHazards->isLaserMover) return;
  laserMoversGathered = true;
  laserMovableObjects.clear();
  // A lambda cannot name itself, so it is handed itself as an argument to recurse. Skipping a
  // hidden child skips everything below it too.
  auto walk = [&](auto& self, eng::Object& o) -> void {
    for (const auto& c : o.children()) {
      if (!includeHidden && !c->activeInHierarchy()) continue;
      if (magicHazards->isLaserMover(*c)) laserMovableObjects.push_back(c.get());
      self(self, *c);
    }
  };
  walk(walk, *letterAlphabet);
}

// ----- bomb -----

void Player::removeAllEnemies_Magic0(bool need) {
  // With `need` false the comets slow down and fade but are not deactivated here; with true each
  // one is hidden after 0.3 s. Eyes are looked for among direct children only.
  for (auto& e : pooledObjects) {
    if (!e || !e->activeSelf()) continue;
    if (auto* s = e->getComponent<EnemyScript>()) s->doit = false;
    setVelocityOf(*e, 1.0f / 3);
    if (auto* anim = e->getComponent<eng::Animator>()) anim->setTrigger("fadeOutTr");
    for (const auto& c : e->children())
      if (c->name == "eye")
        if (auto* eye = c->getComponent<EyeScript>()) eye->hideEyes();
    if (need) startRoutine(setInactiveEnemy(e));
  }
}

// ----- shield -----

eng::Routine Player::hideMagicShield() {
  // The template is copied once, as a child of the rocket; later shields switch the same copy on
  // and off.
  if (rocketShield && !rocketShieldIsCopy) {
    eng::Object& copy = world().instantiate(*rocketShield, &object(), object().scene());
    copy.name = "RocketShield";
    rocketShield = &copy;
    rocketShieldIsCopy = true;
  }
  if (rocketShield) rocketShield->setActive(true);
  eng::SpriteRenderer* fire = nullptr;
  if (eng::Object* f = findDescendant(object(), "fire"))
    fire = f->getComponent<eng::SpriteRenderer>();
  // Only red, green and blue are reused from this reading. A shield restarted while the rocket is
  // half transparent therefore still ends at full opacity.
  eng::Color c = srPlayer ? srPlayer->color : eng::Color{1, 1, 1, 1};
  auto tint = [&](float a) {
    if (srPlayer) srPlayer->color = {c.r, c.g, c.b, a};
    if (fire) fire->color = {c.r, c.g, c.b, a};
  };
  tint(0.5f);
  startRoutine(changeRainbowToBlue());
  co_await eng::waitSeconds(5);
  // Protection lasts 5 + 2 = 7 s: the rainbow starts back now, but the flags change only after the
  // second wait.
  startRoutine(changeRainbowToNormal());
  co_await eng::waitSeconds(2);
  tint(1);
  // The colliders go off before the flags change and come on after, so an enemy still overlapping
  // the rocket is met as a new contact with collideEnemy already decided.
  for (eng::Collider2D* col : {static_cast<eng::Collider2D*>(playerPolCol.get()),
                               static_cast<eng::Collider2D*>(playerCircleCol.get())})
    if (col) col->setEnabled(false);
  if (rocketShield) rocketShield->setActive(false);
  shieldActive = false;
  if (!levelComplete()) collideEnemy = true;
  // Back on, the colliders begin the contacts they still overlap anew.
  for (eng::Collider2D* col : {static_cast<eng::Collider2D*>(playerPolCol.get()),
                               static_cast<eng::Collider2D*>(playerCircleCol.get())})
    if (col) col->setEnabled(true);
}

// ----- light and the dark flash -----

eng::Object* Player::getMaskPlayerObject() {
  // The original scale is read when the mask is first found, so this has to run before anything
  // enlarges it; both routines below shrink back to that value. A failed search is not remembered
  // and is tried again next time.
  if (maskPlayerObject) return maskPlayerObject.get();
  eng::Object* m = findDescendant(object(), "maskPlayer");
  if (m) {
    maskPlayerObject = m;
    ogScaleMaskPlayer = m->transform().localScale();
  }
  return m;
}

// The flag covers the growth and the 5.5 s hold, and is kept for 5.5 s even when there is no mask
// to grow.
eng::Routine Player::lightMagicCo() {
  lightMagicActive = true;
  eng::Object* mask = getMaskPlayerObject();
  if (!mask) {
    co_await eng::waitSeconds(5.5);
    lightMagicActive = false;
    co_return;
  }
  eng::Ref<eng::Object> m = mask;
  // An eased scale only creeps towards its target, so both loops stop 0.25 short. With an original
  // scale of 1, `lo` is 1.25 and `up` 11.25: growth ends once past 11, shrinking at 1.25 or just
  // below.
  const float lo = ogScaleMaskPlayer.x + 0.25f;
  const eng::Vec3 up{lo + 10, lo + 10, 1};
  // The mask is tested on every pass because it may be destroyed between two frames.
  while (m && m->transform().localScale().x <= up.x - 0.25f) {
    m->transform().setLocalScale(lerp(m->transform().localScale(), up, 2 * eng::Time::deltaTime()));
    co_await eng::nextFrame();
  }
  co_await eng::waitSeconds(5.5);
  lightMagicActive = false;
  while (m && m->transform().localScale().x > lo) {
    m->transform().setLocalScale(
        lerp(m->transform().localScale(), ogScaleMaskPlayer, 2 * eng::Time::deltaTime()));
    co_await eng::nextFrame();
  }
}

// The same grow and shrink as the light, made into a flash: a larger target, faster rates and
// almost no hold. From a scale of 1 it aims at 16.25, turns back past 16 and ends at about 1.25.
// It leaves lightMagicActive alone, so a further reveal can restart it.
eng::Routine Player::showMagicsInDarkCo() {
  eng::Object* mask = getMaskPlayerObject();
  if (!mask) co_return;
  eng::Ref<eng::Object> m = mask;
  const float lo = ogScaleMaskPlayer.x + 0.25f;
  const eng::Vec3 up{lo + 15, lo + 15, 1};
  while (m && m->transform().localScale().x <= up.x - 0.25f) {
    m->transform().setLocalScale(lerp(m->transform().localScale(), up, 6 * eng::Time::deltaTime()));
    co_await eng::nextFrame();
  }
  co_await eng::waitSeconds(0.01);
  while (m && m->transform().localScale().x > lo) {
    m->transform().setLocalScale(
        lerp(m->transform().localScale(), ogScaleMaskPlayer, 7 * eng::Time::deltaTime()));
    co_await eng::nextFrame();
  }
}
