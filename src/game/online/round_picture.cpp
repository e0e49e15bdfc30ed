#include "game/online/round_picture.h"

#include <algorithm>
#include <cmath>

#include "engine/render/image.h"
#include "engine/render/texture.h"

namespace online {

namespace {

// The outline of the default picture (its ink), about 3 % of the side wide.
constexpr std::uint8_t RIM_R = 0x1e, RIM_G = 0x1a, RIM_B = 0x4d;
constexpr float RIM_SHARE = 0.03f;

float clamp01(float v) {
  return std::clamp(v, 0.0f, 1.0f);
}

// The middle square of `src`, `side` pixels of it averaged into each `n`-th of the output.
eng::Image middleSquare(const eng::Image& src, int n) {
  const int side = std::min(src.width, src.height);
  const int x0 = (src.width - side) / 2;
  const int y0 = (src.height - side) / 2;
  eng::Image out(n, n);
  for (int y = 0; y < n; ++y) {
    const int sy0 = y0 + y * side / n;
    const int sy1 = std::max(sy0 + 1, y0 + (y + 1) * side / n);
    for (int x = 0; x < n; ++x) {
      const int sx0 = x0 + x * side / n;
      const int sx1 = std::max(sx0 + 1, x0 + (x + 1) * side / n);
      unsigned sum[4] = {0, 0, 0, 0};
      for (int sy = sy0; sy < sy1; ++sy)
        for (int sx = sx0; sx < sx1; ++sx) {
          const std::uint8_t* p = &src.rgba[(static_cast<std::size_t>(sy) * src.width + sx) * 4];
          for (int k = 0; k < 4; ++k) sum[k] += p[k];
        }
      const unsigned count = static_cast<unsigned>((sy1 - sy0) * (sx1 - sx0));
      std::uint8_t* q = &out.rgba[(static_cast<std::size_t>(y) * n + x) * 4];
      for (int k = 0; k < 4; ++k) q[k] = static_cast<std::uint8_t>(sum[k] / count);
    }
  }
  return out;
}

}  // namespace

std::shared_ptr<eng::Texture> roundPicture(const std::shared_ptr<eng::Texture>& picture) {
  if (!picture) return nullptr;
  const eng::Image& src = picture->image();
  if (src.empty()) return picture;
  const int n = std::min({src.width, src.height, MAX_ROUND_PICTURE});
  eng::Image out = middleSquare(src, n);
  const float r = n * 0.5f;
  const float rim = std::max(1.0f, n * RIM_SHARE);
  for (int y = 0; y < n; ++y) {
    for (int x = 0; x < n; ++x) {
      const float d = std::hypot(x + 0.5f - r, y + 0.5f - r);
      // Coverage of the disc and of the picture inside the outline, each with a pixel of
      // smoothing on its edge.
      const float disc = clamp01(r - d + 0.5f);
      const float inner = clamp01(r - rim - d + 0.5f);
      std::uint8_t* q = &out.rgba[(static_cast<std::size_t>(y) * n + x) * 4];
      // The picture inside the outline, over the outline's ink on the disc's edge.
      const float pa = inner * (q[3] / 255.0f);
      const float ia = disc * (1 - inner);
      const float outA = pa + ia * (1 - pa);
      const auto mix = [&](std::uint8_t pic, std::uint8_t ink) {
        if (outA <= 0) return std::uint8_t{0};
        return static_cast<std::uint8_t>(std::lround((pic * pa + ink * ia * (1 - pa)) / outA));
      };
      q[0] = mix(q[0], RIM_R);
      q[1] = mix(q[1], RIM_G);
      q[2] = mix(q[2], RIM_B);
      q[3] = static_cast<std::uint8_t>(std::lround(255 * outA));
    }
  }
  return eng::Texture::fromImage(std::move(out), picture->name());
}

}  // namespace online
