/*
 * Runs the prize wheel from the player's record: wheelStatus and spinnedWheelSeconds decide
 * whether a tap gives a free spin, a second spin or an error sound. Call setUp first, then
 * checkWheelStatus to show the current state. A spin goes from spinIt, or from endAdListener after
 * an advertisement, to doTheSpin, which changes and saves the record before SpinTheWheel animates
 * it. The routine ends in confWhenSpinnedOnce, which offers the second spin or starts the
 * countdown. Times come from now(), which can itself move spinnedWheelSeconds, so the record must
 * be read after that call.
 */
#include "game/online/profile_wheel.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>

#include "engine/physics.h"
#include "engine/prefs.h"
#include "engine/random.h"
#include "engine/render/sprite_renderer.h"
#include "engine/world.h"
#include "game/ads/ad_reward.h"
#include "game/core/unit_class.h"
#include "game/core/user_class.h"
#include "game/menu/main_menu_script.h"

namespace {

using M = MainMenuScript;

// The helpers here skip empty references, so a canvas that lacks some of the parts still works.
void show(const eng::Ref<eng::Object>& o, bool active) {
  if (o) o->setActive(active);
}
void show(const eng::Ref<eng::ui::Text>& t, bool active) {
  if (t) t->object().setActive(active);
}
void setText(const eng::Ref<eng::ui::Text>& t, const std::string& value) {
  if (t) t->text = value;
}

std::int64_t systemSeconds() {
  using namespace std::chrono;
  return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

// The whole text must be one number that fits 64 bits. Empty text, "12x" or an overflowing value
// gives 0, which now() treats as no time seen yet.
std::int64_t readSeconds(const std::string& text) {
  std::int64_t v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  return ec == std::errc() && end == text.data() + text.size() ? v : 0;
}

}  // namespace

// A name that comes twice replaces the object stored before.
bool ProfileWheelParts::take(const std::string& name, eng::Object& o) {
  if (name == "getPremiumObject") {
    getPremiumObject = &o;
  } else if (name == "menuProfileBtn") {
    menuProfileBtn = &o;
  } else if (name == "astroImg") {
    astroImg = &o;
  } else if (name == "astroNum") {
    astroNum = &o;
    astroNumTxt = o.getComponent<eng::ui::Text>();
  } else if (name == "spinAgain") {
    spinAgain = &o;
  } else if (name == "statusDesc") {
    statusDesc = o.getComponent<eng::ui::Text>();
  } else if (name == "profileContent") {
    profileContent = &o;
  } else if (name == "leaderboardContent") {
    leaderboardContent = &o;
  } else if (name == "giftsContent") {
    giftsContent = &o;
  } else {
    return false;
  }
  return true;
}

void ProfileWheel::onDestroy() {
  // Clears the link only while it points here, so a wheel that registered later keeps receiving
  // the advertisement results.
  if (ProfileAdLink::current.get() == this) ProfileAdLink::current = nullptr;
}

UserClass* ProfileWheel::user() const {
  M* m = M::instance.get();
  return m ? &m->userMain : nullptr;
}

void ProfileWheel::click(int sound) const {
  if (M* m = M::instance.get()) m->startStopBtnClickedSound(sound);
}

// ----- set-up -----

void ProfileWheel::setUp() {
  // Passes a copy by value, so the move back into parts is not a move from itself.
  setUp(parts);
}

void ProfileWheel::setUp(ProfileWheelParts wheelParts) {
  parts = std::move(wheelParts);
  spinning = false;
  const int count = static_cast<int>(parts.prize.size());
  // Sectors are whole degrees: 8 prizes give 45 each. With no prizes the angle stays 0 and nothing
  // is divided by zero.
  anglePerItem = count > 0 ? static_cast<float>(360 / count) : 0.0f;
  if (count == 0) UnitClass::logMessage("ProfileWheel: the wheel has no prizes");

  // Cleared first, so a second set-up whose panel lacks one of these does not keep the object of
  // the old panel.
  wheelFortune = nullptr;
  pointer = nullptr;
  arrow = nullptr;
  if (eng::Object* gifts = parts.giftsObject.get()) {
    if (eng::Object* w = gifts->findChild("wheelFortune")) wheelFortune = &w->transform();
    pointer = gifts->findChild("pointer");
    arrow = gifts->findChild("arrow");
  }

  if (wheelFortune) {
    const int k = eng::Random::range(0, std::max(count, 1));
    wheelFortune->setLocalEulerAngles({0, 0, anglePerItem * static_cast<float>(k)});

    // The wheel's picture at its own scale of 0.2 takes three quarters of the screen's width (or
    // height, on a wide screen), and the arrow's pin hangs just above the rim.
    auto* sr = wheelFortune->object().getComponent<eng::SpriteRenderer>();
    eng::Transform* holder = wheelFortune->parent();
    const eng::Camera& cam = world().camera();
    if (sr && sr->sprite && holder && cam.screenHeight() > 0) {
      // The camera shows 2 * orthographicSize in height, and 0.2 * 7.5 is 1.5, three quarters of
      // that. With size 5, h is 37.5 and the wheel is at most 7.5 of the 10 units high; min takes
      // the tighter of width and height.
      const float h = 7.5f * cam.orthographicSize;
      const eng::Vec2 s = sr->sprite->size();
      const float e = std::min(
          h / static_cast<float>(cam.screenHeight()) * static_cast<float>(cam.screenWidth()) / s.x,
          h / s.y);
      holder->setLocalScale({e, e, 1});
      if (arrow) {
        if (auto* hinge = arrow->getComponent<eng::HingeJoint2D>()) {
          // 1.4 times the scale above the centre: e = 2 gives 2.8.
          eng::Vec2 anchor{0, e + e / 2.5f};
          // Held by the world, the anchor is a world point: the rim above the wheel's centre.
          if (!hinge->connectedBody()) anchor = anchor + holder->position().xy();
          hinge->setConnectedAnchor(anchor);
        }
      }
    }
  }
  ProfileAdLink::current = this;
}

// ----- the tab -----

void ProfileWheel::openGifts() {
  click(M::SOUND_TYPE_BTN_CLICK);
  show(parts.profileContent, false);
  show(parts.leaderboardContent, false);
  show(parts.giftsContent, true);
  show(parts.giftsObject, true);
}

void ProfileWheel::checkWheelStatus() {
  // A spin brings the tab up to date itself when it ends (a sign-in or a dialog closing while
  // the wheel turns would otherwise put the countdown over the counter).
  if (!user() || spinning) return;
  if (freeSpinAvailable()) {
    // A countdown left running would write over the tap text at its next tick.
    stopTimer();
    show(parts.spinAgain, false);
    show(pointer, true);
    setText(parts.statusDesc, TAP_TO_SPIN);
    show(parts.statusDesc, true);
  } else {
    confWhenSpinnedOnce();
  }
}

void ProfileWheel::confWhenSpinnedOnce() {
  UserClass* u = user();
  if (!u) return;
  show(pointer, false);
  // Above 1 the second spin is used up too, so only the wait remains. At 1 the premium edition
  // offers the second spin directly, while otherwise spinAgain shows together with the countdown.
  if (u->wheelStatus > 1) {
    show(parts.spinAgain, false);
    startTimer(false);
  } else if (UnitClass::isPremium) {
    show(parts.spinAgain, false);
    show(pointer, true);
    setText(parts.statusDesc, TAP_TO_SPIN_ONCE_MORE);
    show(parts.statusDesc, true);
  } else {
    show(parts.spinAgain, true);
    startTimer(true);
  }
}

// ----- spinning -----

void ProfileWheel::spinIt() {
  UserClass* u = user();
  if (spinning || !u) return;
  if (freeSpinAvailable()) {
    // Set before doTheSpin, which saves the record. The second spin leaves this time alone, so the
    // period still counts from the free spin.
    u->spinnedWheelSeconds = now();
    doTheSpin(1);
  } else if (u->wheelStatus != 1) {
    click(M::SOUND_TYPE_BTN_CLICK_ERROR);
  } else if (UnitClass::isPremium) {
    doTheSpin(2);
  } else {
    click(M::SOUND_TYPE_BTN_CLICK);
    // Not null here: user() found a record, and that record lives in the menu.
    M* m = M::instance.get();
    m->setLoadingDialogActive(true);
    // Registers again just before loading, so the result comes to this wheel even if another took
    // the link meanwhile.
    ProfileAdLink::current = this;
    if (adReward* ad = adReward::instance.get())
      ad->loadAd();
    else
      m->turnOnErrorMsgDialog(adReward::NO_ADS_TEXT);
  }
}

void ProfileWheel::doTheSpin(int wheelStatus) {
  UserClass* u = user();
  if (!u || parts.prize.empty()) return;
  click(M::SOUND_TYPE_BTN_CLICK);
  // Ends an earlier spin and the countdown, so that two routines do not write to the same texts
  // and wheel.
  stopRoutine(wheelCo);
  stopTimer();

  u->wheelStatus = wheelStatus;
  show(parts.statusDesc, false);
  // Taken before the prize is added: the count-up starts from the old total although the record
  // already holds the new one.
  oldAstroNum = u->astroNum;
  setText(parts.astroNumTxt, u->getAstroNumString());
  show(parts.menuProfileBtn, false);
  show(parts.astroImg, true);
  show(parts.astroNum, true);
  show(parts.spinAgain, false);
  show(pointer, false);

  randomTime = 2;
  itemNumber = eng::Random::range(0, static_cast<int>(parts.prize.size()));
  u->addAstroNum(parts.prize[static_cast<std::size_t>(itemNumber)]);
  u->saveToPref(true);
  // Writes the time at once, without the one-minute threshold that now() applies.
  if (eng::Prefs* p = eng::Prefs::current()) p->setString(LAST_SEEN_KEY, std::to_string(now()));

  // Two full turns plus the prize's sector, in 6 seconds. Item 3 of 8 gives 3 * 45 + 720 = 855
  // degrees, which comes to rest at 135.
  wheelCo = startRoutine(SpinTheWheel(
      randomTime * 3, anglePerItem * static_cast<float>(itemNumber) + randomTime * 360));
}

eng::Routine ProfileWheel::SpinTheWheel(float time, float maxAngle) {
  spinning = true;
  float t = 0;
  const float a0 = wheelFortune ? wheelFortune->localEulerAngles().z : 0.0f;
  // maxAngle is an absolute end angle, so the start angle is taken off and the wheel stops on the
  // prize wherever it stood.
  const float covered = maxAngle - a0;
  const eng::Curve* curve = nullptr;
  if (!parts.animationCurves.empty()) {
    const int c = eng::Random::range(0, static_cast<int>(parts.animationCurves.size()));
    curve = &parts.animationCurves[static_cast<std::size_t>(c)];
  }
  auto turnTo = [this](float angle) {
    if (wheelFortune) wheelFortune->setLocalEulerAngles({0, 0, angle});
  };
  while (t < time) {
    const float f = t / time;
    turnTo(a0 + covered * (curve ? curve->evaluate(f, f) : f));
    co_await eng::nextFrame();
    t += eng::Time::deltaTime();
  }
  // The loop leaves at the first frame past the end without drawing it, so the exact final angle
  // is set here.
  turnTo(a0 + covered);

  if (M* m = M::instance.get()) m->playSoundOnce(M::SOUND_WIN_GIFTS);

  const std::int32_t p = parts.prize[static_cast<std::size_t>(itemNumber)];
  if (eng::ParticleSystem* shower = parts.particleSystemAstro.get()) {
    shower->rateOverTime = p == 99 ? 50.0f : static_cast<float>(p - 1);
    shower->play();
  }

  // One astronaut a frame at most, 1.5 s for the whole prize.
  if (p > 0) {
    // A prize of 3 adds one every 0.5 s. A prize of 99 has a delay of about 0.015 s, shorter than
    // a frame at 60 per second, so it adds one each frame and takes a little longer.
    const float delay = 1.5f / static_cast<float>(p);
    float elapsed = 0;
    std::int32_t counted = 0;
    while (true) {
      elapsed += eng::Time::deltaTime();
      if (elapsed >= delay) {
        // Checked one delay after the last step, so the full count stands briefly before the loop
        // ends.
        if (counted >= p) break;
        elapsed = 0;
        ++oldAstroNum;
        ++counted;
        setText(parts.astroNumTxt, UnitClass::formatNumber(oldAstroNum));
      }
      co_await eng::nextFrame();
    }
  }

  // Ends on the record's own total, which may have changed during the count-up.
  if (UserClass* u = user()) setText(parts.astroNumTxt, UnitClass::formatNumber(u->astroNum));
  co_await eng::waitSeconds(0.5);

  if (M* m = M::instance.get()) m->tryToShowActivateNewRocketMsg();
  show(parts.menuProfileBtn, true);
  show(parts.astroImg, false);
  show(parts.astroNum, false);
  spinning = false;
  confWhenSpinnedOnce();
}

// ----- the countdown -----

void ProfileWheel::stopTimer() {
  stopRoutine(timerCo);
}

void ProfileWheel::startTimer(bool firstSpin) {
  // Only one countdown runs at a time; a second would write its own label into the same text.
  stopTimer();
  timerCo = startRoutine(Timer(firstSpin));
}

eng::Routine ProfileWheel::Timer(bool firstSpin) {
  UserClass* u = user();
  if (!u) co_return;
  // The end is read from the record at every tick: a clock turned back moves it (see now()).
  auto end = [u] { return u->spinnedWheelSeconds + waitFor(u->wheelStatus); };
  // Read before end() is called, because now() may move the last spin back and the end with it.
  std::int64_t t = now();
  const std::string& label = firstSpin ? FREE_SPIN_LABEL : AGAIN_LABEL;
  show(parts.getPremiumObject, false);
  show(parts.statusDesc, UnitClass::isPremium);
  for (int waits = 0;; ++waits) {
    if (t >= end()) {
      show(parts.statusDesc, false);
      show(parts.spinAgain, false);
      show(pointer, true);
      co_return;
    }
    t = now();
    setText(parts.statusDesc, label + countdownText(end() - t));
    co_await eng::waitRealSeconds(0.99);
    // Without premium the text appears after the first wait, about a second in, and
    // getPremiumObject after the second.
    if (!UnitClass::isPremium) {
      if (waits == 0) show(parts.statusDesc, true);
      if (waits == 1) show(parts.getPremiumObject, true);
    }
  }
}

// ----- the rewarded advertisement -----

void ProfileWheel::adIsLoaded() {
  if (M* m = M::instance.get()) m->setLoadingDialogActive(false);
}

void ProfileWheel::endAdListener(bool hasWonPrice) {
  // Without a reward the record stays as it was, so the second spin can be tried again.
  if (hasWonPrice) doTheSpin(2);
}

// ----- time -----

std::int64_t ProfileWheel::waitFor(std::int32_t wheelStatus) {
  // 12 hours after the free spin alone, 9 once the second is taken, both from the free spin: one
  // at 1000000 ends its wait at 1043200, or at 1032400 after the second spin.
  return wheelStatus == 1 ? allowNextSpinTimeLong : allowNextSpinTimeShort;
}

bool ProfileWheel::freeSpinAvailable() {
  UserClass* u = user();
  if (!u) return false;
  const std::int64_t t = now();
  return t > u->spinnedWheelSeconds + waitFor(u->wheelStatus);
}

std::string ProfileWheel::countdownText(std::int64_t remainingSeconds) {
  // Whole seconds throughout: 3 h 5 min 9 s is 03:05:09, never a second short.
  const std::int64_t r = std::max<std::int64_t>(remainingSeconds, 0);
  // The largest 64-bit value needs 16 digits of hours, so the text fits.
  char buf[48];
  std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld", static_cast<long long>(r / 3600),
                static_cast<long long>(r / 60 % 60), static_cast<long long>(r % 60));
  return buf;
}

