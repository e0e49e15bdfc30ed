/*
 * Holds the class-wide copy of the deployment settings that game code reads, along with the two
 * build flags, and offers small helpers for number display, sprites and web pages. The fields
 * start with the struct's defaults, so they can be read before applySettings replaces them; the
 * advertising getters work out their answer from the current fields at each call.
 */
#include "game/core/unit_class.h"

#include "engine/render/texture.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout.h"

#include <cstdlib>

#include "engine/log.h"
#include "engine/web_open.h"

#ifndef NIMBRA_IS_DEV
#define NIMBRA_IS_DEV 0
#endif
#ifndef NIMBRA_IS_PREMIUM
#define NIMBRA_IS_PREMIUM 0
#endif

bool UnitClass::isDev = NIMBRA_IS_DEV != 0;
bool UnitClass::isPremium = NIMBRA_IS_PREMIUM != 0;

std::string UnitClass::urlServer = DeploymentSettings{}.urlServer;
std::string UnitClass::urlServerImages = DeploymentSettings{}.urlServerImages;
std::string UnitClass::urlPremium = DeploymentSettings{}.urlPremium;
std::string UnitClass::adAPPId = DeploymentSettings{}.adAPPId;
std::string UnitClass::adBannerId = DeploymentSettings{}.adBannerId;
std::string UnitClass::adFullId = DeploymentSettings{}.adFullId;
std::string UnitClass::adRewardId = DeploymentSettings{}.adRewardId;
std::string UnitClass::googleClientId_ = DeploymentSettings{}.googleClientId;
std::string UnitClass::platform_ = DeploymentSettings{}.platform;

// Copies the values, so later changes to `settings` have no effect until this is called again.
void UnitClass::applySettings(const DeploymentSettings& settings) {
  urlServer = settings.urlServer;
  urlServerImages = settings.urlServerImages;
  urlPremium = settings.urlPremium;
  adAPPId = settings.adAPPId;
  adBannerId = settings.adBannerId;
  adFullId = settings.adFullId;
  adRewardId = settings.adRewardId;
  googleClientId_ = settings.googleClientId;
  platform_ = settings.platform;
}

bool UnitClass::isAndroid() {
  return platform_ == "android";
}

std::string UnitClass::getGoogleSignInString() {
  return googleClientId_;
}

std::string UnitClass::getBannerAdId() {
  // An empty id stands for no advertising: the premium edition and any platform but "android" get
  // it. The two getters below follow the same rule.
  return (isPremium || !isAndroid()) ? std::string() : adBannerId;
}
std::string UnitClass::getfullScreenAdId() {
  return (isPremium || !isAndroid()) ? std::string() : adFullId;
}
std::string UnitClass::getRewardAdId() {
  return (isPremium || !isAndroid()) ? std::string() : adRewardId;
}

void UnitClass::logMessage(const std::string& msg) {
  if (isDev) eng::logDebug("vuvuruDeve_tagTest: " + msg);
}

namespace {

std::string withThousands(std::int64_t n) {
  std::string digits = std::to_string(n);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in where the digits left are a multiple of three: in "1234" that is before the
    // "2", giving "1,234".
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

// `num` / `divisor` with at most one decimal, none when it is zero. Rounding is on the exact
// decimal value, halves away from zero (1550 -> 1.6), as the display has always shown it.
std::string oneDecimal(std::int64_t num, std::int64_t divisor) {
  // Adding half the divisor rounds to the nearest tenth: 1550 gives 16000 / 1000 = 16, so "1.6".
  // This holds for non-negative numbers, and formatNumber passes nothing below 1000.
  const std::int64_t tenths = (num * 10 + divisor / 2) / divisor;
  std::string out = std::to_string(tenths / 10);
  if (tenths % 10 != 0) out += "." + std::to_string(tenths % 10);
  return out;
}

}  // namespace

std::string UnitClass::formatNumber(std::int32_t num) {
  const std::int64_t n = num;
  // Largest limit first, since each test relies on the ones above having failed. 999999 rounds to
  // "1,000K", which is why the middle case needs the separator. Numbers under 1000, negative ones
  // included, are printed in full.
  if (n >= 1'000'000) return oneDecimal(n, 1'000'000) + "M";
  if (n >= 100'000) return withThousands((n + 500) / 1000) + "K";
  if (n >= 1'000) return oneDecimal(n, 1'000) + "K";
  return std::to_string(num);
}

void UnitClass::openWebUrl(const std::string& url) {
  // The qualifier is needed: without it this method would call itself.
  eng::openWebUrl(url);
}

std::shared_ptr<const eng::Sprite> UnitClass::SpriteFromTexture(
    const std::shared_ptr<eng::Texture>& texture) {
  if (!texture) return nullptr;
  return eng::Sprite::create(texture, {0, 0, texture->width(), texture->height()}, {0.5f, 0.5f},
                             100.0f);
}

void UnitClass::confAspectRatioFitter(eng::ui::Image& img,
                                      const std::shared_ptr<eng::Texture>& texture) {
  auto* fitter = img.object().getComponent<eng::ui::AspectRatioFitter>();
  // An existing fitter is reused, so showing another picture on the same image does not add a
  // second one.
  if (!fitter) fitter = &img.object().addComponent<eng::ui::AspectRatioFitter>();
  // Converted to float before dividing, so 300 by 200 gives 1.5 and not 1. Without a texture, or
  // with a height of zero, the image becomes square.
  fitter->aspectRatio = texture && texture->height() > 0 ? static_cast<float>(texture->width()) /
                                                               static_cast<float>(texture->height())
                                                         : 1.0f;
}
