// What the picture tests share: colours they draw with, a tolerant colour comparison for sampled
// pixels, a log capture, a folder for the PNGs they write and the run on every drawing backend.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/log.h"
#include "engine/math.h"
#include "engine/render/image.h"
#include "engine/render/renderer.h"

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

// A fresh folder for the PNGs a test writes, removed after it.
struct PngFolder {
  std::filesystem::path path;
  explicit PngFolder(const std::string& prefix) {
    static std::atomic<int> n{0};
    path = std::filesystem::temp_directory_path() /
           (prefix + std::to_string(::getpid()) + "_" + std::to_string(n++));
    std::filesystem::create_directories(path);
  }
  ~PngFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

// A picture test run on each drawing backend, offscreen, over the `world` of `Fixture`: the
// renderer is made in SetUp, and a backend that cannot draw on this machine skips the test.
template <class Fixture>
class OnEachBackend : public ::testing::TestWithParam<eng::RenderBackend>, public Fixture {
 protected:
  std::unique_ptr<eng::Renderer> renderer;

  void SetUp() override {
    eng::RendererOptions o;
    o.backend = this->GetParam();
    std::string err;
    renderer = eng::Renderer::create(this->world, o, &err);
    if (!renderer)
      GTEST_SKIP() << eng::renderBackendName(this->GetParam()) << " cannot draw here: " << err;
    ASSERT_EQ(renderer->backend(), this->GetParam());
  }
  // Runs a frame and reads its picture back.
  eng::Image frame() {
    this->world.step();
    return renderer->readPixels();
  }
};

// The backends a picture suite runs on, and their names as the tests' names.
inline auto everyBackend() {
  return ::testing::Values(eng::RenderBackend::OpenGLES2, eng::RenderBackend::OpenGL,
                           eng::RenderBackend::Software);
}
inline std::string backendTestName(const ::testing::TestParamInfo<eng::RenderBackend>& info) {
  return std::string(eng::renderBackendName(info.param));
}

}  // namespace render_test
