// Listener lists for the user interface's events (a button's click, a slider's new value, ...)
// and a holder for per-run state that a copy of a component must not inherit.
#pragma once

#include <exception>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/log.h"

namespace eng::ui {

// Listeners run in the order added. A listener may add or remove listeners, or destroy the
// component, while the event runs: the list is copied before the calls. A listener that throws is
// logged and the others still run.
template <class... Args>
class UiEvent {
 public:
  using Listener = std::function<void(Args...)>;

  // Returns an id for removeListener (std::function cannot be compared).
  int addListener(Listener f) {
    listeners_.push_back({++lastId_, std::move(f)});
    return lastId_;
  }
  void removeListener(int id) {
    std::erase_if(listeners_, [id](const Entry& e) { return e.id == id; });
  }
  void removeAllListeners() { listeners_.clear(); }
  int listenerCount() const { return static_cast<int>(listeners_.size()); }

  void invoke(Args... args) const {
    auto copy = listeners_;
    for (auto& e : copy) {
      if (!e.fn) continue;
      try {
        e.fn(args...);
      } catch (const std::exception& ex) {
        logError(std::string("a user interface listener failed: ") + ex.what());
      } catch (...) {
        logError("a user interface listener failed");
      }
    }
  }

 private:
  struct Entry {
    int id;
    Listener fn;
  };
  std::vector<Entry> listeners_;
  int lastId_ = 0;
};

// A value that starts fresh in every copy: a pressed button copied by instantiate is not pressed.
template <class T>
struct Fresh {
  T value{};
  Fresh() = default;
  Fresh(const Fresh&) {}
  Fresh& operator=(const Fresh&) { return *this; }
  T* operator->() { return &value; }
  const T* operator->() const { return &value; }
};

}  // namespace eng::ui
