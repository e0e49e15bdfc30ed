// The hand-over of an ads SDK's events to the game thread: anything may post (an SDK's own
// threads included); the game thread hands them out, in the order posted, once a frame.
#pragma once

#include <cstddef>
#include <functional>
#include <mutex>
#include <vector>

namespace ads {

class EventQueue {
 public:
  // `afterPumps`: how many pumps pass before the event goes out (0: at the next one).
  void post(std::function<void()> event, int afterPumps = 0);
  // Hands out the events that are due. Events posted while they run wait for the next pump, so
  // a handler that posts never runs in the same pump.
  void pump();
  std::size_t pending() const;
  void clear();

 private:
  struct Entry {
    std::function<void()> event;
    int afterPumps;
  };
  mutable std::mutex mutex_;
  std::vector<Entry> entries_;
};

}  // namespace ads
