// The real screens drawn with draw calls joined across the pieces between them and without: the
// same picture to the last bit, in fewer calls.
#include <memory>
#include <string>

#include "content/endless_fixture.h"
#include "engine/render/renderer.h"

namespace {

class JoinedDrawCalls : public EndlessRun {
 protected:
  // The screen as it is now, drawn by a renderer that joins calls and by one that does not.
  void expectSamePictureInFewerCalls(const char* screen) {
    std::unique_ptr<eng::Renderer> renderers[2];
    eng::Image pictures[2];
    int calls[2] = {0, 0};
    for (int i = 0; i < 2; ++i) {
      eng::RendererOptions o;
      o.drawEveryFrame = false;
      o.joinDrawCalls = i == 0;
      std::string error;
      renderers[i] = eng::Renderer::create(*world, o, &error);
      if (!renderers[i]) GTEST_SKIP() << "no drawing backend: " << error;
      renderers[i]->render();  // the first picture uploads the textures and rasterises the texts
      renderers[i]->render();
      pictures[i] = renderers[i]->readPixels();
      calls[i] = renderers[i]->stats().drawCalls;
    }
    ASSERT_FALSE(pictures[0].empty()) << screen;
    EXPECT_EQ(pictures[0].rgba, pictures[1].rgba) << screen << ": the pictures differ";
    EXPECT_LT(calls[0], calls[1]) << screen;
  }
};

TEST_F(JoinedDrawCalls, TheLevelMapAndAnEndlessRunWithItsRainbowsLookTheSame) {
  newWorld();
  content::registerScenes(*world);
  openFirstScene();
  click("PlayBtn");
  frames(90);
  ASSERT_NE(world->sceneByBuildIndex(3), nullptr);
  expectSamePictureInFewerCalls("the level map");

  world.reset();
  startRun();
  riseSafely(20);  // letters with rainbows, comets and portals on the screen
  expectSamePictureInFewerCalls("an endless run");
}

}  // namespace
