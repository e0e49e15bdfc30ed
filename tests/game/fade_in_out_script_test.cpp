// The next-letter hint: resting faint, flashing on a take, settling brighter, the dark star.
#include "game/levels/fade_in_out_script.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/ui/ui.h"
#include "engine/world.h"

namespace {

// Runs a FadeInOutScript on an image in a small scene, with or without a dark star, and reads the
// image's alpha after stepping 1/60 s frames. A take is played by calling fadeInOutAction; the
// flash then runs by itself over the following frames, so each check depends on how many have
// passed.
struct Hint {
  std::unique_ptr<eng::World> world = std::make_unique<eng::World>();
  FadeInOutScript* hint = nullptr;
  eng::Object* star = nullptr;

  explicit Hint(bool withStar) {
    world->registerScene(4, "Hint", [this, withStar](eng::Scene& s) {
      eng::Object& o = s.createObject("NextLetterImg1");
      o.addComponent<eng::ui::RectTransform>();
      o.addComponent<eng::ui::Image>().color = {1, 0.5f, 0.2f, 1};
      hint = &o.addComponent<FadeInOutScript>();
      if (withStar) {
        star = &s.createObject("Star");
        star->addComponent<eng::ui::RectTransform>();
        star->addComponent<eng::ui::Image>();
        hint->starInDark = star;
      }
    });
    world->loadSceneAsync(4);
    frames(2);
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) world->step(1.0 / 60.0);
  }
  float alpha() const { return hint->image->color.a; }
};

TEST(FadeInOutScript, RestsFaintFlashesOnATakeAndSettlesJustBelowTakenAlpha) {
  Hint h(false);
  EXPECT_FLOAT_EQ(h.alpha(), 0.1f);
  EXPECT_FLOAT_EQ(h.hint->image->color.r, 1.0f) << "the colour stays, only its alpha fades";
  h.hint->fadeInOutAction(-1);
  float peak = 0;
  for (int i = 0; i < 60; ++i) {
    h.frames(1);
    peak = std::max(peak, h.alpha());
  }
  EXPECT_GE(peak, 1.0f);
  // Four more seconds let the flash die down to its resting level, between 0.55 and 0.6.
  h.frames(60 * 2 + 60 * 2);
  EXPECT_LT(h.alpha(), 0.6f);
  EXPECT_GT(h.alpha(), 0.55f);
  EXPECT_FLOAT_EQ(h.hint->rotConst, 200) << "no star, no spin";

  // A take while the flash is still fading turns it upwards again rather than starting another.
  h.hint->fadeInOutAction(-1);
  h.frames(40);
  EXPECT_GE(h.alpha(), 0.99f);
  // Waits until the alpha is clearly falling, for at most 8 s, so that the next take arrives in
  // the middle of a fade.
  for (int i = 0; i < 60 * 8 && h.alpha() > 0.9f; ++i) h.frames(1);
  float falling = h.alpha();
  ASSERT_LT(falling, 0.91f);
  h.hint->fadeInOutAction(-1);
  h.frames(3);
  EXPECT_GT(h.alpha(), falling);
  // A single running routine shows that the second take reused the flash already under way.
  EXPECT_EQ(h.world->runningRoutineCount(), 1u);
}

TEST(FadeInOutScript, DarkStarSpinsFastWhileFlashingAndBackAtRest) {
  Hint h(true);
  h.hint->fadeInOutAction(-1);
  // The flag is set within the call itself, before any frame has run.
  EXPECT_TRUE(h.hint->isDarkStarActiveTaken);
  h.frames(5);
  EXPECT_FLOAT_EQ(h.hint->rotConst, 1000);
  EXPECT_NE(h.star->transform().localEulerAngles().z, 0.0f);
  EXPECT_FLOAT_EQ(h.star->getComponent<eng::ui::Image>()->color.a, h.alpha());
  h.frames(60 * 5);
  EXPECT_FLOAT_EQ(h.hint->rotConst, 200);
}

}  // namespace