std::int64_t ProfileWheel::now() {
  const std::int64_t device = clock.get() ? clock.get()() : systemSeconds();
  UserClass* u = user();
  eng::Prefs* prefs = eng::Prefs::current();
  std::int64_t lastSeen = prefs ? readSeconds(prefs->getString(LAST_SEEN_KEY)) : 0;
  // The last spin also counts as a time seen, which covers a missing or older stored value.
  if (u) lastSeen = std::max(lastSeen, u->spinnedWheelSeconds);
  if (device < lastSeen) {
    // Turned back: the wait left is what it was when the clock was last seen.
    if (u && u->spinnedWheelSeconds > 0) {
      // Last seen 10000, last spin 9000, device now 4000: the spin moves back 6000 to 3000. With
      // the 43200 wait, 42200 seconds are left before and after.
      u->spinnedWheelSeconds =
          std::max<std::int64_t>(0, u->spinnedWheelSeconds - (lastSeen - device));
      u->saveToPref(false);
    }
    // Storing the earlier time keeps the next call from moving the spin back again for the same
    // change.
    if (prefs) prefs->setString(LAST_SEEN_KEY, std::to_string(device));
  } else if (prefs && device > lastSeen + 60) {
    // Kept to the minute (one write a minute at most while the countdown ticks): a clock turned
    // back by less than that may shorten the wait by those seconds, never more.
    prefs->setString(LAST_SEEN_KEY, std::to_string(device));
  }
  return device;
}
