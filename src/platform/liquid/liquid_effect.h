// The liquid-particle effect some levels hold: a pool of liquid that sloshes in its container
// under gravity, parts round whatever pushes through it, and is drawn as soft overlapping blobs.
// It is decoration only: it has no body or collider, so nothing ever bumps into it.
// `LiquidEffect` moves the liquid on by one fixed step every frame while game time runs (a paused
// game freezes it); `restoreAll` puts every particle back where it started. A `LiquidRenderer`
// on the same object draws it. The liquid lives in world units wherever its object sits.
#pragma once

#include <string>
#include <vector>

#include "engine/behaviour.h"
#include "engine/math.h"
#include "engine/ref.h"
#include "engine/render/renderable.h"
#include "platform/liquid/liquid_sim.h"

namespace liquid {

class LiquidEffect final : public eng::Behaviour {
  NIMBRA_COMPONENT(LiquidEffect)
 public:
  // What parts the liquid as it moves through it: every active object of the effect's scene
  // with this tag, as a disc round its position. A radius of 0 takes the object's own circle
  // collider (scaled as the object is).
  struct PusherTag {
    std::string tag;
    float radius = 0;
  };
  std::vector<PusherTag> pushers;

  // Fills the container (see LiquidSim::fill).
  void setUp(const Container& container, const Settings& settings);
  // Takes over a liquid filled before (levels keep theirs and start each load from a copy).
  void setUp(const LiquidSim& filled);
  // Every particle back where it started, at rest.
  void restoreAll();

  const LiquidSim& sim() const { return sim_; }
  int particleCount() const { return sim_.count(); }
  // Fixed steps taken since set-up.
  std::uint64_t stepsTaken() const { return sim_.stepsTaken(); }

  void update() override;

 private:
  LiquidSim sim_;
  // Where each pusher was at the last step, to know how fast it goes.
  struct Seen {
    eng::Ref<eng::Object> object;
    eng::Vec2 at;
    float radius = 0;
  };
  std::vector<Seen> seen_, now_;
  void gather(eng::Object& o);
  std::vector<Pusher> discs_;
};

// Draws the liquid of the LiquidEffect on its object: one soft blob per particle, deep in the
// body of the liquid, lighter along its surface and where it runs fast, like foam.
class LiquidRenderer final : public eng::Renderable {
  NIMBRA_COMPONENT(LiquidRenderer)
 public:
  eng::Color deep{0.05f, 0.42f, 0.95f, 0.7f};
  eng::Color surface{0.45f, 0.85f, 1.0f, 0.7f};
  eng::Color foam{0.85f, 0.97f, 1.0f, 0.8f};
  float speedForFoam = 2.5f;  // world units per second at which a blob is all foam
  float blobSize = 3.0f;      // a blob's width in particle spacings

  void draw(eng::DrawList& out) const override;
  eng::Bounds bounds() const override;

 private:
  const LiquidSim* sim() const;
};

}  // namespace liquid
