// Drawing: where sprites land through the camera, what covers what, masks, text, screenshots and
// the null backend. Every picture test runs on each drawing backend this machine has, offscreen.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/log.h"
#include "engine/render/image.h"
#include "engine/render/renderer.h"
#include "engine/render/sprite_renderer.h"
#include "engine/render/text_mesh.h"
#include "engine/render/texture.h"
#include "engine/world.h"
#include "render_test_support.h"

using namespace eng;
using namespace render_test;
namespace fs = std::filesystem;

namespace {

// Captures log lines while alive.
struct SceneFixture {
  PngFolder dir{"nimbra_render_"};
  World world;
  Scene* scene = nullptr;

  SceneFixture() {
    world.camera().background = BACKGROUND;
    world.registerScene(0, "test", [](Scene&) {});
    world.loadSceneAsync(0);
    world.step();
    scene = world.sceneByBuildIndex(0);
  }
  ~SceneFixture() { Texture::clearCache(); }

  // A texture written as a PNG file and loaded back through the cache, as content loads art.
  std::shared_ptr<Texture> png(const std::string& name, const Image& img) {
    fs::path p = dir.path / (name + ".png");
    std::string err;
    EXPECT_TRUE(savePng(img, p, true, &err)) << err;
    auto t = Texture::load(p, &err);
    EXPECT_TRUE(t) << err;
    return t;
  }
  std::shared_ptr<const Sprite> solid(const std::string& name, int w, int h, Color c,
                                      Vec2 pivot = {0.5f, 0.5f}) {
    return Sprite::create(png(name, Image(w, h, c)), {}, pivot);
  }
  SpriteRenderer& sprite(const std::string& name, std::shared_ptr<const Sprite> s, Vec3 pos,
                         int order = 0) {
    auto& o = scene->createObject(name);
    o.transform().setLocalPosition(pos);
    auto& r = o.addComponent<SpriteRenderer>();
    r.sprite = std::move(s);
    r.sortingOrder = order;
    return r;
  }
  // The colour drawn at a world point.
  Color at(const Image& img, Vec2 w) {
    Vec2 px = world.camera().worldToScreen(w);
    return img.pixel(static_cast<int>(px.x), img.height - 1 - static_cast<int>(px.y));
  }
};

class Drawing : public OnEachBackend<SceneFixture> {};

TEST_P(Drawing, SpriteLandsWhereTheCameraPutsItAndTheScreenshotShowsIt) {
  // 100 px at 100 px per unit is one unit: 192 picture pixels with the camera's size 5 on 1920.
  sprite("red", solid("red", 100, 100, RED), {1, 2, 0});
  Image img = frame();
  ASSERT_EQ(img.width, 1080);
  ASSERT_EQ(img.height, 1920);
  EXPECT_EQ(world.camera().screenWidth(), 1080);
  EXPECT_EQ(world.camera().screenHeight(), 1920);
  EXPECT_TRUE(near(at(img, {1, 2}), RED));
  EXPECT_TRUE(near(at(img, {1.45f, 2.45f}), RED));
  EXPECT_TRUE(near(at(img, {1.55f, 2}), BACKGROUND));
  EXPECT_TRUE(near(at(img, {1, 1.45f}), BACKGROUND));
  EXPECT_TRUE(near(img.pixel(0, 0), BACKGROUND));
  EXPECT_EQ(renderer->stats().renderables, 1);

  fs::path shot = dir.path / "shot.png";
  std::string err;
  ASSERT_TRUE(renderer->screenshot(shot, &err)) << err;
  Image back = loadImage(shot, &err);
  ASSERT_EQ(back.width, 1080) << err;
  ASSERT_EQ(back.height, 1920);
  int reds = 0;
  for (int y = 0; y < back.height; y += 4)
    for (int x = 0; x < back.width; x += 4) reds += near(back.pixel(x, y), RED) ? 1 : 0;
  // About 192 x 192 picture pixels, sampled every fourth pixel each way.
  EXPECT_NEAR(reds, 48 * 48, 150);
  EXPECT_TRUE(near(at(back, {1, 2}), RED));
  EXPECT_TRUE(near(back.pixel(5, 5), BACKGROUND));
}

TEST_P(Drawing, TransformPivotFlipRegionAndTintShape) {
  // A wide bar turned a quarter: tall afterwards.
  auto& bar = sprite("bar", solid("bar", 100, 20, RED), {-2, 0, 0});
  bar.transform().setLocalEulerAngles({0, 0, 90});
  // Doubled in x by the parent's scale.
  auto& parent = scene->createObject("parent");
  parent.transform().setLocalPosition({2, -3, 0});
  parent.transform().setLocalScale({2, 1, 1});
  auto& child = sprite("child", solid("green", 50, 50, GREEN), {0, 0, 0});
  child.object().setParent(&parent, false);
  // Pivot at the bottom-left corner: the sprite lies up and right of its position.
  sprite("corner", solid("blue", 50, 50, BLUE, {0, 0}), {-2, -3, 0});
  // Left half green, right half blue; flipped the halves swap.
  Image halves(100, 50, GREEN);
  for (int y = 0; y < 50; ++y)
    for (int x = 50; x < 100; ++x) halves.setPixel(x, y, BLUE);
  auto& flipped = sprite("flipped", Sprite::create(png("halves", halves)), {2, 3, 0});
  flipped.flipX = true;
  // Only the blue right half as a region of the same texture.
  sprite("region", Sprite::create(png("halves", halves), {50, 0, 50, 50}), {-2, 3, 0});
  // Half-transparent green tint over the background.
  auto& tinted = sprite("tinted", solid("white", 50, 50, Color::white()), {0, 4, 0});
  tinted.color = {0, 1, 0, 0.5f};

  Image img = frame();
  EXPECT_TRUE(near(at(img, {-2, 0.4f}), RED));
  EXPECT_TRUE(near(at(img, {-1.6f, 0}), BACKGROUND));
  EXPECT_TRUE(near(at(img, {2.4f, -3}), GREEN));  // 0.25 half-width doubled to 0.5
  EXPECT_TRUE(near(at(img, {2.6f, -3}), BACKGROUND));
  EXPECT_TRUE(near(at(img, {2, -2.7f}), BACKGROUND));
  EXPECT_TRUE(near(at(img, {-1.6f, -2.6f}), BLUE));
  EXPECT_TRUE(near(at(img, {-2.1f, -2.9f}), BACKGROUND));
  EXPECT_TRUE(near(at(img, {1.7f, 3}), BLUE));
  EXPECT_TRUE(near(at(img, {2.3f, 3}), GREEN));
  EXPECT_TRUE(near(at(img, {-2, 3}), BLUE));
  Color half{0.05f, 0.55f, 0.15f, 1};
  EXPECT_TRUE(near(at(img, {0, 4}), half, 0.04f));
}

TEST_P(Drawing, SortingOrderThenDepthThenCreationDecideWhatIsOnTop) {
  auto& first = sprite("first", solid("red", 100, 100, RED), {0, 0, 0});
  auto& second = sprite("second", solid("blue", 100, 100, BLUE), {0, 0, 0});
  struct Case {
    int firstOrder, secondOrder;
    float firstZ, secondZ;
    Color top;
  };
  const Case cases[] = {
      {0, 0, 0, 0, BLUE},  // same order and depth: the later one
      {1, 0, 0, 0, RED},   // higher sorting order wins over creation
      {0, 1, 0, 0, BLUE},
      {0, 0, -1, 0, RED},  // nearer the camera (smaller z) is on top among equals
      {0, 0, 0, 5, RED},
      {0, 1, -5, 0, BLUE},  // sorting order wins over depth
  };
  for (const Case& c : cases) {
    first.sortingOrder = c.firstOrder;
    second.sortingOrder = c.secondOrder;
    first.transform().setLocalPosition({0, 0, c.firstZ});
    second.transform().setLocalPosition({0, 0, c.secondZ});
    Image img = frame();
    EXPECT_TRUE(near(at(img, {0, 0}), c.top)) << "orders " << c.firstOrder << "/" << c.secondOrder
                                              << " z " << c.firstZ << "/" << c.secondZ;
  }
  // Hidden, disabled and destroyed sprites are not drawn.
  second.object().setActive(false);
  EXPECT_TRUE(near(at(frame(), {0, 0}), RED));
  first.setEnabled(false);
  EXPECT_TRUE(near(at(frame(), {0, 0}), BACKGROUND));
  second.object().setActive(true);
  world.destroy(second.object());
  world.step();
  EXPECT_TRUE(near(at(frame(), {0, 0}), BACKGROUND));
  EXPECT_EQ(renderer->stats().renderables, 0);
}

TEST_P(Drawing, MaskedSpritesShowOnlyInsideTheirMaskAndRange) {
  // The mask's sprite is opaque on its left half, clear on the next quarter and half
  // transparent on the last.
  Image shape(100, 100, Color::clear());
  for (int y = 0; y < 100; ++y) {
    for (int x = 0; x < 50; ++x) shape.setPixel(x, y, Color::white());
    for (int x = 75; x < 100; ++x) shape.setPixel(x, y, {1, 1, 1, 0.5f});
  }
  auto& maskObj = scene->createObject("mask");
  auto& mask = maskObj.addComponent<SpriteMask>();
  mask.sprite = Sprite::create(png("shape", shape));

  auto& inside = sprite("inside", solid("red", 300, 100, RED), {0, 0, 0}, 1);
  inside.maskInteraction = SpriteMaskInteraction::VisibleInsideMask;
  auto& plain = sprite("plain", solid("blue", 50, 50, BLUE), {0, 2, 0}, 1);
  auto& cover = sprite("cover", solid("green", 20, 20, GREEN), {-0.25f, 0, 0}, 2);

  Image img = frame();
  EXPECT_TRUE(near(at(img, {-0.3f, 0.3f}), RED));      // masked sprite over the opaque half
  EXPECT_TRUE(near(at(img, {0.12f, 0}), BACKGROUND));  // over the clear quarter
  EXPECT_TRUE(near(at(img, {0.4f, 0}), Color::lerp(BACKGROUND, RED, 0.5f), 0.04f));
  EXPECT_TRUE(near(at(img, {1.2f, 0}), BACKGROUND));  // beyond the mask
  EXPECT_TRUE(near(at(img, {-1.2f, 0}), BACKGROUND));
  EXPECT_TRUE(near(at(img, {0, 2}), BLUE));        // unmasked sprites are untouched
  EXPECT_TRUE(near(at(img, {-0.25f, 0}), GREEN));  // and keep their place in the order
  EXPECT_EQ(renderer->stats().maskGroups, 1);

  // A custom range leaves sprites outside it unseen (they show only inside a mask).
  mask.isCustomRangeActive = true;
  mask.backSortingOrder = 1;
  mask.frontSortingOrder = 3;
  img = frame();
  EXPECT_TRUE(near(at(img, {-0.3f, 0.3f}), BACKGROUND));
  inside.sortingOrder = 3;
  cover.object().setActive(false);
  img = frame();
  EXPECT_TRUE(near(at(img, {-0.3f, 0.3f}), RED));
  EXPECT_TRUE(near(at(img, {0.12f, 0}), BACKGROUND));

  // Moving the mask moves the window onto the masked sprite.
  maskObj.transform().setLocalPosition({1, 0, 0});
  img = frame();
  EXPECT_TRUE(near(at(img, {-0.3f, 0.3f}), BACKGROUND));
  EXPECT_TRUE(near(at(img, {0.7f, 0.3f}), RED));

  // Without any mask the masked sprite is not drawn at all.
  maskObj.setActive(false);
  EXPECT_TRUE(near(at(frame(), {0.7f, 0.3f}), BACKGROUND));
  (void)plain;
}

TEST_P(Drawing, WorldTextIsDrawnInsideItsBounds) {
  if (!fs::exists(TextMesh::DEFAULT_FONT)) GTEST_SKIP() << "no font at " << TextMesh::DEFAULT_FONT;
  world.camera().background = Color::black();
  auto& o = scene->createObject("label");
  o.transform().setLocalPosition({0, -2, 0});
  auto& t = o.addComponent<TextMesh>();
  t.text = "NIMBRA\n123";
  t.fontSize = 80;
  t.color = {1, 1, 0, 1};
  Bounds b = t.bounds();
  EXPECT_GT(b.size().x, 2.0f);
  EXPECT_GT(b.size().y, 1.0f);
  EXPECT_NEAR(b.center().x, 0, 0.05f);
  EXPECT_NEAR(b.center().y, -2, 0.05f);

  Image img = frame();
  // Glyph edges are rasterised at the picture's size, the bounds measured at the text's own.
  Bounds loose{b.min - Vec3{0.05f, 0.05f, 0}, b.max + Vec3{0.05f, 0.05f, 0}};
  int inside = 0, outside = 0;
  for (int y = 0; y < img.height; y += 2)
    for (int x = 0; x < img.width; x += 2) {
      Color c = img.pixel(x, y);
      if (c.r < 0.5f) continue;
      EXPECT_LT(c.b, 0.2f);  // yellow
      Vec2 w = world.camera().screenToWorld(
          {static_cast<float>(x), static_cast<float>(img.height - 1 - y)});
      (loose.contains(w) ? inside : outside)++;
    }
  EXPECT_GT(inside, 500);
  EXPECT_EQ(outside, 0);
}

TEST_P(Drawing, BrokenArtDrawsNothingAndSaysWhy) {
  LogCapture log;
  // A PNG header that promises 8 x 8 pixels and then ends.
  fs::path p = dir.path / "truncated.png";
  {
    Image img(8, 8, RED);
    auto bytes = encodePng(img);
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), 40);
  }
  auto t = Texture::load(p);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->width(), 8);
  sprite("broken", Sprite::create(t), {0, 0, 0});
  Image img = frame();
  EXPECT_TRUE(near(at(img, {0, 0}), BACKGROUND));
  EXPECT_TRUE(log.contains("truncated.png"));
}

