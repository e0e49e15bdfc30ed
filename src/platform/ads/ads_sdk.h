// What the game needs from a mobile ads SDK: banners, interstitials (full-screen advertisements
// between plays) and rewarded advertisements, each made from an ad unit id and loaded with a
// request. Whatever an SDK reports comes as events, and events reach the game only on the game
// thread, between the game's own work of a frame: an implementation queues them (from any
// thread) and hands them out when `pumpEvents()` runs, once a frame.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace ads {

// An ad request. The game sends only empty ones.
struct AdRequest {
  static AdRequest empty() { return {}; }
};

enum class AdSize { Banner };      // the network's standard banner, 320 x 50
enum class AdPosition { Bottom };  // the game puts its banner along the bottom edge

// The message of a failed load or show.
struct AdErrorEventArgs {
  std::string message;
};

// What the user earned by watching a rewarded advertisement to the end.
struct Reward {
  std::string type;
  double amount = 0;
};

class BannerView {
 public:
  virtual ~BannerView() = default;
  virtual void loadAd(const AdRequest& request) = 0;
  virtual void show() = 0;
  virtual void hide() = 0;
  // Takes the banner away for good; the handle does nothing afterwards.
  virtual void destroy() = 0;
};

class InterstitialAd {
 public:
  virtual ~InterstitialAd() = default;
  virtual void loadAd(const AdRequest& request) = 0;
  virtual bool isLoaded() const = 0;
  // Puts the loaded advertisement on screen (nothing when it is not loaded).
  virtual void show() = 0;
  // Forgets the advertisement: no event of it comes any more.
  virtual void destroy() = 0;

  // The user closed the advertisement.
  std::function<void()> onAdClosed;
};

class RewardedAd {
 public:
  virtual ~RewardedAd() = default;
  virtual void loadAd(const AdRequest& request) = 0;
  virtual bool isLoaded() const = 0;
  // Puts the loaded advertisement on screen; when it is not loaded: onAdFailedToShow.
  virtual void show() = 0;

  std::function<void()> onAdLoaded;
  std::function<void(const AdErrorEventArgs&)> onAdFailedToLoad;
  std::function<void()> onAdOpening;
  std::function<void(const AdErrorEventArgs&)> onAdFailedToShow;
  std::function<void(const Reward&)> onUserEarnedReward;
  std::function<void()> onAdClosed;
};

class AdsSdk {
 public:
  virtual ~AdsSdk() = default;

  // Starts the SDK. Only the first call does anything; `done` is an event like any other.
  virtual void initialize(std::function<void()> done) = 0;

  virtual std::unique_ptr<BannerView> createBannerView(const std::string& adUnitId, AdSize size,
                                                       AdPosition position) = 0;
  virtual std::unique_ptr<InterstitialAd> createInterstitial(const std::string& adUnitId) = 0;
  virtual std::unique_ptr<RewardedAd> createRewarded(const std::string& adUnitId) = 0;

  // Hands out the events that are due; called on the game thread once a frame.
  virtual void pumpEvents() = 0;
};

}  // namespace ads
