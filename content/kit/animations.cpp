/*
 * Builds the keyframe clips and state machines behind the game's animated objects. Each controller
 * is made on the first call, in a static initialised by a lambda, and later calls return the same
 * shared one. Game code drives the states through named triggers and numbers, so those strings
 * must match on both sides. In a clip the path "" is the animated object itself, while other paths
 * name a part of it. Several clips open with the values the preceding one ends on, so the change
 * of state does not jump.
 */
#include "content/kit/animations.h"

#include "content/kit/play_layout.h"
#include "engine/anim_channels.h"
#include "engine/anim_clip.h"
#include "engine/render/sprite_renderer.h"
#include "engine/render/text_mesh.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"

namespace content::kit::anim {
namespace {

using eng::AnimationClip;
using eng::AnimatorController;
using eng::Ease;
using Clip = AnimationClip::Builder;
using V = AnimationClip::Builder::Vec3Key;

// Keeps z at 1, so only the flat picture grows and shrinks.
eng::Vec3 uniform(float s) {
  return {s, s, 1};
}

}  // namespace

// Alert's first and last keys are equal (alpha 0.25, scale 1.1), which lets its half-second loop
// repeat without a jump.
const Controller& comet() {
  static const Controller c = [] {
    // The halo breathes while the rocket is near: the comet is about to hit.
    auto alert =
        Clip("CometAlert")
            .loop()
            .alpha("alarm",
                   {{0, 0.25f, Ease::EaseInOut}, {0.25f, 0.8f, Ease::EaseInOut}, {0.5f, 0.25f}})
            .scale("alarm", {{0, uniform(1.1f), Ease::EaseInOut},
                             {0.25f, uniform(1.35f), Ease::EaseInOut},
                             {0.5f, uniform(1.1f)}})
            .build();
    // Keys the halo to 0 explicitly, so it does not keep the strength it had when Alert was left.
    auto calm = Clip("CometCalm").alpha("alarm", {{0, 0}}).build();
    // Over in the 0.3 s the game waits before hiding the comet.
    auto fade = Clip("CometFadeOut")
                    .alpha("", {{0, 1, Ease::EaseIn}, {0.28f, 0}})
                    .alpha("alarm", {{0, 0}})
                    .build();
    // The default of 2 lies above 0.75, so a comet whose xyz is not set yet has no reason to leave
    // Calm. At exactly 0.75 neither comparison holds and the current state stays. No transition
    // leads out of FadeOut, so once the fade has begun, later values of xyz cannot light the halo
    // again.
    return AnimatorController::Builder("Comet")
        .number("xyz", 2)
        .trigger("fadeOutTr")
        .state("Calm", calm)
        .state("Alert", alert)
        .state("FadeOut", fade)
        .transition("Calm", "Alert")
        .whenLess("xyz", 0.75f)
        .transition("Alert", "Calm")
        .whenGreater("xyz", 0.75f)
        .fromAny("FadeOut")
        .onTrigger("fadeOutTr")
        .noSelf()
        .build();
  }();
  return c;
}

// Both clips key only the "Saucer" part, which leaves the root's position to whatever flies the
// UFO. The bob rises 0.08 and is back at 0 after 1.2 s, where the loop starts again.
const Controller& ufo() {
  static const Controller c = [] {
    auto fly = [](const char* name, float tilt) {
      return Clip(name)
          .loop()
          .rotationZ("Saucer", {{0, tilt}})
          .channel("Saucer", "position.y",
                   {{0, 0, Ease::EaseInOut}, {0.6f, 0.08f, Ease::EaseInOut}, {1.2f, 0}})
          .build();
    };
    // Both comparisons with 0 are strict, so a UFO that stops keeps the tilt of its last
    // direction: speed going from 1 to 0 stays in FlyRight, and only a negative value turns it to
    // FlyLeft.
    return AnimatorController::Builder("Ufo")
        .number("speed", 1)
        .state("FlyRight", fly("UfoRight", -8))
        .state("FlyLeft", fly("UfoLeft", 8))
        .transition("FlyRight", "FlyLeft")
        .whenLess("speed", 0)
        .transition("FlyLeft", "FlyRight")
        .whenGreater("speed", 0)
        .build();
  }();
  return c;
}

const Controller& rocket() {
  static const Controller c = [] {
    // Resets alpha to 1 as well, because PickUpOff leaves the ring at 0 and the next pickup would
    // otherwise pop out an invisible one.
    auto on = Clip("PickUpOn")
                  .scale("circlePlayer", {{0, uniform(0.4f), Ease::EaseOut}, {0.3f, uniform(1.2f)}})
                  .alpha("circlePlayer", {{0, 1}})
                  .build();
    // Starts at the 1.2 where PickUpOn ends, then grows on to 1.7 while fading, so the ring seems
    // to spread out and vanish.
    auto off = Clip("PickUpOff")
                   .scale("circlePlayer", {{0, uniform(1.2f)}, {0.25f, uniform(1.7f)}})
                   .alpha("circlePlayer", {{0, 1}, {0.25f, 0}})
                   .build();
    // PickUp has no exit by time: the ring stays until "PickUpOff" arrives. PickUpEnd returns to
    // Idle by itself once its clip has played to the end.
    return AnimatorController::Builder("Rocket")
        .state("Idle")
        .state("PickUp", on)
        .state("PickUpEnd", off)
        .fromAny("PickUp")
        .onTrigger("PickUpOn")
        .fromAny("PickUpEnd")
        .onTrigger("PickUpOff")
        .transition("PickUpEnd", "Idle")
        .exitTime(1)
        .build();
  }();
  return c;
}

const Controller& lightMask() {
  static const Controller c = [] {
    // The darkness shrinks into the rocket and goes; its resting size comes back with the hiding
    // (the same frame, so nothing of it shows), ready for the next moon.
    const float rest = LIGHT_MASK_SCALE;
    // Two keys share the time 0.6, so the scale drops to 0 and then jumps to its resting size
    // instead of growing back gradually. The hiding has to stay at that same time; a later one
    // would show the full darkness again.
    auto sunrise =
        Clip("Sunrise")
            .scale("",
                   {{0, uniform(rest), Ease::EaseIn}, {0.6f, uniform(0)}, {0.6f, uniform(rest)}})
            .active("", {{0, true}, {0.6f, false}})
            .build();
    return AnimatorController::Builder("LightMask")
        .state("Dark")
        .state("Sunrise", sunrise)
        .fromAny("Sunrise")
        .onTrigger("triggerReverse")
        .noSelf()
        .build();
  }();
  return c;
}

const Controller& portal() {
  static const Controller c = [] {
    // The swirl holds the open size too: a portal hidden right after it closed starts over here
    // when it is shown again (under the next letter), and must come back open, collider and all.
    auto swirl = Clip("PortalSwirl")
                     .loop()
                     .rotationZ("", {{0, 0}, {2.5f, -360}})
                     .scale("", {{0, uniform(1)}, {2.5f, uniform(1)}})
                     .build();
    // Nothing but the "TelOn" trigger leads out of TelOff, so a closed portal that stays active is
    // held at scale 0.
    auto off =
        Clip("PortalOff").scale("", {{0, uniform(1), Ease::EaseIn}, {0.4f, uniform(0)}}).build();
    // Ends at scale 1, the size Swirl holds, so the handover after 0.4 s is not visible.
    auto on =
        Clip("PortalOn").scale("", {{0, uniform(0), Ease::EaseOut}, {0.4f, uniform(1)}}).build();
    // The scale keys are relative to a unit root: the portal's size is on its picture.
    return AnimatorController::Builder("Portal")
        .state("Swirl", swirl)
        .state("TelOff", off)
        .state("TelOn", on)
        .fromAny("TelOff")
        .onTrigger("TelOff")
        .fromAny("TelOn")
        .onTrigger("TelOn")
        .transition("TelOn", "Swirl")
        .exitTime(1)
        .build();
  }();
  return c;
}

// 0 and 360 degrees are the same orientation, so the loop has no seam. The turn runs opposite to
// the portals' swirl.
const Controller& blackHole() {
  static const Controller c = [] {
    auto swirl = Clip("BlackHoleSwirl").loop().rotationZ("", {{0, 0}, {3, 360}}).build();
    return AnimatorController::Builder("BlackHole").state("Swirl", swirl).build();
  }();
  return c;
}

// Scale and alpha share the key times 0, 0.5 and 1, so the bubble is largest exactly when it is
// most opaque. Equal first and last keys close the loop.
const Controller& shield() {
  static const Controller c = [] {
    auto pulse = Clip("ShieldPulse")
                     .loop()
                     .scale("", {{0, uniform(1), Ease::EaseInOut},
                                 {0.5f, uniform(1.08f), Ease::EaseInOut},
                                 {1, uniform(1)}})
                     .alpha("", {{0, 0.8f, Ease::EaseInOut}, {0.5f, 1, Ease::EaseInOut}, {1, 0.8f}})
                     .build();
    return AnimatorController::Builder("Shield").state("Pulse", pulse).build();
  }();
  return c;
}

const Controller& camera() {
  static const Controller c = [] {
    // Puts x and y back to 0 when the shaking stops; without these keys the camera could be left
    // at the offset of the moment.
    auto still = Clip("CameraStill")
                     .channel("", "position.x", {{0, 0}})
                     .channel("", "position.y", {{0, 0}})
                     .build();
    // Keys the object's own x and y around 0, so a camera under this controller has to rest at 0
    // in both. The offsets begin and end at 0, which hides the seam of the 0.3 s loop, and x and y
    // use different values so the path is not a straight line.
    auto shake = Clip("CameraShake")
                     .loop()
                     .channel("", "position.x",
                              {{0, 0},
                               {0.05f, 0.07f},
                               {0.1f, -0.05f},
                               {0.15f, 0.04f},
                               {0.2f, -0.07f},
                               {0.25f, 0.03f},
                               {0.3f, 0}})
                     .channel("", "position.y",
                              {{0, 0},
                               {0.05f, -0.05f},
                               {0.1f, 0.06f},
                               {0.15f, -0.07f},
                               {0.2f, 0.04f},
                               {0.25f, -0.03f},
                               {0.3f, 0}})
                     .build();
    // noSelf lets a repeated "ShakeOn" continue the running shake rather than start it over.
    return AnimatorController::Builder("Camera")
        .state("Still", still)
        .state("Shake", shake)
        .fromAny("Shake")
        .onTrigger("ShakeOn")
        .noSelf()
        .fromAny("Still")
        .onTrigger("ShakeOff")
        .noSelf()
        .build();
  }();
  return c;
}

// Overshoots to 1.6 and settles at 1.3, where the hint stays, since no transition leads back to
// Rest. Without noSelf, another trigger can start the pop again from 1.
const Controller& hint() {
  static const Controller c = [] {
    auto up = Clip("HintScaleUp")
                  .scale("", {{0, uniform(1), Ease::EaseOut},
                              {0.2f, uniform(1.6f), Ease::EaseInOut},
                              {0.45f, uniform(1.3f)}})
                  .build();
    return AnimatorController::Builder("NextLetterHint")
        .state("Rest")
        .state("ScaleUp", up)
        .fromAny("ScaleUp")
        .onTrigger("ScaleUpTrigger")
        .build();
  }();
  return c;
}

// Full and Lost can each be entered from any state, so a heart can be won again after it was lost.
// Lost opens at scale 1 and alpha 1, just where Full ends.
const Controller& heartIndicator() {
  static const Controller c = [] {
    auto add = Clip("HeartAdd")
                   .scale("", {{0, uniform(0), Ease::EaseOut},
                               {0.2f, uniform(1.25f), Ease::EaseInOut},
                               {0.35f, uniform(1)}})
                   .alpha("", {{0, 0}, {0.15f, 1}})
                   .build();
    auto remove = Clip("HeartRemove")
                      .scale("", {{0, uniform(1), Ease::EaseOut},
                                  {0.15f, uniform(1.4f), Ease::EaseIn},
                                  {0.4f, uniform(0)}})
                      .alpha("", {{0, 1}, {0.4f, 0}})
                      .build();
    return AnimatorController::Builder("HeartIndicator")
        .state("Empty")
        .state("Full", add)
        .state("Lost", remove)
        .fromAny("Full")
        .onTrigger("add1st")
        .fromAny("Lost")
        .onTrigger("remove1st")
        .build();
  }();
  return c;
}

// Shown comes first and keys alpha 1, so the screen begins covered until "MenuFadeTrigger" clears
// it. FadeAway and FadeIn each take 0.45 s and hold their last value, so a finished fade in keeps
// the screen white.
const Controller& whiteImage() {
  static const Controller c = [] {
    auto shown = Clip("WhiteShown").alpha("", {{0, 1}}).build();
    auto away = Clip("WhiteAway").alpha("", {{0, 1, Ease::EaseIn}, {0.45f, 0}}).build();
    auto in = Clip("WhiteIn").alpha("", {{0, 0, Ease::EaseOut}, {0.45f, 1}}).build();
    return AnimatorController::Builder("WhiteImage")
        .state("Shown", shown)
        .state("FadeAway", away)
        .state("FadeIn", in)
        .fromAny("FadeAway")
        .onTrigger("MenuFadeTrigger")
        .noSelf()
        .fromAny("FadeIn")
        .onTrigger("FadeIn")
        .noSelf()
        .build();
  }();
  return c;
}

// Shown keys full alpha and size although nothing moves, so a menu that starts over here after
// hiding is not left at alpha 0 and scale 0.92. Hiding has no way out of its own.
const Controller& pauseMenu() {
  static const Controller c = [] {
    auto shown = Clip("PauseShown").alpha("", {{0, 1}}).scale("", {{0, uniform(1)}}).build();
    auto hide = Clip("PauseHide")
                    .alpha("", {{0, 1}, {0.25f, 0}})
                    .scale("", {{0, uniform(1), Ease::EaseIn}, {0.25f, uniform(0.92f)}})
                    .build();
    return AnimatorController::Builder("PauseMenu")
        .state("Shown", shown)
        .state("Hiding", hide)
        .fromAny("Hiding")
        .onTrigger("hide")
        .noSelf()
        .build();
  }();
  return c;
}

}  // namespace content::kit::anim