INSTANTIATE_TEST_SUITE_P(Render, Drawing, everyBackend(), backendTestName);

// ---------------------------------------------------------------- without a backend

struct RenderBasics : ::testing::Test, SceneFixture {};

TEST_F(RenderBasics, AutoPicksAGlBackendOffscreenWhenThereIsOne) {
  LogCapture log;
  auto r = Renderer::create(world);
  ASSERT_TRUE(r);
  EXPECT_NE(r->backend(), RenderBackend::Null);
  EXPECT_NE(r->backend(), RenderBackend::Auto);
  EXPECT_TRUE(log.contains(std::string("renderer: ") + std::string(r->backendName())));
  if (r->backend() != RenderBackend::Software) {
    EXPECT_TRUE(r->masksComposedOnGpu());
  }
}

TEST_F(RenderBasics, NullBackendDrawsNothingAndNeverReadsThePixels) {
  LogCapture log;
  RendererOptions o;
  o.backend = RenderBackend::Null;
  auto r = Renderer::create(world, o);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->backend(), RenderBackend::Null);
  // Pixel data that is broken past the header: only decoding it would notice.
  fs::path p = dir.path / "lazy.png";
  {
    auto bytes = encodePng(Image(8, 8, RED));
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), 40);
  }
  for (int i = 0; i < 50; ++i) sprite("s", Sprite::create(Texture::load(p)), {0, 0, 0});
  for (int i = 0; i < 3; ++i) world.step();
  EXPECT_EQ(r->stats().renderables, 0);
  EXPECT_EQ(r->stats().drawCalls, 0);
  EXPECT_EQ(r->stats().texturesUploaded, 0);
  EXPECT_FALSE(log.contains("lazy.png"));
  EXPECT_TRUE(r->readPixels().empty());
  std::string err;
  EXPECT_FALSE(r->screenshot(dir.path / "x.png", &err));
  EXPECT_NE(err.find("null"), std::string::npos) << err;
  EXPECT_FALSE(fs::exists(dir.path / "x.png"));
}

