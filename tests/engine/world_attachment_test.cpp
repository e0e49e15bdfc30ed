// What the layers above keep per world: made on first use, dropped with the world after its
// scenes, never handed to a later world.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/behaviour.h"
#include "engine/world.h"

namespace {

std::vector<std::string>& events() {
  static std::vector<std::string> e;
  return e;
}

struct Notes {
  int value = 0;
  ~Notes() { events().push_back("notes dropped"); }
};

class Leaver final : public eng::Behaviour {
  NIMBRA_COMPONENT(Leaver)
 public:
  void onDestroy() override {
    // The world's attachments are still there while its scenes go.
    events().push_back(world().findAttachment<Notes>() ? "leaver saw notes" : "leaver saw none");
  }
};

TEST(WorldAttachment, OnePerWorldDroppedAfterTheScenesAndNeverSeenByTheNextWorld) {
  events().clear();
  {
    eng::World world;
    EXPECT_EQ(world.findAttachment<Notes>(), nullptr);
    world.attachment<Notes>().value = 5;
    EXPECT_EQ(&world.attachment<Notes>(), world.findAttachment<Notes>());
    EXPECT_EQ(world.attachment<Notes>().value, 5);
    world.registerScene(1, "One",
                        [](eng::Scene& s) { s.createObject("L").addComponent<Leaver>(); });
    world.loadSceneAsync(1);
    world.step();
  }
  EXPECT_EQ(events(), (std::vector<std::string>{"leaver saw notes", "notes dropped"}));
  eng::World next;
  EXPECT_EQ(next.findAttachment<Notes>(), nullptr);
  EXPECT_EQ(next.attachment<Notes>().value, 0);
}

}  // namespace
