// Deployment settings: where the game's server lives, the advertising ids, the Google sign-in
// client id and which platform the player presents itself as. Read from a TOML file at start;
// every value has a safe default so a missing or broken file still gives a playable game.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/http.h"

struct DeploymentSettings {
  // The local reference server.
  std::string urlServer = "https://127.0.0.1:8443/android/kesh/";
  std::string urlServerImages = "https://127.0.0.1:8443/images/users/kesh/";
  // Placeholders that name no advertising network: the desktop house ads accept any id.
  std::string adAPPId = "nimbra-house-app";
  std::string adBannerId = "nimbra-house-banner";
  std::string adFullId = "nimbra-house-interstitial";
  std::string adRewardId = "nimbra-house-rewarded";
  // The desktop's house advertisements: seconds a load takes, how many loads in a hundred are
  // filled, and how long each kind of card counts down before it can be closed (a rewarded one
  // pays only when its countdown ran out).
  double houseAdLoadSeconds = 0.5;
  int houseAdFillPercent = 100;
  double houseAdInterstitialSeconds = 5;
  double houseAdRewardedSeconds = 10;
  std::string googleClientId;
  // The web page of the premium edition (the gifts tab's offer opens it); empty: not offered.
  std::string urlPremium;
  // The desktop's sign-in in the browser (an OAuth 2.0 client of the "installed app" kind per
  // provider). An empty client id leaves that provider to the local identity below. The secrets
  // of installed-app clients are not confidential, but they are still never logged.
  std::string googleDesktopClientId;
  std::string googleDesktopClientSecret;
  std::string googleAuthUrl = "https://accounts.google.com/o/oauth2/v2/auth";
  std::string googleTokenUrl = "https://oauth2.googleapis.com/token";
  std::string googleUserinfoUrl = "https://openidconnect.googleapis.com/v1/userinfo";
  std::string facebookAppId;
  std::string facebookClientSecret;
  std::string facebookAuthUrl = "https://www.facebook.com/v19.0/dialog/oauth";
  std::string facebookTokenUrl = "https://graph.facebook.com/v19.0/oauth/access_token";
  std::string facebookGraphUrl = "https://graph.facebook.com/v19.0";
  // The local identity of a desktop player without a configured provider; when either is empty
  // the game asks once in its own dialog.
  std::string localName;
  std::string localEmail;
  // How long the browser step of a sign-in may take before it counts as cancelled (1 to 600).
  int signInTimeoutSeconds = 300;
  // Certificate authorities (a PEM file) to trust for the server instead of the system's, for a
  // private or test server; a relative path is taken from the settings file's folder. Empty: the
  // system's. Certificates are verified either way.
  std::string caFile;
  // How long a request may take to reach the server, and in all (seconds, 1 to 600).
  int connectTimeoutSeconds = 10;
  int timeoutSeconds = 30;
  // "android" runs the phone paths (the desktop player stands in for the phone); "desktop" the
  // others.
  std::string platform = "android";
};

struct DeploymentSettingsLoad {
  DeploymentSettings settings;
  // One line per problem, each naming the file (and the line when known). Every problem has
  // already been written to the log as an error; the affected values keep their defaults.
  std::vector<std::string> problems;
};

// Reads TOML text; `sourceName` names it in messages. Unknown keys are left for other readers of
// the same file.
DeploymentSettingsLoad parseDeploymentSettings(std::string_view text, std::string_view sourceName);

// Reads the file; a missing file is no problem (defaults, with an info line).
DeploymentSettingsLoad loadDeploymentSettings(const std::filesystem::path& file);

// What the engine's HTTP takes from the settings: the CA file and the two time-outs.
eng::HttpOptions httpOptions(const DeploymentSettings& settings);
