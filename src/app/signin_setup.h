// The sign-in packages the desktop player and the headless runner give the game: the providers'
// pages in the desktop's browser where the settings configure them, the local identity where
// they do not (the name and e-mail from the settings, or asked once in the menu's dialog).
#pragma once

#include "game/core/deployment_settings.h"
#include "platform/signin/desktop_signin.h"

namespace app {

signin::DesktopSignInSettings desktopSignInSettings(const DeploymentSettings& settings);
signin::DesktopSignIn makeDesktopSignIn(eng::World& world, const DeploymentSettings& settings);

}  // namespace app
