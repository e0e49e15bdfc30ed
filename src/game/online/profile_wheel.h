// The wheel of fortune on the profile screen's gifts tab: one free spin a period, a second one for
// a rewarded advertisement (free in the premium edition), then a countdown to the next period.
// The prize is credited and saved the moment the wheel starts; the turning, the count-up of the
// astronaut counter and the shower are only the show.
//
// The profile controller owns one (a component on its own object, so that the spin and the timer
// go on while another tab shows) and forwards its calls; the wheel's objects come in a plain
// `ProfileWheelParts`, filled by the gifts tab's builder and the controller's scan by name.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/anim_curve.h"
#include "engine/behaviour.h"
#include "engine/particles.h"
#include "engine/ref.h"
#include "engine/routine.h"
#include "engine/ui/ui.h"
#include "game/ads/ads_platform.h"
#include "game/core/game_state.h"

class UserClass;

// Everything the wheel shows and hides. The scene's values (the panel, the shower, the prizes,
// the easing curves) come from the gifts tab's builder; the named objects of the canvas can be
// handed in one by one with `take` while the controller scans it.
struct ProfileWheelParts {
  eng::Ref<eng::Object> giftsObject;
  eng::Ref<eng::ParticleSystem> particleSystemAstro;
  std::vector<std::int32_t> prize;
  // Each maps the elapsed fraction of a spin (0 to 1) to the covered fraction of its angle.
  std::vector<eng::Curve> animationCurves;

  eng::Ref<eng::Object> getPremiumObject;
  eng::Ref<eng::Object> menuProfileBtn;
  eng::Ref<eng::Object> astroImg;
  eng::Ref<eng::Object> astroNum;
  eng::Ref<eng::ui::Text> astroNumTxt;
  eng::Ref<eng::Object> spinAgain;
  eng::Ref<eng::ui::Text> statusDesc;
  eng::Ref<eng::Object> profileContent;
  eng::Ref<eng::Object> leaderboardContent;
  eng::Ref<eng::Object> giftsContent;

  // Stores `o` when `name` is one of the wheel's canvas objects ("astroNum" with its text,
  // "statusDesc" as a text, the tab contents and buttons); says whether it was.
  bool take(const std::string& name, eng::Object& o);
};

class ProfileWheel final : public eng::Behaviour, public ProfileAdLink {
  NIMBRA_COMPONENT(ProfileWheel)
 public:
  static constexpr std::int32_t allowNextSpinTimeLong = 43200;
  static constexpr std::int32_t allowNextSpinTimeShort = 32400;
  static inline const std::string TAP_TO_SPIN = "Tap to spin";
  static inline const std::string TAP_TO_SPIN_ONCE_MORE = "Tap to spin\nonce more";
  static inline const std::string FREE_SPIN_LABEL = "Free spin available in\n";
  static inline const std::string AGAIN_LABEL = "Available in\n";
  // The latest device time the wheel has seen (Unix seconds, as text): how a clock turned back
  // is noticed between visits.
  static inline const std::string LAST_SEEN_KEY = "wheelLastSeenSeconds";

  // The device clock in Unix seconds (UTC); unset, the system clock. Tests set their own.
  static inline GameField<&GameState::wheelClock> clock{GAME_STATE};

  ProfileWheelParts parts;

  bool spinning = false;
  float anglePerItem = 0;
  float randomTime = 2;
  std::int32_t itemNumber = 0;
  eng::Ref<eng::Transform> wheelFortune;
  eng::Ref<eng::Object> pointer;
  eng::Ref<eng::Object> arrow;
  eng::RoutineHandle wheelCo;
  eng::RoutineHandle timerCo;
  std::int32_t oldAstroNum = 0;

  ProfileWheel() = default;
  // A copy takes the set-up, nothing running.
  ProfileWheel(const ProfileWheel& o)
      : Behaviour(o), ProfileAdLink(), parts(o.parts), anglePerItem(o.anglePerItem) {}

  void onDestroy() override;

  // Takes the parts, turns the wheel to a random sector, fits it to the screen and hangs the arrow;
  // from then on this wheel hears how the rewarded advertisements end.
  void setUp(ProfileWheelParts wheelParts);
  // The same with the parts already in `parts`.
  void setUp();
  void openGifts();
  // Brings the tab up to date with the record (not while the wheel turns: its end does that).
  void checkWheelStatus();
  void spinIt();
  void doTheSpin(int wheelStatus);
  eng::Routine SpinTheWheel(float time, float maxAngle);
  void confWhenSpinnedOnce();
  void startTimer(bool firstSpin);
  eng::Routine Timer(bool firstSpin);
  // Stops the countdown (the controller does it before it asks the player to sign in).
  void stopTimer();

  // ProfileAdLink
  void adIsLoaded() override;
  void endAdListener(bool hasWonPrice) override;

  // The free spin of the current period can be taken now.
  bool freeSpinAvailable();
  // Seconds to wait after the last free spin for the record's state.
  static std::int64_t waitFor(std::int32_t wheelStatus);
  // "hh:mm:ss" of a remaining time (hours may run past 99).
  static std::string countdownText(std::int64_t remainingSeconds);

 private:
  // The device time, with a clock turned back since it was last seen taken care of: the time of
  // the last free spin moves back by the same amount, so the wait left stays what it was.
  std::int64_t now();
  UserClass* user() const;
  void click(int sound) const;
};
