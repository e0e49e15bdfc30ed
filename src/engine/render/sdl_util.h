// Engine-internal helpers shared by the SDL-based drawing code (never included by the game).
#pragma once

#include <chrono>
#include <string>

#include "engine/render/image.h"

struct SDL_Surface;
typedef struct _TTF_Font TTF_Font;

namespace eng::detail {

// The surface's pixels as RGBA (any source format).
Image imageFromSurface(SDL_Surface* surface, std::string* error);
// A font from the process-wide cache (opened once per path and size); null when it cannot be
// opened, logged once per path.
TTF_Font* cachedFont(const std::string& path, int pointSize);

// Adds the time from its making to its end to `seconds`: the calls into the drawing backend are
// timed with it, so that the frame's own work can be told from the driver's.
class BackendTimer {
 public:
  explicit BackendTimer(double& seconds)
      : seconds_(seconds), start_(std::chrono::steady_clock::now()) {}
  ~BackendTimer() {
    seconds_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  }
  BackendTimer(const BackendTimer&) = delete;
  BackendTimer& operator=(const BackendTimer&) = delete;

 private:
  double& seconds_;
  std::chrono::steady_clock::time_point start_;
};

}  // namespace eng::detail
