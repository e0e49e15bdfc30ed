// The tests' ads SDK: every load and show ends the way the test scripted it, after as many frames
// as it says, and it counts what the game asked for.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "platform/ads/stand_in_sdk.h"

namespace ads {

class FakeAds final : public StandInSdk {
 public:
  // How the next loads of a format end (until changed): filled, or failed with the message.
  struct LoadScript {
    bool fill = true;
    std::string message = "No fill.";
    int afterFrames = 0;  // pumps before the load is over
  };
  void scriptLoad(AdFormat format, LoadScript script) { loadScripts_[format] = std::move(script); }

  // How the next shows of a rewarded advertisement end: failing with a message, or opening and,
  // once `finishShowing` is called (or by itself, with `closeAtOnce`), closing with or without
  // the reward.
  struct ShowScript {
    std::optional<std::string> failMessage;
    bool closeAtOnce = false;
    bool earnReward = true;  // when it closes by itself
  };
  void scriptShow(ShowScript script) { showScript_ = std::move(script); }

  // Every event waits this many pumps before it goes out.
  void delayEvents(int frames) { delay_ = frames; }

  // The advertisement on screen ends: watched to the end (the reward, then closed) or closed
  // early. False when nothing is on screen.
  bool finishShowing(bool watchedToTheEnd);

  std::optional<OnScreen> onScreen() const override;

 protected:
  void loadRequested(const AdSlot& slot) override;
  void showRequested(const AdSlot& slot) override;
  void slotGone(int id) override;
  void tick() override;
  int eventDelay() const override { return delay_; }

 private:
  struct PendingLoad {
    int framesLeft;
    LoadScript script;
  };
  std::map<AdFormat, LoadScript> loadScripts_;
  std::map<int, PendingLoad> pending_;
  ShowScript showScript_;
  std::optional<int> showing_;
  int delay_ = 0;
};

}  // namespace ads
