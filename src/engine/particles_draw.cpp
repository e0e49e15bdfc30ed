// How a particle system is drawn: one turned, tinted square per live particle.
#include <algorithm>
#include <cmath>

#include "engine/particles.h"
#include "engine/render/texture.h"

namespace eng {

namespace {
constexpr int DISC_SIZE = 64;
}  // namespace

// White, opaque in the middle and fading smoothly to nothing at the rim: sparks and smoke look
// right with it before any art is given.
const Texture* softDisc() {
  static const std::shared_ptr<Texture> disc = [] {
    Image img(DISC_SIZE, DISC_SIZE, Color{1, 1, 1, 0});
    float r = DISC_SIZE * 0.5f;
    for (int y = 0; y < DISC_SIZE; ++y)
      for (int x = 0; x < DISC_SIZE; ++x) {
        float d = std::hypot(x + 0.5f - r, y + 0.5f - r) / r;
        float t = std::clamp(1 - d, 0.0f, 1.0f);
        img.setPixel(x, y, {1, 1, 1, t * t * (3 - 2 * t)});
      }
    return Texture::fromImage(std::move(img), "soft disc");
  }();
  return disc.get();
}

const Texture* ParticleSystem::drawnTexture() const {
  if (texturePath.empty()) return softDisc();
  if (!loadTried_ || loadedPath_ != texturePath) {
    loadTried_ = true;
    loadedPath_ = texturePath;
    texture_ = Texture::load(texturePath);
  }
  return texture_.get();
}

void ParticleSystem::draw(DrawList& out) const {
  if (run_.particles.empty()) return;
  // A texture that cannot be loaded draws nothing (Texture::load said why).
  const Texture* tex = drawnTexture();
  if (!tex) return;
  static const int QUAD[6] = {0, 1, 2, 0, 2, 3};
  for (const Particle& p : run_.particles) {
    if (p.color.a <= 0 || p.size <= 0) continue;
    Vec2 c = worldPosition(p).xy();
    float h = p.size * 0.5f;
    float a = p.rotation * DEG2RAD;
    Vec2 ex{std::cos(a) * h, std::sin(a) * h};
    Vec2 ey{-ex.y, ex.x};
    DrawVertex q[4] = {{c - ex - ey, p.color, {0, 1}},
                       {c + ex - ey, p.color, {1, 1}},
                       {c + ex + ey, p.color, {1, 0}},
                       {c - ex + ey, p.color, {0, 0}}};
    out.triangles(tex, q, QUAD);
  }
}

Bounds ParticleSystem::bounds() const {
  Vec3 pos = transform().position();
  if (run_.particles.empty()) return {pos, pos};
  Bounds b{{1e30f, 1e30f, pos.z}, {-1e30f, -1e30f, pos.z}};
  for (const Particle& p : run_.particles) {
    Vec2 c = worldPosition(p).xy();
    // Turned, a square reaches out to half its diagonal.
    float r = std::fabs(p.size) * 0.70710678f;
    b.min.x = std::min(b.min.x, c.x - r);
    b.min.y = std::min(b.min.y, c.y - r);
    b.max.x = std::max(b.max.x, c.x + r);
    b.max.y = std::max(b.max.y, c.y + r);
  }
  return b;
}

}  // namespace eng