TEST_F(RenderBasics, ScreenshotToAPathThatCannotBeWrittenIsAnError) {
  auto r = Renderer::create(world);
  ASSERT_TRUE(r);
  world.step();
  fs::create_directories(dir.path / "adir");
  const fs::path bad[] = {dir.path / "missing" / "deeper" / "shot.png", dir.path / "adir",
                          "/proc/nimbra-shot.png"};
  for (const fs::path& p : bad) {
    std::string err;
    EXPECT_FALSE(r->screenshot(p, &err)) << p;
    EXPECT_NE(err.find(p.string()), std::string::npos) << err;
  }
  EXPECT_TRUE(fs::is_directory(dir.path / "adir"));
  EXPECT_FALSE(fs::exists(dir.path / "adir.part"));
  EXPECT_FALSE(fs::exists(dir.path / "missing"));
}

TEST_F(RenderBasics, TexturesLoadThroughTheCacheAndBadFilesAreErrors) {
  auto a = png("a", Image(4, 2, RED));
  ASSERT_TRUE(a);
  EXPECT_EQ(a->width(), 4);
  EXPECT_EQ(a->height(), 2);
  EXPECT_EQ(Texture::load(dir.path / "a.png"), a);
  EXPECT_EQ(Texture::load(dir.path / "." / "a.png"), a);
  EXPECT_TRUE(near(a->image().pixel(3, 1), RED));

  LogCapture log;
  std::ofstream(dir.path / "text.png") << "not a picture at all";
  const fs::path bad[] = {dir.path / "none.png", dir.path / "text.png", dir.path};
  for (const fs::path& p : bad) {
    std::string err;
    EXPECT_FALSE(Texture::load(p, &err)) << p;
    EXPECT_NE(err.find(p.string()), std::string::npos) << err;
  }
  EXPECT_EQ(log.lines.size(), 3u);
}

