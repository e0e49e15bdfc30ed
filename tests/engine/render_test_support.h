// What the picture tests share: colours they draw with, a tolerant colour comparison for sampled
// pixels, and a log capture.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "engine/log.h"
#include "engine/math.h"

namespace render_test {

inline constexpr eng::Color BACKGROUND{0.1f, 0.1f, 0.3f, 1};
inline constexpr eng::Color RED{1, 0, 0, 1};
inline constexpr eng::Color GREEN{0, 1, 0, 1};
inline constexpr eng::Color BLUE{0, 0, 1, 1};

inline ::testing::AssertionResult near(eng::Color got, eng::Color want, float tol = 0.03f) {
  if (std::fabs(got.r - want.r) <= tol && std::fabs(got.g - want.g) <= tol &&
      std::fabs(got.b - want.b) <= tol)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "got (" << got.r << ", " << got.g << ", " << got.b << ") want (" << want.r << ", "
         << want.g << ", " << want.b << ")";
}

// Lines logged at `from` or above while it lives.
struct LogCapture {
  std::vector<std::string> lines;
  eng::LogSink previous;
  explicit LogCapture(eng::LogLevel from = eng::LogLevel::Debug) {
    previous = eng::setLogSink([this, from](eng::LogLevel l, std::string_view t) {
      if (l >= from) lines.emplace_back(t);
    });
  }
  ~LogCapture() { eng::setLogSink(previous); }
  int count(std::string_view s) const {
    int n = 0;
    for (auto& l : lines) n += l.find(s) != std::string::npos ? 1 : 0;
    return n;
  }
  bool contains(std::string_view s) const { return count(s) > 0; }
};

}  // namespace render_test
