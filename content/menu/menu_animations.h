// The menu's animation controllers: the panel transitions of the menu canvas, the toast's pop
// and hide, and the pulse of the new-rocket message.
#pragma once

#include <memory>

#include "engine/anim_controller.h"

namespace content::menu {

// Child names of the menu canvas that the panel transitions switch between.
inline constexpr const char* MAIN_PANEL = "MainMenu";
inline constexpr const char* SETTINGS_PANEL = "SettingsPanel";
inline constexpr const char* CUSTOM_INF_PANEL = "CustomInfPanel";
inline constexpr const char* FACTORY_PANEL = "RocketFactoryPanel";

// Triggers "openSettings", "openCustomInf", "openRocketFactory", "backToNormal" (animated) and
// "reset" (at once).
std::shared_ptr<const eng::AnimatorController> menuPanelsController();
// Pops in when shown; "toastMsgHide" shrinks it away.
std::shared_ptr<const eng::AnimatorController> toastController();
// A gentle endless pulse.
std::shared_ptr<const eng::AnimatorController> pulseController();

}  // namespace content::menu
