#include "engine/particles.h"

#include <algorithm>
#include <cmath>

#include "engine/anim_stage.h"
#include "engine/random.h"
#include "engine/world.h"

namespace eng {
namespace {

// Ages add up frame times in floats; without a hair of slack a particle of 0.5 s could live a
// frame longer than 30 frames at 60 a second.
constexpr float LIFE_SLACK = 1e-5f;

Rng& rng() {
  static Rng r("ParticleSystem");
  return r;
}

float unit(Rng& r) {
  return static_cast<float>(r.nextDouble());
}

}  // namespace

float MinMax::pick(Rng& r) const {
  if (min == max) return min;
  return min + (max - min) * unit(r);
}

void ParticleSystem::play() {
  if (run_.playing && run_.emitting) return;
  run_.playing = true;
  run_.emitting = true;
  run_.time = 0;
  run_.rateCarry = 0;
}

void ParticleSystem::stop() {
  run_.playing = false;
  run_.emitting = false;
}

void ParticleSystem::clear() {
  run_.particles.clear();
}

void ParticleSystem::emit(int count) {
  emitMany(count);
}

void ParticleSystem::simulate(double dt) {
  step(dt);
}

void ParticleSystem::refresh(Particle& p) const {
  float life = p.lifetime > 0 ? std::clamp(p.age / p.lifetime, 0.0f, 1.0f) : 1.0f;
  p.size = sizeOverLifetime.empty() ? p.startSize : p.startSize * sizeOverLifetime.evaluate(life);
  p.color = colorOverLifetime.empty() ? p.startColor
                                      : multiply(p.startColor, colorOverLifetime.evaluate(life));
}

void ParticleSystem::emitOne() {
  Rng& r = rng();
  Vec3 pos;
  Vec3 dir{0, 1, 0};
  switch (shape) {
    case ParticleShape::Point: {
      float a = unit(r) * 2 * PI;
      dir = {std::cos(a), std::sin(a), 0};
      break;
    }
    case ParticleShape::Circle: {
      float a = unit(r) * 2 * PI;
      // sqrt keeps the points evenly spread over the disc rather than bunched in the middle.
      float d = radius * std::sqrt(unit(r));
      dir = {std::cos(a), std::sin(a), 0};
      pos = dir * d;
      break;
    }
    case ParticleShape::Cone: {
      float off = (unit(r) * 2 - 1) * angle * DEG2RAD;
      pos = {(unit(r) * 2 - 1) * radius, 0, 0};
      dir = {-std::sin(off), std::cos(off), 0};
      break;
    }
  }
  Particle p;
  float speed = startSpeed.pick(r);
  p.lifetime = std::max(startLifetime.pick(r), 0.0f);
  p.startSize = startSize.pick(r);
  p.rotation = startRotation.pick(r);
  p.angularVelocity = angularVelocity.pick(r);
  p.startColor = startColor;
  if (simulationSpace == SimulationSpace::World) {
    const Transform& t = transform();
    p.position = t.transformPoint(pos);
    p.velocity = t.transformDirection(dir) * speed;
  } else {
    p.position = pos;
    p.velocity = dir * speed;
  }
  refresh(p);
  run_.particles.push_back(p);
}

void ParticleSystem::emitMany(int n) {
  int room = std::max(maxParticles, 0) - static_cast<int>(run_.particles.size());
  n = std::min(n, room);
  for (int i = 0; i < n; ++i) emitOne();
}

void ParticleSystem::step(double dt) {
  if (dt <= 0) return;
  float fdt = static_cast<float>(dt);

  // Gravity pulls down in the world; a local system feels it turned into its own frame.
  Vec3 gravity{0, -GRAVITY * gravityModifier, 0};
  if (simulationSpace == SimulationSpace::Local && gravityModifier != 0)
    gravity = transform().rotation().inverse().rotate(gravity);
  for (auto& p : run_.particles) {
    p.age += fdt;
    p.velocity += gravity * fdt;
    p.position += p.velocity * fdt;
    p.rotation += p.angularVelocity * fdt;
  }
  run_.particles.erase(
      std::remove_if(run_.particles.begin(), run_.particles.end(),
                     [](const Particle& p) { return p.age >= p.lifetime - LIFE_SLACK; }),
      run_.particles.end());
  for (auto& p : run_.particles) refresh(p);

  // Emission, cycle by cycle: a long step may cross the end of a cycle and fire its bursts again.
  const double cycle = std::max(static_cast<double>(duration), MIN_DURATION);
  double left = dt;
  while (run_.emitting && left > 1e-12) {
    if (run_.time >= cycle - 1e-9) {
      if (!looping) {
        run_.emitting = false;
        break;
      }
      run_.time = 0;
    }
    double span = std::min(left, cycle - run_.time);
    double from = run_.time, to = run_.time + span;
    for (auto& b : bursts)
      if (b.time >= from && b.time < to) emitMany(b.count);
    run_.rateCarry += static_cast<double>(std::max(rateOverTime, 0.0f)) * span;
    // A hair of slack so sixty steps of 1/60 s at ten a second give ten, not nine.
    int n = static_cast<int>(std::floor(run_.rateCarry + 1e-6));
    if (n > 0) {
      run_.rateCarry -= n;
      emitMany(n);
    }
    run_.time = to;
    left -= span;
  }
  if (run_.emitting && !looping && run_.time >= cycle - 1e-9) run_.emitting = false;
  // A finished one-off cycle stops playing once its last particle is gone.
  if (run_.playing && !run_.emitting && run_.particles.empty()) run_.playing = false;
}

Vec3 ParticleSystem::worldPosition(const Particle& p) const {
  return simulationSpace == SimulationSpace::Local ? transform().transformPoint(p.position)
                                                   : p.position;
}

std::vector<ParticleView> ParticleSystem::views() const {
  std::vector<ParticleView> out;
  out.reserve(run_.particles.size());
  for (auto& p : run_.particles) out.push_back({worldPosition(p), p.size, p.rotation, p.color});
  return out;
}

void ParticleSystem::runStage(World& world, const std::vector<Ref<ParticleSystem>>& live) {
  const TimeState& t = world.time();
  for (auto& r : live) {
    ParticleSystem* ps = r.get();
    if (!ps || !ps->isLive()) continue;
    ps->step(ps->useUnscaledTime ? t.unscaledDeltaTime : t.deltaTime);
  }
}

void ParticleSystem::onLiveChanged(bool live) {
  Renderable::onLiveChanged(live);
  if (live) {
    AnimateStageList<ParticleSystem>::add(*this);
    if (playOnAwake) play();
  } else {
    AnimateStageList<ParticleSystem>::remove(*this);
    stop();
    clear();
  }
}

void ParticleSystem::onDestroyInWorld() {
  AnimateStageList<ParticleSystem>::remove(*this);
}

}  // namespace eng