TEST_F(RenderBasics, SpriteBoundsFollowPivotScaleAndRotation) {
  auto s = Sprite::create(png("w", Image(200, 100, RED)), {}, {0.25f, 0}, 100);
  Bounds local = s->bounds();
  EXPECT_FLOAT_EQ(local.min.x, -0.5f);
  EXPECT_FLOAT_EQ(local.max.x, 1.5f);
  EXPECT_FLOAT_EQ(local.min.y, 0);
  EXPECT_FLOAT_EQ(local.max.y, 1);

  auto& r = sprite("s", s, {1, 1, 2});
  r.transform().setLocalScale({2, 3, 1});
  Bounds b = r.bounds();
  EXPECT_NEAR(b.min.x, 0, 1e-4f);
  EXPECT_NEAR(b.max.x, 4, 1e-4f);
  EXPECT_NEAR(b.max.y, 4, 1e-4f);
  EXPECT_FLOAT_EQ(b.min.z, 2);
  r.transform().setLocalEulerAngles({0, 0, 90});
  b = r.bounds();
  EXPECT_NEAR(b.min.x, -2, 1e-4f);
  EXPECT_NEAR(b.max.x, 1, 1e-4f);
  EXPECT_NEAR(b.min.y, 0, 1e-4f);
  EXPECT_NEAR(b.max.y, 4, 1e-4f);
}

