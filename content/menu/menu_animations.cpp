/*
 * Builds the clips and trigger-driven state machines that the menu's animators play. Each panel
 * state gets its clip from one helper that sets the visibility of all listed panels at time zero,
 * so the result does not depend on which panel was open before. The panel triggers work from any
 * state, so one panel can replace another without going through the main one.
 */
#include "content/menu/menu_animations.h"

#include <string>
#include <vector>

#include "engine/anim_clip.h"

namespace content::menu {
namespace {

using Clip = eng::AnimationClip::Builder;

constexpr float OPEN_SECONDS = 0.25f;
// A panel missing from this list is never switched by showOnly and would stay as it was while
// another opens.
const std::vector<std::string> PANELS = {MAIN_PANEL, SETTINGS_PANEL, CUSTOM_INF_PANEL,
                                         FACTORY_PANEL};

// Shows `shown` alone; with `seconds` > 0 it grows from `from` to full size over that time.
std::shared_ptr<const eng::AnimationClip> showOnly(const std::string& shown, float from,
                                                   float seconds) {
  Clip clip("show " + shown);
  // For SETTINGS_PANEL this keys the settings panel on and the other three off, all at time 0.
  for (const auto& p : PANELS) clip.active(p, {{0, p == shown}});
  if (seconds > 0) {
    clip.scale(shown, {{0, {from, from, 1}, eng::Ease::EaseOut}, {seconds, {1, 1, 1}}});
  } else {
    // Even the instant form writes the scale: an opening cut short may have left the panel below
    // full size.
    clip.scale(shown, {{0, {1, 1, 1}}});
  }
  return clip.build();
}

}  // namespace

std::shared_ptr<const eng::AnimatorController> menuPanelsController() {
  // The noSelf transitions keep a repeated trigger from restarting an opening already shown.
  // "Reset" has no such limit.
  return eng::AnimatorController::Builder("MenuPanels")
      .state("Main", showOnly(MAIN_PANEL, 0.92f, OPEN_SECONDS))
      .state("Settings", showOnly(SETTINGS_PANEL, 0.6f, OPEN_SECONDS))
      .state("CustomInf", showOnly(CUSTOM_INF_PANEL, 0.6f, OPEN_SECONDS))
      .state("RocketFactory", showOnly(FACTORY_PANEL, 0.6f, OPEN_SECONDS))
      .state("Reset", showOnly(MAIN_PANEL, 1, 0))
      .fromAny("Settings")
      .onTrigger("openSettings")
      .noSelf()
      .fromAny("CustomInf")
      .onTrigger("openCustomInf")
      .noSelf()
      .fromAny("RocketFactory")
      .onTrigger("openRocketFactory")
      .noSelf()
      .fromAny("Main")
      .onTrigger("backToNormal")
      .noSelf()
      .fromAny("Reset")
      .onTrigger("reset")
      .build();
}

std::shared_ptr<const eng::AnimatorController> toastController() {
  // Overshoots to 1.08 at 0.12 s, then settles at full size by 0.2 s.
  auto pop = Clip("toast pop")
                 .scale("", {{0, {0.2f, 0.2f, 1}, eng::Ease::EaseOut},
                             {0.12f, {1.08f, 1.08f, 1}},
                             {0.2f, {1, 1, 1}}})
                 .build();
  // This clip only scales, ending at a tenth of full size; it does not switch the object off.
  auto hide = Clip("toast hide")
                  .scale("", {{0, {1, 1, 1}, eng::Ease::EaseIn}, {0.3f, {0.1f, 0.1f, 1}}})
                  .build();
  return eng::AnimatorController::Builder("Toast")
      .state("Show", pop)
      .state("Hide", hide)
      .fromAny("Hide")
      .onTrigger("toastMsgHide")
      .noSelf()
      .build();
}

std::shared_ptr<const eng::AnimatorController> pulseController() {
  // The first and last keys are both full size, so the 1.2-second loop repeats without a jump.
  auto pulse = Clip("pulse")
                   .loop()
                   .scale("", {{0, {1, 1, 1}, eng::Ease::EaseInOut},
                               {0.6f, {1.12f, 1.12f, 1}, eng::Ease::EaseInOut},
                               {1.2f, {1, 1, 1}}})
                   .build();
  return eng::AnimatorController::Builder("Pulse").state("Pulse", pulse).build();
}

}  // namespace content::menu
