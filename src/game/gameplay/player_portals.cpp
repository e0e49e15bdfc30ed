// The rocket's two ways of being carried off: through a portal (shrink into the entry, jump to
// its exit, grow back) and into a black hole, which swallows the rocket or, through the hole's
// own trigger, the token and the other small things that drift by.
#include "engine/world.h"
#include "game/gameplay/endless_link.h"
#include "game/gameplay/player.h"
#include "game/levels/game_manager.h"
#include "game/menu/main_menu_script.h"

namespace {

// Scale lost or won per teleport step: a rocket of 0.3 takes about 60 steps each way.
constexpr float TELEPORT_STEP = 0.005f;
constexpr double STEP_WAIT = 0.01;
// How hard the entry draws the shrinking rocket in.
constexpr float PORTAL_PULL = 10;
// Swallowing: scale lost per step by the token and by anything else, the scale at which it is
// gone, and how fast it is drawn to the hole's centre (per second).
constexpr float SWALLOW_TOKEN_STEP = 0.002f;
constexpr float SWALLOW_STEP = 0.015f;
constexpr float SWALLOWED = 0.015f;
constexpr float HOLE_PULL = 8;

void play(int clip) {
  if (MainMenuScript* m = MainMenuScript::instance.get()) m->playSoundOnce(clip);
}

// Depth stays 1: a flat 0 would leave the children of what shrinks uninvertible.
void setFlatScale(eng::Object& o, float s) {
  o.transform().setLocalScale({s, s, 1});
}

}  // namespace

eng::Object* Player::getTeleportYellow(const std::string& name) {
  const bool first = name == "tToObj" || name == "tFromObj";
  eng::Ref<eng::Object>& cache = first ? tToObj : tToObj2;
  if (!cache && object().scene())
    cache = object().scene()->findActive(first ? "tToObj" : "tToObj2");
  return cache.get();
}

eng::Routine Player::telOff(eng::Ref<eng::Object> portal) {
  play(MainMenuScript::SOUND_TELEPORT);
  float p = transform().localScale().x;
  allowMovePlayer = false;
  if (!shieldActive) collideEnemy = false;
  scaleUpDonwInt = 0;
  scaleUpDownActive = true;
  // The entry's name picks the exit even if the entry is gone before the rocket arrives.
  const std::string entryName = portal ? portal->name : std::string();

  while (scaleUpDownActive) {
    if (runGame) {
      if (scaleUpDonwInt == 0) {
        p -= TELEPORT_STEP;
        if (p > TELEPORT_STEP) {
          setFlatScale(object(), p);
          if (portal) {
            eng::Vec3 d = portal->transform().position() - transform().position();
            setVelocity({d.x * PORTAL_PULL, d.y * PORTAL_PULL});
          }
        } else {
          if (infinityLvl) {
            if (EndlessLink::current) setVelocity(EndlessLink::current->containerVelocity());
          } else {
            setVelocity({0, 0});
          }
          if (eng::Object* exit = getTeleportYellow(entryName)) {
            eng::Vec3 to = exit->transform().position();
            transform().setPosition({to.x, to.y, transform().position().z});
          }
          // The finger re-anchors where the rocket now is instead of yanking it back.
          deltaX = deltaY = 0;
          scaleUpDonwInt = 1;
        }
      } else if (scaleUpDonwInt == 1) {
        p += TELEPORT_STEP;
        if (p <= pscaleOG) {
          if (p > pscaleOG * 0.5f) allowMovePlayer = true;
          setFlatScale(object(), p);
        } else {
          if (!shieldActive && !levelComplete()) collideEnemy = true;
          setFlatScale(object(), pscaleOG);
          scaleUpDownActive = false;
          scaleUpDonwInt = -1;
          if (infinityLvl) {
            eng::Object* exit = getTeleportYellow(entryName);
            if (!animPort1 && portal) animPort1 = portal->getComponent<eng::Animator>();
            if (!animPort2 && exit) animPort2 = exit->getComponent<eng::Animator>();
            if (animPort1) animPort1->setTrigger("TelOff");
            if (animPort2) animPort2->setTrigger("TelOff");
            co_await eng::waitSeconds(0.5);
            if (animPort1) animPort1->setTrigger("TelOn");
            if (animPort2) animPort2->setTrigger("TelOn");
            if (portal) portal->setActive(false);
            if (animPort2) animPort2->object().setActive(false);
            if (EndlessLink::current) EndlessLink::current->checkForNextPortal();
          }
          co_await eng::waitSeconds(0.05);
          co_await eng::waitSeconds(STEP_WAIT);
          co_return;
        }
      }
    }
    co_await eng::waitSeconds(STEP_WAIT);
  }
}

eng::Routine Player::blackHoleRestart(eng::Ref<eng::Object> portal,
                                      eng::Ref<eng::Object> objectThatIsSuckedIn, bool playerDead) {
  const bool byHole = portal && portal->tag == "BlackHole";
  if (playerDead) {
    allowMovePlayer = false;
    // Whatever the finger last asked for would carry the rocket past the hole it falls into.
    setVelocity({0, 0});
  } else if (byHole) {
    play(MainMenuScript::SOUND_BLACK_HOLE);
  }
  eng::Ref<eng::Object> o = objectThatIsSuckedIn;
  if (!o) co_return;
  const bool token = o->name == "LetterTokenMain";
  if (token) {
    if (!colideHoleAndToken) co_return;  // another hole has it already
    colideHoleAndToken = false;
  }
  float s = o->transform().localScale().x;
  for (;;) {
    // A token the rocket catches on its way in is the rocket's: the catch brings it back.
    if (!o || (token && !collideToken)) {
      if (token) colideHoleAndToken = true;
      co_return;
    }
    s -= token ? SWALLOW_TOKEN_STEP : SWALLOW_STEP;
    if (s <= SWALLOWED) {
      if (playerDead && infinityLvl) {
        // A run has no level to restart: the swallowed rocket ends it.
        if (EndlessLink::current) EndlessLink::current->endInfLvl(false, true);
      } else if (playerDead) {
        if (GameManager* gm = GameManager::instance.get()) gm->RestartLevel(false);
      } else if (byHole) {
        o->setActive(false);
        if (token) {
          colideHoleAndToken = true;
          startRoutine(reuseLetter(false, true));
        }
      }
      co_return;
    }
    setFlatScale(*o, s);
    if (portal) {
      eng::Vec3 pos = o->transform().position();
      eng::Vec3 hole = portal->transform().position();
      const float k = HOLE_PULL * eng::Time::deltaTime();
      o->transform().setPosition(
          {pos.x + (hole.x - pos.x) * k, pos.y + (hole.y - pos.y) * k, pos.z});
    }
    co_await eng::waitSeconds(STEP_WAIT);
  }
}
