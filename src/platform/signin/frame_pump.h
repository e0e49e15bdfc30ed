// Hands a sign-in package's answers out once a frame, for as long as both the world and the
// package live (the package going first simply stops the pumping).
#pragma once

#include <memory>

namespace eng {
class World;
}

namespace signin {

class Pumpable {
 public:
  virtual ~Pumpable() = default;
  virtual void pumpEvents() = 0;
};

// `alive` is the package's own token: when it is gone, nothing is pumped any more.
void pumpEachFrame(eng::World& world, std::weak_ptr<Pumpable*> alive);

}  // namespace signin