TEST_F(RenderBasics, CopiesOfDrawnObjectsAreDrawnToo) {
  auto r = Renderer::create(world);
  ASSERT_TRUE(r);
  auto& tpl = world.createTemplate("tpl");
  tpl.addComponent<SpriteRenderer>().sprite = solid("red", 50, 50, RED);
  world.step();
  EXPECT_EQ(r->stats().renderables, 0) << "templates are not drawn";
  auto& copy = world.instantiate(tpl);
  copy.transform().setLocalPosition({1, 1, 0});
  world.step();
  EXPECT_EQ(r->stats().renderables, 1);
  EXPECT_TRUE(near(at(r->readPixels(), {1, 1}), RED));
}

TEST(RenderLetterbox, WindowPointsMapToPicturePixelsFromTheBottomLeft) {
  const Vec2 picture{1080, 1920};
  struct Case {
    Vec2 window, point, want;
  };
  const Case cases[] = {
      {{540, 960}, {270, 480}, {540, 960}},  // half size, centre
      {{540, 960}, {0, 0}, {0, 1920}},       // window top-left is the picture's top-left
      {{540, 960}, {540, 960}, {1080, 0}},
      {{1000, 960}, {230, 960}, {0, 0}},      // bars left and right: 230 points each
      {{1000, 960}, {100, 480}, {0, 960}},    // on a bar: clamped to the edge
      {{540, 2000}, {270, 40}, {540, 1920}},  // bars above and below: 40 points each
  };
  for (const Case& c : cases) {
    Vec2 got = letterboxToScreen(c.point, c.window, picture);
    EXPECT_NEAR(got.x, c.want.x, 0.01f) << c.window.x << "x" << c.window.y;
    EXPECT_NEAR(got.y, c.want.y, 0.01f) << c.window.x << "x" << c.window.y;
  }
}

}  // namespace
