// Profile pictures of any shape: the sprite covers the whole texture and the fitter keeps its shape.
#include <gtest/gtest.h>

#include "engine/render/image.h"
#include "engine/render/texture.h"
#include "engine/ui/ui.h"
#include "engine/world.h"
#include "game/core/unit_class.h"

TEST(UnitClassPictures, SpriteCoversTheTextureAndFitterTakesItsShape) {
  auto wide = eng::Texture::fromImage(eng::Image(300, 150), "wide");
  auto sprite = UnitClass::SpriteFromTexture(wide);
  ASSERT_TRUE(sprite);
  EXPECT_EQ(sprite->rect(), (eng::PixelRect{0, 0, 300, 150}));
  // The pivot is a fraction of the sprite's size, so 0.5 and 0.5 is its centre.
  EXPECT_EQ(sprite->pivot(), (eng::Vec2{0.5f, 0.5f}));
  EXPECT_EQ(sprite->pixelsPerUnit(), 100.0f);
  EXPECT_FALSE(UnitClass::SpriteFromTexture(nullptr));

  eng::World world;
  world.registerScene(0, "s", [](eng::Scene& s) {
    auto& o = s.createObject("profImg");
    o.addComponent<eng::ui::RectTransform>();
    o.addComponent<eng::ui::Image>();
    // Neither call below yields 0.3, so each check proves that the ratio was really set.
    o.addComponent<eng::ui::AspectRatioFitter>().aspectRatio = 0.3f;
  });
  world.loadSceneAsync(0);
  // The object can be looked up only once the scene has been loaded, hence the step first.
  world.step();
  auto* img = world.find("profImg")->getComponent<eng::ui::Image>();
  auto* fitter = world.find("profImg")->getComponent<eng::ui::AspectRatioFitter>();
  UnitClass::confAspectRatioFitter(*img, wide);
  // 300 / 150 = 2, width over height.
  EXPECT_FLOAT_EQ(fitter->aspectRatio, 2.0f);
  // Without a texture the ratio falls back to a square instead of keeping the last picture's 2.
  UnitClass::confAspectRatioFitter(*img, nullptr);
  EXPECT_FLOAT_EQ(fitter->aspectRatio, 1.0f);
}
