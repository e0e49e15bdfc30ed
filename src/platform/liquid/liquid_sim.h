// A small liquid of our own: a few hundred particles that keep their distance from each other and
// flow like water (double-density relaxation with viscosity between neighbours), held inside a
// container and pushed aside by moving discs. It never touches the physics world.
// Deterministic: particles, neighbours and pairs are always visited in index order, so the same
// set-up, seed and pushes give the same liquid, step for step.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/math.h"

namespace liquid {

// Where the liquid may be: inside the box and, when walls are given, inside them too (closed
// paths, non-zero winding: an inner path wound the other way is a hole).
struct Container {
  eng::Vec2 min, max;
  std::vector<std::vector<eng::Vec2>> walls;
};

struct Settings {
  int count = 300;        // particles asked for (fewer when the container cannot take them)
  float spacing = 0.08f;  // rest distance between neighbours, world units
  float gravity = 6.0f;   // world units per second², downwards
  int substeps = 2;       // per fixed step
  // Pressure towards the rest density, and the near pressure that keeps particles apart.
  float stiffness = 0.35f;
  float nearStiffness = 0.9f;
  // Linear and quadratic damping of neighbours closing in on each other.
  float viscosity = 0.3f;
  float viscosityQuadratic = 0.05f;
  float wallFriction = 0.05f;  // share of the sliding along a wall taken away at each contact
  int settleSteps = 150;       // steps run after filling; where they end is where the liquid starts
  std::uint64_t seed = 1;      // the small scatter of the filled particles
};

// A disc that pushes the liquid aside, in world units (velocity per second).
struct Pusher {
  eng::Vec2 centre;
  eng::Vec2 velocity;
  float radius = 0;
};

class LiquidSim {
 public:
  // The fixed step: one per frame.
  static constexpr float STEP = 1.0f / 60.0f;

  // Fills the container from the bottom up with `settings.count` particles on a close-packed
  // lattice (fewer when they do not fit), lets them settle, and keeps that as where they start.
  void fill(const Container& container, const Settings& settings);
  // Moves the liquid on by one fixed step.
  void step(std::span<const Pusher> pushers = {});
  // Every particle back where it started, at rest as it started.
  void restoreAll();

  int count() const { return static_cast<int>(pos_.size()); }
  const std::vector<eng::Vec2>& positions() const { return pos_; }
  const std::vector<eng::Vec2>& velocities() const { return vel_; }
  const std::vector<eng::Vec2>& startPositions() const { return startPos_; }
  const Settings& settings() const { return settings_; }
  const Container& container() const { return container_; }
  // How close a particle's centre comes to a wall.
  float particleRadius() const { return settings_.spacing * 0.5f; }
  float interactionRadius() const { return settings_.spacing * H_PER_SPACING; }
  // Signed distance to the container's edge: negative inside.
  float wallDistance(eng::Vec2 p) const;
  // How crowded each particle's neighbourhood was at the last step: about 1 in the body of the
  // settled liquid, less at its surface (a particle alone: 0).
  const std::vector<float>& fullness() const { return fullness_; }
  std::uint64_t stepsTaken() const { return steps_; }

  static constexpr float H_PER_SPACING = 2.0f;

 private:
  void substep(float dt, std::span<const Pusher> pushers);
  void findPairs();
  void relax();
  void push(std::span<const Pusher> pushers, float dt);
  void keepInside(std::size_t i);
  eng::Vec2 wallNormal(eng::Vec2 p) const;
  float polygonDistance(eng::Vec2 p) const;
  void buildField();

  Settings settings_;
  Container container_;
  float restDensity_ = 1;
  float bodyDensity_ = 1;  // what the middle of the settled liquid has
  std::vector<eng::Vec2> pos_, vel_, prev_, startPos_, startVel_;
  std::vector<float> fullness_, startFullness_;
  std::uint64_t steps_ = 0;

  // The walls' distances on a grid over the box (empty without walls).
  eng::Vec2 fieldOrigin_;
  float fieldCell_ = 0;
  int fieldW_ = 0, fieldH_ = 0;
  std::vector<float> field_;

  // Scratch of one substep, kept to spare allocations.
  struct Pair {
    int i, j;
  };
  std::vector<Pair> pairs_;
  std::vector<int> cellStart_, cellOf_, sorted_;
  std::vector<float> density_, nearDensity_, weight_;
  std::vector<eng::Vec2> shift_;
};

}  // namespace liquid
