// Static settings every part of the game reaches for (sign-in method codes, build switches,
// server addresses, advertising ids) and small shared utilities (diagnostic log, short number
// form, opening a web page).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "game/core/deployment_settings.h"

namespace eng {
class Sprite;
class Texture;
namespace ui {
class Image;
}
}  // namespace eng

class UnitClass {
 public:
  static constexpr std::int32_t LMETHOD_GOOGLE = 1;
  static constexpr std::int32_t LMETHOD_FACEBOOK = 2;

  // Build switches (CMake options NIMBRA_IS_DEV / NIMBRA_IS_PREMIUM); not changed while playing.
  static bool isDev;
  static bool isPremium;

  // Deployment settings; they hold the defaults of DeploymentSettings until applySettings runs.
  static std::string urlServer;
  static std::string urlServerImages;
  // The premium edition's page, which the gifts tab's offer opens; empty: not offered.
  static std::string urlPremium;
  static std::string adAPPId;
  static std::string adBannerId;
  static std::string adFullId;
  static std::string adRewardId;

  // Takes the deployment settings (once, at start).
  static void applySettings(const DeploymentSettings& settings);
  // Whether the game presents itself as the phone (setting `platform` = "android").
  static bool isAndroid();

  static std::string getGoogleSignInString();
  // Empty in the premium edition and off the phone.
  static std::string getBannerAdId();
  static std::string getfullScreenAdId();
  static std::string getRewardAdId();

  // Diagnostic lines: "vuvuruDeve_tagTest: " + msg to the debug log, only in developer builds.
  static void logMessage(const std::string& msg);

  // Short display form of a count: 999, 1K, 1.6K, 100K, 1,000K, 1.2M.
  static std::string formatNumber(std::int32_t num);

  static void openWebUrl(const std::string& url);

  // A sprite of the whole texture, pivot at its centre, 100 pixels a world unit (none without a
  // texture).
  static std::shared_ptr<const eng::Sprite> SpriteFromTexture(
      const std::shared_ptr<eng::Texture>& texture);
  // Gives the image's aspect-ratio fitter the texture's width over its height (1 without a
  // texture), so a picture of any shape fills the round profile frame undistorted.
  static void confAspectRatioFitter(eng::ui::Image& img,
                                    const std::shared_ptr<eng::Texture>& texture);

 private:
  static std::string googleClientId_;
  static std::string platform_;
};
