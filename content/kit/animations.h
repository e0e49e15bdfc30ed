// The content's animation controllers: every trigger and parameter the game's code sets on an
// object has a visible effect here (a fade, a shake, a pop, a tilt). One controller per kind of
// object, built once and shared by every animator that plays it.
#pragma once

#include <memory>

#include "engine/anim_controller.h"

namespace content::kit::anim {

// Lets clips drive the drawing components: "color" (and through it "alpha") of sprites, world
// texts, images and texts, "fill" of images, "alpha" of canvas groups. Safe to call often.
void registerDrawingChannels();

using Controller = std::shared_ptr<const eng::AnimatorController>;

// Comets: float "xyz" (distance to the rocket, 2 when idle) lights the "alarm" halo while the
// rocket is closer than the reaction distance; "fadeOutTr" fades the comet out.
const Controller& comet();
// UFOs: float "speed" tilts the "Saucer" into its direction of flight, which bobs as it flies.
const Controller& ufo();
// The rocket: "PickUpOn" pops the "circlePlayer" ring out, "PickUpOff" lets it fade away.
const Controller& rocket();
// The light mask: "triggerReverse" (the sun) pulls the darkness into the rocket and hides it.
const Controller& lightMask();
// Portals: they swirl; "TelOff" shrinks one away, "TelOn" brings it back.
const Controller& portal();
// Black holes swirl.
const Controller& blackHole();
// The shield bubble pulses.
const Controller& shield();
// The main camera: "ShakeOn" shakes it until "ShakeOff".
const Controller& camera();
// Next-letter hints: "ScaleUpTrigger" pops the hint up to a larger size.
const Controller& hint();
// The extra-life heart of the level overlay: "add1st" pops it in, "remove1st" bursts it.
const Controller& heartIndicator();
// The white screen of level changes: "MenuFadeTrigger" fades it away, "FadeIn" fades it in.
const Controller& whiteImage();
// The pause menu: "hide" fades and shrinks it away (on real time: the game is paused then).
const Controller& pauseMenu();

}  // namespace content::kit::anim
