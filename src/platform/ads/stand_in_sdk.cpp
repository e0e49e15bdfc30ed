#include "platform/ads/stand_in_sdk.h"

#include <utility>

#include "engine/log.h"
#include "engine/world.h"

namespace ads {

const char* formatName(AdFormat format) {
  switch (format) {
    case AdFormat::Banner:
      return "banner";
    case AdFormat::Interstitial:
      return "interstitial";
    case AdFormat::Rewarded:
      return "rewarded";
  }
  return "banner";
}

// What every handle keeps: which advertisement it is, and a way to the stand-in that notices
// when the stand-in is gone.
class StandInSdk::Handles {
 public:
  // newSlot() has already run, so the id has its slot; from here on post() can find the handle by
  // that id.
  Handles(StandInSdk& sdk, int id) : sdk_(sdk.self_), id_(id) { sdk.handles_[id] = this; }
  virtual ~Handles() { release(); }
  Handles(const Handles&) = delete;
  Handles& operator=(const Handles&) = delete;

  StandInSdk* sdk() const {
    auto p = sdk_.lock();
    return p && !released_ ? *p : nullptr;
  }
  int id() const { return id_; }
  // The handle lets go: its advertisement is forgotten and no event of it comes any more.
  void release() {
    if (StandInSdk* s = sdk()) {
      // Taken out of handles_ first, so events still queued for this id find nobody. A second
      // call, such as the destructor's after destroy(), gets null from sdk() and does nothing
      // here.
      s->handles_.erase(id_);
      s->forget(id_);
    }
    released_ = true;
  }
  virtual InterstitialAd* interstitial() { return nullptr; }
  virtual RewardedAd* rewarded() { return nullptr; }

 protected:
  // What every kind of handle does the same way, once its stand-in is still there.
  void loadIt() {
    if (StandInSdk* s = sdk()) s->load(id_);
  }
  bool itIsLoaded() const {
    const StandInSdk* s = sdk();
    // release() is what removes the slot, and sdk() is null after it, so the slot is there to be
    // read.
    return s && s->slot(id_)->state == AdState::Loaded;
  }
  void showIt() {
    if (StandInSdk* s = sdk()) s->show(id_);
  }

 private:
  std::weak_ptr<StandInSdk*> sdk_;
  int id_;
  bool released_ = false;
};

class StandInSdk::Banner final : public BannerView, public Handles {
 public:
  using Handles::Handles;
  void loadAd(const AdRequest&) override { loadIt(); }
  void show() override { setShown(true); }
  void hide() override { setShown(false); }
  void destroy() override { release(); }

