// A spike ball: a physics ball that the giant letter bumps about. On a few levels its first three
// bumps against the letter each give it a scripted spin, with the ball's clank.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/behaviour.h"
#include "engine/physics.h"
#include "engine/ref.h"

class SpikeBall final : public eng::Behaviour {
  NIMBRA_COMPONENT(SpikeBall)
 public:
  eng::Ref<eng::Rigidbody2D> rb;
  // Which scripted spins the ball gets: "sr11", "sr24a", "sr24b", or anything else for none.
  std::string lvl;
  std::int32_t numTouchedLetter = 0;

  // The torque of the `count`-th letter contact (from 1) for `lvl`; none past the third or for a
  // `lvl` without a script.
  static std::optional<float> scriptedTorque(const std::string& lvl, std::int32_t count);

  void onEnable() override;
  void onCollisionEnter2D(const eng::Collision2D& collision) override;
};
