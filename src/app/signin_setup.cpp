/*
 * Translates the deployment settings into sign-in settings and hands the sign-in code two
 * callbacks into the program: one asks the player for a name and e-mail, the other opens a web
 * page. The answer to the first travels back through a callback too, so it need not be ready when
 * the request returns.
 */
#include "app/signin_setup.h"

#include "engine/web_open.h"
#include "game/menu/main_menu_script.h"

namespace app {

signin::DesktopSignInSettings desktopSignInSettings(const DeploymentSettings& settings) {
  signin::DesktopSignInSettings s;
  s.google.clientId = settings.googleDesktopClientId;
  s.google.clientSecret = settings.googleDesktopClientSecret;
  s.google.authorizationUrl = settings.googleAuthUrl;
  s.google.tokenUrl = settings.googleTokenUrl;
  s.google.profileUrl = settings.googleUserinfoUrl;
  s.google.scope = "openid email profile";
  s.google.timeoutSeconds = settings.signInTimeoutSeconds;
  s.facebook.clientId = settings.facebookAppId;
  s.facebook.clientSecret = settings.facebookClientSecret;
  s.facebook.authorizationUrl = settings.facebookAuthUrl;
  s.facebook.tokenUrl = settings.facebookTokenUrl;
  // Trailing slashes go before the path is added, so "graph//" ends up as "graph/me?..." and not
  // "graph///me?...".
  std::string graph = settings.facebookGraphUrl;
  while (!graph.empty() && graph.back() == '/') graph.pop_back();
  s.facebook.profileUrl = graph + "/me?fields=id,name,email";
  s.facebook.scope = "public_profile,email";
  s.facebook.timeoutSeconds = settings.signInTimeoutSeconds;
  s.facebookGraphUrl = graph;
  s.localName = settings.localName;
  s.localEmail = settings.localEmail;
  return s;
}

signin::DesktopSignIn makeDesktopSignIn(eng::World& world, const DeploymentSettings& settings) {
  // The menu is looked up on each request, so a missing menu gives an empty identity at once.
  signin::AskIdentity ask = [](std::function<void(std::optional<signin::Identity>)> done) {
    MainMenuScript* menu = MainMenuScript::instance.get();
    if (!menu) {
      done(std::nullopt);
      return;
    }
    // The dialog's callback keeps its own copy of done, so it stays usable after this lambda
    // returns.
    menu->askLocalIdentity([done](bool given, const std::string& name, const std::string& email) {
      if (given)
        done(signin::Identity{name, email});
      else
        done(std::nullopt);
    });
  };
  return signin::makeDesktopSignIn(world, desktopSignInSettings(settings), std::move(ask),
                                   [](const std::string& url) { return eng::openWebUrl(url); });
}

}  // namespace app
