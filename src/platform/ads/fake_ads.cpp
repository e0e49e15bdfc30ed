/*
 * Ends loads and shows by the test's scripts instead of a network. A load with a delay waits in
 * pending_ until tick() has counted it down; one without ends inside the request. A show is
 * remembered in showing_ until finishShowing() ends it.
 */
#include "platform/ads/fake_ads.h"

namespace ads {

void FakeAds::loadRequested(const AdSlot& slot) {
  LoadScript script;
  if (auto it = loadScripts_.find(slot.format); it != loadScripts_.end()) script = it->second;
  if (script.afterFrames <= 0) {
    pending_.erase(slot.id);
    finishLoad(slot.id, script.fill, script.message);
    return;
  }
  pending_[slot.id] = {script.afterFrames, script};
}

void FakeAds::tick() {
  for (auto it = pending_.begin(); it != pending_.end();) {
    // With afterFrames 1 the first tick brings this to 0 and the load ends there.
    if (--it->second.framesLeft > 0) {
      ++it;
      continue;
    }
    const int id = it->first;
    const LoadScript script = it->second.script;
    it = pending_.erase(it);
    finishLoad(id, script.fill, script.message);
  }
}

void FakeAds::showRequested(const AdSlot& slot) {
  if (slot.format == AdFormat::Rewarded && showScript_.failMessage) {
    failShow(slot.id, *showScript_.failMessage);
    return;
  }
  opened(slot.id);
  showing_ = slot.id;
  if (showScript_.closeAtOnce) finishShowing(showScript_.earnReward);
}

bool FakeAds::finishShowing(bool watchedToTheEnd) {
  if (!showing_) return false;
  const int id = *showing_;
  showing_.reset();
  // The reward goes before close(), after which earnReward() would ignore it.
  if (watchedToTheEnd) earnReward(id, {"skip", 1});
  close(id);
  return true;
}

void FakeAds::slotGone(int id) {
  pending_.erase(id);
  // Otherwise finishShowing() would answer true for an advertisement that is forgotten.
  if (showing_ == id) showing_.reset();
}

std::optional<OnScreen> FakeAds::onScreen() const {
  if (showing_)
    if (const AdSlot* s = slot(*showing_)) return OnScreen{s->format, 0};
  for (const auto& [id, s] : slots())
    if (s.format == AdFormat::Banner && s.state == AdState::Loaded && s.bannerShown)
      return OnScreen{AdFormat::Banner, 0};
  return std::nullopt;
}

}  // namespace ads
