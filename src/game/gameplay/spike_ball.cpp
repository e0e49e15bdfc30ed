/*
 * Counts the ball's touches of the letter since it was last enabled and uses level name and count
 * to look up a torque for each.
 */
#include "game/gameplay/spike_ball.h"

#include <array>

#include "game/menu/main_menu_script.h"

namespace {

struct SpinScript {
  const char* lvl;
  std::array<float, 3> torques;
};

// Tuned by hand per level so the balls tumble down their letters the same way every time.
constexpr SpinScript SPIN_SCRIPTS[] = {
    {"sr11", {1.1f, -0.8f, 0.8f}},
    {"sr24a", {-0.3f, -1.3f, 3.5f}},
    {"sr24b", {0.3f, 1.7f, 0.4f}},
};

}  // namespace

std::optional<float> SpikeBall::scriptedTorque(const std::string& lvl, std::int32_t count) {
  // Also keeps count - 1 inside the three torques: count 2 on sr11 picks -0.8.
  if (count < 1 || count > 3) return std::nullopt;
  for (const SpinScript& s : SPIN_SCRIPTS)
    if (lvl == s.lvl) return s.torques[static_cast<std::size_t>(count - 1)];
  return std::nullopt;
}

void SpikeBall::onEnable() {
  numTouchedLetter = 0;
}

void SpikeBall::onCollisionEnter2D(const eng::Collision2D& collision) {
  if (!collision.collider || collision.collider->object().tag != "Letter") return;
  ++numTouchedLetter;
  std::optional<float> torque = scriptedTorque(lvl, numTouchedLetter);
  // Without a scripted spin there is no sound either, so a fourth touch only raises the count.
  if (!torque) return;
  if (rb) rb->addTorque(*torque);
  if (MainMenuScript* m = MainMenuScript::instance.get())
    m->playSoundOnce(MainMenuScript::SOUND_SPIKE_BALL);
}
