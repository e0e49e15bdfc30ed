// What the desktop house advertisements and the tests' scriptable fake share: the handles the
// game holds, the life of each advertisement (idle, loading, loaded, on screen, done) and the
// queue its events go out through. A stand-in only decides how a load ends and what showing
// looks like; this base turns that into the SDK's events.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/ads/ads_sdk.h"
#include "platform/ads/event_queue.h"

namespace eng {
class World;
}

namespace ads {

enum class AdFormat { Banner, Interstitial, Rewarded };
const char* formatName(AdFormat format);  // "banner", "interstitial", "rewarded"

enum class AdState { Idle, Loading, Loaded, Showing, Done };

// One advertisement as a stand-in sees it.
struct AdSlot {
  int id = 0;
  AdFormat format = AdFormat::Banner;
  std::string adUnitId;
  AdState state = AdState::Idle;
  bool bannerShown = true;  // banners: shown or hidden (drawn only once loaded)
  bool rewardEarned = false;
};

// What a stand-in has on screen.
struct OnScreen {
  AdFormat format = AdFormat::Banner;
  double secondsLeft = 0;  // of the countdown; 0 when it is over or there is none
};

class StandInSdk : public AdsSdk {
 public:
  StandInSdk();
  ~StandInSdk() override;
  StandInSdk(const StandInSdk&) = delete;
  StandInSdk& operator=(const StandInSdk&) = delete;

  void initialize(std::function<void()> done) override;
  std::unique_ptr<BannerView> createBannerView(const std::string& adUnitId, AdSize size,
                                               AdPosition position) override;
  std::unique_ptr<InterstitialAd> createInterstitial(const std::string& adUnitId) override;
  std::unique_ptr<RewardedAd> createRewarded(const std::string& adUnitId) override;
  // tick() first, then the events that are due.
  void pumpEvents() override;

  // Pumps at the end of the world's every frame (after the game's frame steps and routines),
  // for as long as both live.
  void attachTo(eng::World& world);

  bool initialized() const { return initialized_; }
  // The full-screen advertisement on screen, else a shown banner.
  virtual std::optional<OnScreen> onScreen() const = 0;

  // --- what the tests and the driver read ---
  const AdSlot* slot(int id) const;
  // The newest advertisement of a format that the game still holds, or none.
  const AdSlot* newest(AdFormat format) const;
  int createdCount(AdFormat format) const;
  // Loads asked for, and how many of them with an ad unit id (a request to the network).
  int loadCount(AdFormat format) const;
  int requestCount(AdFormat format) const;
  int showCount(AdFormat format) const;
  std::size_t pendingEvents() const { return queue_.pending(); }

 protected:
  // --- what a stand-in decides ---
  // A load was asked for (again: it replaces the pending one); answer with finishLoad.
  virtual void loadRequested(const AdSlot& slot) = 0;
  // The loaded interstitial or rewarded advertisement is to go on screen now; answer with
  // opened / failShow, and later earnReward and close.
  virtual void showRequested(const AdSlot& slot) = 0;
  // A banner was loaded, shown, hidden or destroyed.
  virtual void bannerChanged() {}
  // The game let go of an advertisement (destroyed it or dropped its handle).
  virtual void slotGone(int /*id*/) {}
  // Once a frame, before the events that are due go out.
  virtual void tick() {}
  // Pumps an event waits before it goes out.
  virtual int eventDelay() const { return 0; }

  // --- how it answers ---
  void finishLoad(int id, bool filled, const std::string& message);
  void failShow(int id, const std::string& message);
  void opened(int id);
  void earnReward(int id, const Reward& reward);
  void close(int id);
  AdSlot* mutableSlot(int id);
  const std::map<int, AdSlot>& slots() const { return slots_; }

 private:
  class Handles;
  friend class Handles;
  class Banner;
  class Interstitial;
  class Rewarded;

  struct Counts {
    int created = 0, loads = 0, requests = 0, shows = 0;
  };
  int newSlot(AdFormat format, const std::string& adUnitId);
  void load(int id);
  void show(int id);
  void forget(int id);
  void post(int id, std::function<void(Handles&)> deliver);

  EventQueue queue_;
  std::map<int, AdSlot> slots_;
  std::map<int, Handles*> handles_;
  std::map<AdFormat, Counts> counts_;
  int nextId_ = 1;
  bool initialized_ = false;
  // Cleared when the stand-in goes, so that handles and frame hooks that outlive it do nothing.
  std::shared_ptr<StandInSdk*> self_;
};

}  // namespace ads
