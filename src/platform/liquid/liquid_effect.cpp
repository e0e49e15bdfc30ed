#include "platform/liquid/liquid_effect.h"

#include <algorithm>

#include "engine/particles.h"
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

void LiquidEffect::update() {
  if (world().time().deltaTime <= 0) return;  // paused: the liquid holds still too
  seen_.resize(pushers.size());
  discs_.clear();
  for (std::size_t k = 0; k < pushers.size(); ++k) {
    const PusherRef& p = pushers[k];
    eng::Object* o = p.object.get();
    if (!o || !o->activeInHierarchy()) {
      seen_[k].known = false;
      continue;
    }
    const eng::Vec2 at = o->transform().position().xy();
    eng::Vec2 velocity;
    if (seen_[k].known && (at - seen_[k].at).length() < JUMP)
      velocity = (at - seen_[k].at) / LiquidSim::STEP;
    seen_[k] = {true, at};
    discs_.push_back({at, velocity, p.radius});
  }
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
