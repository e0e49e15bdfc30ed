// What the rocket needs from the endless controller, which lives above the rocket in endless
// mode: the rising container, the entry points of its letters, its hearts and the end of a run.
// The endless controller registers itself in `current` while it lives; level mode leaves it
// empty.
#pragma once

#include "engine/math.h"
#include "engine/object.h"
#include "engine/ref.h"
#include "engine/ui/graphic.h"
#include "game/core/game_state.h"
#include "game/gameplay/laser_on_off.h"

// The endless overlay's pieces the rocket writes into (score, bonus, clock line, astronauts).
struct EndlessHud {
  eng::Ref<eng::Object> bonusScoreInfLvl;
  eng::Ref<eng::ui::Image> ClockLineInfLvl;
  eng::Ref<eng::ui::Text> AstroNumTxt;
  eng::Ref<eng::ui::Text> ScoreTextInfLvl;
};

class EndlessLink {
 public:
  virtual ~EndlessLink() = default;
  // Velocity of the container the letters rise in.
  virtual eng::Vec2 containerVelocity() const = 0;
  // The rising speed the steering adds to the finger's pull.
  virtual float velocityUp() const = 0;
  // The entry point of a letter in its own frame.
  virtual eng::Vec2 getXYpos(eng::Object* letter) const = 0;
  virtual void increaseHeart() = 0;
  virtual void decreaseHeart() = 0;
  virtual void endInfLvl(bool a, bool b) = 0;
  // The endless laser switches off for one cycle after it hit a rocket with a heart to spare.
  virtual void stopLaserForOnce() {
    if (LaserOnOff* laser = LaserOnOff::instance.get()) laser->stopForOnce();
  }
  // A teleport is over and its portals are hidden: the next pair of letters may get them.
  virtual void checkForNextPortal() {}
  // An interstitial shown at the end of a run has closed.
  virtual void endAdListener() {}

  static inline GameField<&GameState::endlessLink> current{GAME_STATE};
};
