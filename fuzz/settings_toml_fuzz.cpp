// The settings file is edited by hand: any text must give settings the game can run with, each
// value its default or one inside its range, never a crash.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/log.h"
#include "game/core/deployment_settings.h"

namespace {

// Schemes are read without regard to case ("HTTPS://" is as good as "https://").
bool addressOk(std::string url) {
  for (char& c : url) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return url.rfind("https://", 0) == 0 || url.rfind("http://", 0) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static bool quiet = [] {
    eng::setLogSink([](eng::LogLevel, std::string_view) {});
    return true;
  }();
  (void)quiet;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const DeploymentSettingsLoad load = parseDeploymentSettings(text, "nimbra.toml");
  const DeploymentSettings& s = load.settings;
  if (!addressOk(s.urlServer) || !addressOk(s.urlServerImages)) __builtin_trap();
  if (s.urlServer.back() != '/' || s.urlServerImages.back() != '/') __builtin_trap();
  if (s.platform != "android" && s.platform != "desktop") __builtin_trap();
  if (s.connectTimeoutSeconds < 1 || s.connectTimeoutSeconds > 600) __builtin_trap();
  if (s.timeoutSeconds < 1 || s.timeoutSeconds > 600) __builtin_trap();
  if (!(s.houseAdLoadSeconds >= 0 && s.houseAdLoadSeconds <= 30)) __builtin_trap();
  if (s.houseAdFillPercent < 0 || s.houseAdFillPercent > 100) __builtin_trap();
  if (!(s.houseAdInterstitialSeconds >= 1 && s.houseAdInterstitialSeconds <= 60)) __builtin_trap();
  if (!(s.houseAdRewardedSeconds >= 1 && s.houseAdRewardedSeconds <= 120)) __builtin_trap();
  for (const std::string& p : load.problems) {
    if (p.rfind("nimbra.toml", 0) != 0) __builtin_trap();  // every problem names the file
  }
  return 0;
}
