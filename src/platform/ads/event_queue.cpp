/*
 * Keeps posted events in order, each with the number of pumps it still waits. A pump sorts them
 * under the lock into due and later ones, then runs the due ones on the calling thread, where
 * clear() no longer reaches them.
 */
#include "platform/ads/event_queue.h"

#include <utility>

namespace ads {

void EventQueue::post(std::function<void()> event, int afterPumps) {
  std::lock_guard lock(mutex_);
  entries_.push_back({std::move(event), afterPumps < 0 ? 0 : afterPumps});
}

void EventQueue::pump() {
  std::vector<std::function<void()>> due;
  {
    std::lock_guard lock(mutex_);
    std::vector<Entry> later;
    for (Entry& e : entries_) {
      // An event posted with afterPumps 2 is counted down 2, 1, 0 and goes out at the third pump.
      if (e.afterPumps == 0)
        due.push_back(std::move(e.event));
      else
        later.push_back({std::move(e.event), e.afterPumps - 1});
    }
    entries_ = std::move(later);
  }
  // Outside the lock: a handler may post again.
  for (auto& event : due)
    if (event) event();
}

std::size_t EventQueue::pending() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

void EventQueue::clear() {
  std::lock_guard lock(mutex_);
  entries_.clear();
}

}  // namespace ads
