// Timed routines: C++20 coroutines owned by a behaviour. A routine runs at once up to its first
// wait, then goes on between frames when the wait is over:
//
//   eng::Routine Blink::flash() {
//     co_await eng::waitSeconds(0.5f);       // game time: stops while the time scale is 0
//     co_await eng::waitRealSeconds(1.0f);   // real time: runs during a pause
//     co_await eng::nextFrame();
//     co_await eng::endOfFrame();
//     co_await eng::waitUntil([this] { return ready; });
//   }
#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

namespace eng {

// Identifies one started routine; 0 is none.
struct RoutineHandle {
  std::uint64_t id = 0;
  explicit operator bool() const { return id != 0; }
  bool operator==(const RoutineHandle&) const = default;
};

struct RoutineWait {
  enum class Kind { None, GameSeconds, RealSeconds, NextFrame, EndOfFrame, Until, Routine };
  Kind kind = Kind::None;
  double seconds = 0;            // for the timed waits: how long
  double until = 0;              // filled in by the scheduler: the clock value to reach
  std::uint64_t frame = 0;       // the scheduler's pass when it was armed
  std::uint64_t armedFrame = 0;  // the frame when it was armed
  std::function<bool()> condition;
  RoutineHandle other;
};

class Routine {
 public:
  struct promise_type {
    RoutineWait wait;
    std::exception_ptr error;
    Routine get_return_object() {
      return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
    }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : h_(h) {}
  Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      if (h_) h_.destroy();
      h_ = std::exchange(o.h_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() {
    if (h_) h_.destroy();
  }
  Handle release() { return std::exchange(h_, {}); }
  bool valid() const { return static_cast<bool>(h_); }

 private:
  Handle h_;
};

namespace detail {
struct WaitAwaiter {
  RoutineWait wait;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) noexcept { h.promise().wait = std::move(wait); }
  void await_resume() const noexcept {}
};
}  // namespace detail

namespace detail {
inline WaitAwaiter makeWait(RoutineWait::Kind kind, double seconds = 0) {
  WaitAwaiter a;
  a.wait.kind = kind;
  a.wait.seconds = seconds;
  return a;
}
}  // namespace detail

inline detail::WaitAwaiter waitSeconds(double s) {
  return detail::makeWait(RoutineWait::Kind::GameSeconds, s);
}
inline detail::WaitAwaiter waitRealSeconds(double s) {
  return detail::makeWait(RoutineWait::Kind::RealSeconds, s);
}
inline detail::WaitAwaiter nextFrame() {
  return detail::makeWait(RoutineWait::Kind::NextFrame);
}
inline detail::WaitAwaiter endOfFrame() {
  return detail::makeWait(RoutineWait::Kind::EndOfFrame);
}
inline detail::WaitAwaiter waitUntil(std::function<bool()> condition) {
  auto a = detail::makeWait(RoutineWait::Kind::Until);
  a.wait.condition = std::move(condition);
  return a;
}
// Until another routine has ended (finished or stopped).
inline detail::WaitAwaiter waitRoutine(RoutineHandle other) {
  auto a = detail::makeWait(RoutineWait::Kind::Routine);
  a.wait.other = other;
  return a;
}

}  // namespace eng
