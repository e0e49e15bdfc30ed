#include "platform/liquid/liquid_effect.h"

#include <algorithm>
#include <cmath>

#include "engine/particles.h"
#include "engine/physics.h"
#include "engine/scene.h"
#include "engine/world.h"

namespace liquid {

namespace {
// A pusher that moves further than this in one frame was carried there (a portal): it did not
// sweep the liquid on the way.
constexpr float JUMP = 1.0f;
}  // namespace

void LiquidEffect::setUp(const Container& container, const Settings& settings) {
  sim_.fill(container, settings);
  seen_.clear();
}

void LiquidEffect::setUp(const LiquidSim& filled) {
  sim_ = filled;
  seen_.clear();
}

void LiquidEffect::restoreAll() {
  sim_.restoreAll();
  seen_.clear();
}

// The scene's active objects with a pusher's tag, depth first in the scene's order.
void LiquidEffect::gather(eng::Object& o) {
  if (!o.activeSelf()) return;
  for (const PusherTag& p : pushers) {
    if (o.tag != p.tag) continue;
    float radius = p.radius;
    if (radius <= 0) {
      const auto* circle = o.getComponent<eng::CircleCollider2D>();
      if (!circle) break;
      const eng::Vec3 scale = o.transform().lossyScale();
      radius = circle->radius() * std::max(std::fabs(scale.x), std::fabs(scale.y));
    }
    now_.push_back({&o, o.transform().position().xy(), radius});
    break;
  }
  for (const auto& child : o.children()) gather(*child);
}

void LiquidEffect::update() {
  if (world().time().deltaTime <= 0) return;  // paused: the liquid holds still too
  now_.clear();
  if (eng::Scene* scene = object().scene())
    for (const auto& root : scene->rootObjects()) gather(*root);
  discs_.clear();
  for (const Seen& n : now_) {
    // How fast it goes: from where it was at the last step, when it was there.
    eng::Vec2 velocity;
    for (const Seen& before : seen_)
      if (before.object == n.object.get()) {
        if ((n.at - before.at).length() < JUMP) velocity = (n.at - before.at) / LiquidSim::STEP;
        break;
      }
    discs_.push_back({n.at, velocity, n.radius});
  }
  std::swap(seen_, now_);
  sim_.step(discs_);
}

const LiquidSim* LiquidRenderer::sim() const {
  const auto* effect = object().getComponent<LiquidEffect>();
  return effect ? &effect->sim() : nullptr;
}

void LiquidRenderer::draw(eng::DrawList& out) const {
  const LiquidSim* s = sim();
  if (!s || s->count() == 0) return;
  const eng::Texture* disc = eng::softDisc();
  const float half = s->settings().spacing * blobSize * 0.5f;
  const auto& pos = s->positions();
  const auto& vel = s->velocities();
  const auto& full = s->fullness();
  for (std::size_t i = 0; i < pos.size(); ++i) {
    // The surface is about three quarters full; the body starts at about 0.9.
    const float edge = std::clamp((0.92f - full[i]) / 0.17f, 0.0f, 1.0f);
    const float fast = speedForFoam > 0 ? std::min(vel[i].length() / speedForFoam, 1.0f) : 0.0f;
    const eng::Color c = eng::Color::lerp(eng::Color::lerp(deep, surface, edge), foam, fast);
    const eng::Vec2 p = pos[i];
    const eng::DrawVertex q[4] = {{{p.x - half, p.y - half}, c, {0, 1}},
                                  {{p.x + half, p.y - half}, c, {1, 1}},
                                  {{p.x + half, p.y + half}, c, {1, 0}},
                                  {{p.x - half, p.y + half}, c, {0, 0}}};
    out.quad(disc, q);
  }
}

eng::Bounds LiquidRenderer::bounds() const {
  const eng::Vec3 at = transform().position();
  const LiquidSim* s = sim();
  if (!s || s->count() == 0) return {at, at};
  const float half = s->settings().spacing * blobSize * 0.5f;
  eng::Bounds b{{1e30f, 1e30f, at.z}, {-1e30f, -1e30f, at.z}};
  for (const eng::Vec2 p : s->positions()) {
    b.min.x = std::min(b.min.x, p.x - half);
    b.min.y = std::min(b.min.y, p.y - half);
    b.max.x = std::max(b.max.x, p.x + half);
    b.max.y = std::max(b.max.y, p.y + half);
  }
  return b;
}

}  // namespace liquid
