#include "game/gameplay/particle_system_celebration.h"

#include "engine/world.h"

void ParticleSystemCelebration::awake() {
  instance = this;
  ps = object().getComponent<eng::ParticleSystem>();
}

void ParticleSystemCelebration::startCelebration() {
  if (!ps || ps->isPlaying()) return;
  for (auto* p : object().getComponentsInChildren<eng::ParticleSystem>(true)) p->play();
  start = true;
}

void ParticleSystemCelebration::update() {
  if (!start || eng::Time::timeScale() >= 0.01f) return;
  // Paused, the engine leaves the pieces where they are: move them on by the real time.
  for (auto* p : object().getComponentsInChildren<eng::ParticleSystem>(true))
    p->simulate(eng::Time::unscaledDeltaTime());
}
