/*
 * Blinks a beam's sprite and collider together from one endless routine, which each enabling
 * restarts unless showTime is 0.
 */
#include "game/gameplay/laser_on_off.h"

void LaserOnOff::awake() {
  instance = this;
  sr = object().getComponent<eng::SpriteRenderer>();
  bc = object().getComponent<eng::BoxCollider2D>();
}

void LaserOnOff::onEnable() {
  if (showTime == 0) return;
  stopRoutine(onOffCo);
  onOffCo = startRoutine(onOff());
}

void LaserOnOff::stopForOnce() {
  allow = false;
  switchBeam(false);
}

void LaserOnOff::switchBeam(bool on) {
  if (sr) sr->setEnabled(on);
  if (bc) bc->setEnabled(on);
}

eng::Routine LaserOnOff::onOff() {
  allow = true;
  for (;;) {
    if (!object().activeInHierarchy()) co_return;
    co_await eng::waitSeconds(hideTime);
    if (allow) switchBeam(true);
    co_await eng::waitSeconds(showTime);
    // Re-arming only after the lit wait limits stopForOnce to the current cycle, whichever phase
    // it came in.
    allow = true;
    switchBeam(false);
  }
}
