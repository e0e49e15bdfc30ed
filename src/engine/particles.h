// Particle systems: emitters of short-lived points (sparks, smoke, stars) that move, fall, fade
// and shrink; the renderer draws the live particles with the system's sprite and sorting order.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/anim_curve.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/render/renderable.h"

namespace eng {

class Rng;
class Texture;
class World;

// A value picked uniformly between min and max for each new particle.
struct MinMax {
  float min = 0, max = 0;
  constexpr MinMax() = default;
  constexpr MinMax(float v) : min(v), max(v) {}  // NOLINT: a constant reads naturally
  constexpr MinMax(float lo, float hi) : min(lo), max(hi) {}
  float pick(Rng& rng) const;
};

enum class ParticleShape {
  Point,   // from the centre, in every direction
  Circle,  // from anywhere inside `radius`, outwards
  Cone,    // from a base `radius` wide along local x, within `angle` degrees of local up (+y)
};

enum class SimulationSpace {
  Local,  // particles move with the system's object
  World,  // particles stay where they were emitted
};

struct ParticleBurst {
  float time = 0;  // seconds into each cycle
  int count = 0;
};

struct Particle {
  Vec3 position;  // in the simulation space
  Vec3 velocity;
  float rotation = 0;  // degrees about z
  float angularVelocity = 0;
  float startSize = 1;
  Color startColor;
  float age = 0;
  float lifetime = 1;
  // What the renderer draws, brought up to date at every step.
  float size = 1;
  Color color;
};

// What the renderer needs of one live particle, in world space.
struct ParticleView {
  Vec3 position;
  float size;
  float rotation;
  Color color;
};

// A white disc, opaque in the middle and fading smoothly to nothing at its rim: what particles
// without a texture of their own are drawn with (soft blobs, sparks, smoke).
const Texture* softDisc();

// Plays on its own once live when playOnAwake; hiding the object stops and clears it. Randomness
// comes from one class-wide generator ("ParticleSystem"), so eng::seedAll makes runs repeat.
// Drawn with the sprites, by its sorting order: each particle a square of its size, turned and
// tinted, showing the texture (a soft white disc without one).
class ParticleSystem final : public Renderable {
  NIMBRA_COMPONENT(ParticleSystem)
 public:
  // A copy has the same set-up and no particles (see Running).
  ParticleSystem() = default;

  // --- main ---
  float duration = 5;  // seconds of one emission cycle
  bool looping = true;
  bool playOnAwake = true;
  MinMax startLifetime{5};
  MinMax startSpeed{5};
  MinMax startSize{1};
  MinMax startRotation{0};    // degrees
  MinMax angularVelocity{0};  // degrees per second
  Color startColor = Color::white();
  float gravityModifier = 0;  // times 9.81 units/s² downwards in the world
  SimulationSpace simulationSpace = SimulationSpace::Local;
  int maxParticles = 1000;
  // Real time instead of game time: effects that go on while the game is paused.
  bool useUnscaledTime = false;

  // --- emission ---
  float rateOverTime = 10;  // particles per second
  std::vector<ParticleBurst> bursts;

  // --- shape ---
  ParticleShape shape = ParticleShape::Cone;
  float radius = 1;
  float angle = 25;  // cone half-angle, degrees

  // --- over the lifetime (empty = unchanged) ---
  Gradient colorOverLifetime;  // multiplies the start colour
  Curve sizeOverLifetime;      // multiplies the start size

  // --- drawing (and the inherited sortingOrder) ---
  std::string texturePath;  // PNG each particle is drawn with; empty: a soft white disc

  // --- control ---
  // Starts emitting (from the start of a cycle unless already playing).
  void play();
  // Stops emitting; the particles out there live out their lives.
  void stop();
  // Removes every particle (emission goes on if playing).
  void clear();
  // Emits `count` particles at once, playing or not.
  void emit(int count);
  // Moves everything on by dt seconds now, whatever the time scale (a paused game's effects).
  void simulate(double dt);

  bool isPlaying() const { return run_.playing; }
  // Playing, or particles still out there.
  bool isAlive() const { return run_.playing || !run_.particles.empty(); }
  int particleCount() const { return static_cast<int>(run_.particles.size()); }
  // Seconds into the current cycle.
  double time() const { return run_.time; }
  const std::vector<Particle>& particles() const { return run_.particles; }
  Vec3 worldPosition(const Particle& p) const;
  std::vector<ParticleView> views() const;

  void draw(DrawList& out) const override;
  // Around every live particle (the object's position alone when there are none).
  Bounds bounds() const override;

  static void runStage(World& world, const std::vector<Ref<ParticleSystem>>& live);
  static constexpr float GRAVITY = 9.81f;
  // Shorter cycles are taken as this long (a zero cycle would never move on).
  static constexpr double MIN_DURATION = 0.05;

 protected:
  void onLiveChanged(bool live) override;
  void onDestroyInWorld() override;

 private:
  void step(double dt);
  void emitOne();
  void emitMany(int n);
  void refresh(Particle& p) const;
  const Texture* drawnTexture() const;

  // What is going on right now; copies of the component start without it, so every setting
  // above is copied by the default copy and nothing running is.
  struct Running {
    std::vector<Particle> particles;
    bool playing = false;
    bool emitting = false;
    double time = 0;
    double rateCarry = 0;
    Running() = default;
    Running(const Running&) {}
    Running& operator=(const Running&) { return *this; }
  };
  Running run_;
  // The texture of texturePath, looked up once per path (a broken one is not asked for again).
  mutable std::string loadedPath_;
  mutable bool loadTried_ = false;
  mutable std::shared_ptr<Texture> texture_;
};

}  // namespace eng
