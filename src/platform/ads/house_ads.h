// The desktop's ads SDK: house advertisements the game draws itself, over everything, with the
// engine's user interface. A full-screen card tells of one of the game's own features or rockets
// with a countdown; its close button "AdCloseBtn" appears when the countdown is over, and the back
// key closes it at any time. A rewarded one pays only when the countdown ran out; closed earlier it
// pays nothing. While a card is up the game under it is paused (time scale 0, sound muted) and
// reads no input.
// The banner is a strip along the bottom edge. Loads take `loadSeconds` of real time and are
// filled `fillPercent` times in a hundred.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/random.h"
#include "engine/ref.h"
#include "platform/ads/stand_in_sdk.h"

namespace eng {
class Object;
class World;
namespace ui {
class Text;
}
}  // namespace eng

namespace ads {

struct HouseAdSettings {
  double loadSeconds = 0.5;
  int fillPercent = 100;
  double interstitialSeconds = 5;
  double rewardedSeconds = 10;
};

// What one card shows: its lines and a picture (a texture path the renderer loads).
struct HouseAdCreative {
  std::string headline;
  std::string body;
  std::string picture;
};

// Pictures the cards are drawn with (texture paths; empty: plain shapes).
struct HouseAdLook {
  std::string closeButton;
  std::string rewardIcon;  // beside a rewarded card's countdown
};

// The object names of the cards, for scripts and tests.
inline constexpr const char* AD_CANVAS = "HouseAdCanvas";
inline constexpr const char* AD_CLOSE_BUTTON = "AdCloseBtn";
inline constexpr const char* AD_COUNTDOWN = "HouseAdCountdown";
inline constexpr const char* AD_BANNER_CANVAS = "HouseAdBannerCanvas";

class HouseAds final : public StandInSdk {
 public:
  // Draws into `world` and pumps at the end of its every frame. The cards take turns.
  HouseAds(eng::World& world, HouseAdSettings settings, std::vector<HouseAdCreative> creatives,
           HouseAdLook look = {});
  ~HouseAds() override;

  std::optional<OnScreen> onScreen() const override;
  // The card on screen goes as its close button or the back key take it away (a rewarded one
  // pays only once its countdown is over). False when no card is up.
  bool closeCard();

  const HouseAdSettings& settings() const { return settings_; }

 protected:
  void loadRequested(const AdSlot& slot) override;
  void showRequested(const AdSlot& slot) override;
  void bannerChanged() override;
  void slotGone(int id) override;
  void tick() override;

 private:
  struct Card {
    int id = 0;
    AdFormat format = AdFormat::Interstitial;
    double secondsLeft = 0;
    bool countdownOver = false;
    eng::Ref<eng::Object> root;
    eng::Ref<eng::Object> closeButton;
    eng::Ref<eng::ui::Text> countdown;
  };
  void buildCard(Card& card, const HouseAdCreative& creative);
  void updateCountdown(Card& card);
  void endCard(bool paid);
  void routeTouches();
  void pauseGame(bool pause);
  const HouseAdCreative& nextCreative(AdFormat format);

  eng::World& world_;
  HouseAdSettings settings_;
  std::vector<HouseAdCreative> creatives_;
  HouseAdLook look_;
  std::size_t nextCreative_ = 0;
  eng::Rng fillRng_{"HouseAds"};
  std::map<int, double> loadsDue_;  // advertisement -> real time its load is over
  std::optional<Card> card_;
  double timeScaleBefore_ = 1;
  std::optional<float> volumeBefore_;
  bool releaseInput_ = false;
  eng::Ref<eng::Object> banner_;
};

}  // namespace ads