 private:
  void setShown(bool shown) {
    StandInSdk* s = sdk();
    if (!s) return;
    // Recorded in every state, so a banner may be shown before its load is over: it appears when
    // finishLoad() calls bannerChanged().
    s->mutableSlot(id())->bannerShown = shown;
    s->bannerChanged();
  }
};

class StandInSdk::Interstitial final : public InterstitialAd, public Handles {
 public:
  using Handles::Handles;
  void loadAd(const AdRequest&) override { loadIt(); }
  bool isLoaded() const override { return itIsLoaded(); }
  void show() override { showIt(); }
  void destroy() override { release(); }
  InterstitialAd* interstitial() override { return this; }
};

class StandInSdk::Rewarded final : public RewardedAd, public Handles {
 public:
  using Handles::Handles;
  void loadAd(const AdRequest&) override { loadIt(); }
  bool isLoaded() const override { return itIsLoaded(); }
  void show() override { showIt(); }
  RewardedAd* rewarded() override { return this; }
};

namespace {

// Calls a copy: the handler may well destroy the handle that holds it.
template <class F, class... A>
void call(const F& f, A&&... a) {
  F copy = f;
  if (copy) copy(std::forward<A>(a)...);
}

}  // namespace

// self_ is a shared cell with the address of this object. The destructor sets it to null, which
// also tells code that holds the cell locked at that moment.
StandInSdk::StandInSdk() : self_(std::make_shared<StandInSdk*>(this)) {}

StandInSdk::~StandInSdk() {
  *self_ = nullptr;
}

void StandInSdk::initialize(std::function<void()> done) {
  if (initialized_) return;
  // Set at once and not when `done` goes out, so loads are accepted right after this call. The
  // `done` of a second call is dropped.
  initialized_ = true;
  std::weak_ptr<StandInSdk*> self = self_;
  queue_.post(
      [self, done = std::move(done)] {
        auto p = self.lock();
        if (p && *p) call(done);
      },
      eventDelay());
}

std::unique_ptr<BannerView> StandInSdk::createBannerView(const std::string& adUnitId, AdSize,
                                                         AdPosition) {
  return std::make_unique<Banner>(*this, newSlot(AdFormat::Banner, adUnitId));
}

std::unique_ptr<InterstitialAd> StandInSdk::createInterstitial(const std::string& adUnitId) {
  return std::make_unique<Interstitial>(*this, newSlot(AdFormat::Interstitial, adUnitId));
}

std::unique_ptr<RewardedAd> StandInSdk::createRewarded(const std::string& adUnitId) {
  return std::make_unique<Rewarded>(*this, newSlot(AdFormat::Rewarded, adUnitId));
}

void StandInSdk::pumpEvents() {
  // Events that tick() posts without a delay go out in the same frame, because the queue is pumped
  // after it.
  tick();
  queue_.pump();
}

void StandInSdk::attachTo(eng::World& world) {
  std::weak_ptr<StandInSdk*> self = self_;
  world.addFrameHook(eng::FrameStage::AfterRoutines, [self] {
    auto p = self.lock();
    if (p && *p) (*p)->pumpEvents();
  });
}

const AdSlot* StandInSdk::slot(int id) const {
  auto it = slots_.find(id);
  return it == slots_.end() ? nullptr : &it->second;
}

AdSlot* StandInSdk::mutableSlot(int id) {
  auto it = slots_.find(id);
  return it == slots_.end() ? nullptr : &it->second;
}

const AdSlot* StandInSdk::newest(AdFormat format) const {
  // Ids only grow, so the walk from the highest one meets the newest first.
  for (auto it = slots_.rbegin(); it != slots_.rend(); ++it)
    if (it->second.format == format) return &it->second;
  return nullptr;
}

int StandInSdk::createdCount(AdFormat format) const {
  auto it = counts_.find(format);
  return it == counts_.end() ? 0 : it->second.created;
}
// Counts refused loads too, while requestCount() counts those handed to loadRequested(): with an
// ad unit id, one load before initialize() and one after it make 2 loads and 1 request.
int StandInSdk::loadCount(AdFormat format) const {
  auto it = counts_.find(format);
  return it == counts_.end() ? 0 : it->second.loads;
}
int StandInSdk::requestCount(AdFormat format) const {
  auto it = counts_.find(format);
  return it == counts_.end() ? 0 : it->second.requests;
}
int StandInSdk::showCount(AdFormat format) const {
  auto it = counts_.find(format);
  return it == counts_.end() ? 0 : it->second.shows;
}

int StandInSdk::newSlot(AdFormat format, const std::string& adUnitId) {
  const int id = nextId_++;
  AdSlot s;
  s.id = id;
  s.format = format;
  s.adUnitId = adUnitId;
  slots_[id] = s;
  ++counts_[format].created;
  return id;
}

void StandInSdk::post(int id, std::function<void(Handles&)> deliver) {
  std::weak_ptr<StandInSdk*> self = self_;
  queue_.post(
      [self, id, deliver = std::move(deliver)] {
        auto p = self.lock();
        if (!p || !*p) return;
        // Looked up at delivery and not at posting, so a handle released in between gets nothing.
        auto it = (*p)->handles_.find(id);
        if (it != (*p)->handles_.end()) deliver(*it->second);
      },
      eventDelay());
}

void StandInSdk::load(int id) {
  AdSlot* s = mutableSlot(id);
  // Every state but Showing may load, so an advertisement that is Done can be used again after a
  // new load.
  if (!s || s->state == AdState::Showing) return;
  ++counts_[s->format].loads;
  s->rewardEarned = false;
  // Nothing goes out to the network without an ad unit id, and nothing before the start.
  const char* refused = !initialized_         ? "The ads SDK has not been initialised."
                        : s->adUnitId.empty() ? "No ad unit id was given."
                                              : nullptr;
  if (refused) {
    // finishLoad() accepts only an advertisement that is Loading, so a refusal passes through that
    // state as well.
    s->state = AdState::Loading;
    finishLoad(id, false, refused);
    return;
  }
  ++counts_[s->format].requests;
  // Set before loadRequested(), which may call finishLoad() at once, as FakeAds does without a
  // delay.
  s->state = AdState::Loading;
  loadRequested(*s);
}

void StandInSdk::finishLoad(int id, bool filled, const std::string& message) {
  AdSlot* s = mutableSlot(id);
  if (!s || s->state != AdState::Loading) return;
  s->state = filled ? AdState::Loaded : AdState::Idle;
  if (s->format == AdFormat::Banner) bannerChanged();
  // Interstitials have no load events; the game sees the new state through isLoaded(), even before
  // a rewarded one's event is delivered.
  if (s->format != AdFormat::Rewarded) return;
  if (filled) {
    post(id, [](Handles& h) { call(h.rewarded()->onAdLoaded); });
  } else {
    // A copy, because `message` may be gone by the time the event runs.
    AdErrorEventArgs args{message};
    post(id, [args](Handles& h) { call(h.rewarded()->onAdFailedToLoad, args); });
  }
}

void StandInSdk::show(int id) {
  AdSlot* s = mutableSlot(id);
  if (!s) return;
  if (s->state != AdState::Loaded) {
    if (s->format == AdFormat::Rewarded) failShow(id, "The advertisement is not loaded.");
    return;
  }
  ++counts_[s->format].shows;
  // Set before showRequested(), because opened(), earnReward() and close() do nothing in another
  // state and FakeAds may call all three inside it.
  s->state = AdState::Showing;
  showRequested(*s);
}

void StandInSdk::failShow(int id, const std::string& message) {
  AdSlot* s = mutableSlot(id);
  if (!s) return;
  // A failure to show ends the advertisement: it is not shown again.
  s->state = AdState::Done;
  // An interstitial has no failure event, and the game waits for its end before it goes on:
  // one that cannot go on screen closes at once.
  if (s->format == AdFormat::Interstitial) {
    eng::logWarning("ads: the interstitial could not be shown (" + message + ")");
    post(id, [](Handles& h) { call(h.interstitial()->onAdClosed); });
    return;
  }
  if (s->format != AdFormat::Rewarded) return;
  AdErrorEventArgs args{message};
  post(id, [args](Handles& h) { call(h.rewarded()->onAdFailedToShow, args); });
}

void StandInSdk::opened(int id) {
  AdSlot* s = mutableSlot(id);
  if (!s || s->state != AdState::Showing || s->format != AdFormat::Rewarded) return;
  post(id, [](Handles& h) { call(h.rewarded()->onAdOpening); });
}

void StandInSdk::earnReward(int id, const Reward& reward) {
  AdSlot* s = mutableSlot(id);
  // One reward per load, since load() clears rewardEarned; it has to come before close(), which
  // ends Showing.
  if (!s || s->state != AdState::Showing || s->format != AdFormat::Rewarded || s->rewardEarned)
    return;
  s->rewardEarned = true;
  post(id, [reward](Handles& h) { call(h.rewarded()->onUserEarnedReward, reward); });
}

void StandInSdk::close(int id) {
  AdSlot* s = mutableSlot(id);
  if (!s || s->state != AdState::Showing) return;
  s->state = AdState::Done;
  if (s->format == AdFormat::Interstitial)
    post(id, [](Handles& h) { call(h.interstitial()->onAdClosed); });
  else if (s->format == AdFormat::Rewarded)
    post(id, [](Handles& h) { call(h.rewarded()->onAdClosed); });
}

void StandInSdk::forget(int id) {
  auto it = slots_.find(id);
  if (it == slots_.end()) return;
  const bool banner = it->second.format == AdFormat::Banner;
  // slotGone() runs while the slot can still be looked up, and bannerChanged() after it is erased,
  // so that a scan of slots() no longer counts this banner.
  slotGone(id);
  slots_.erase(it);
  if (banner) bannerChanged();
}

}  // namespace ads
