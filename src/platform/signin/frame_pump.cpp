/*
 * Registers a frame hook that locks the weak token each time and pumps only while it lives.
 */
#include "platform/signin/frame_pump.h"

#include "engine/world.h"

namespace signin {

void pumpEachFrame(eng::World& world, std::weak_ptr<Pumpable*> alive) {
  world.addFrameHook(eng::FrameStage::AfterRoutines, [alive] {
    auto p = alive.lock();
    if (p && *p) (*p)->pumpEvents();
  });
}

}  // namespace signin
