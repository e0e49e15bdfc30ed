// The user interface, particles and animated drawing components on the picture: where panels,
// fills, texts, buttons and clipped strips land over the world, particles in the sprites' order,
// the real text measures a renderer installs, and clips driving every drawing component.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/animator.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/particles.h"
#include "engine/render/image.h"
#include "engine/render/renderer.h"
#include "engine/render/sprite_renderer.h"
#include "engine/render/text_mesh.h"
#include "engine/render/texture.h"
#include "engine/render/ui_painter.h"
#include "engine/ui/ui.h"
#include "engine/world.h"
#include "render_test_support.h"

using namespace eng;
using namespace render_test;
namespace fs = std::filesystem;

namespace {

constexpr Color PANEL{0.2f, 0.6f, 0.9f, 1};
constexpr Color ORANGE{1, 0.5f, 0, 1};
constexpr Color BUTTON{0.9f, 0.9f, 0.9f, 1};

// A loaded scene with scripted touches, an event system and PNGs written to a fresh folder.
struct UiWorld {
  PngFolder dir{"nimbra_ui_render_"};
  World world;
  std::shared_ptr<ScriptedInput> input = std::make_shared<ScriptedInput>();
  Scene* scene = nullptr;

  UiWorld() {
    world.input().setBackend(input);
    world.camera().background = BACKGROUND;
    world.registerScene(0, "ui", [](Scene&) {});
    world.loadSceneAsync(0);
    world.step();
    scene = world.sceneByBuildIndex(0);
    scene->createObject("EventSystem").addComponent<ui::EventSystem>();
  }
  ~UiWorld() { Texture::clearCache(); }

  std::string png(const std::string& name, const Image& img) {
    fs::path p = dir.path / (name + ".png");
    std::string err;
    EXPECT_TRUE(savePng(img, p, true, &err)) << err;
    return p.string();
  }
  SpriteRenderer& sprite(const std::string& name, Vec3 pos, int px, Color c, int order = 0) {
    auto& o = scene->createObject(name);
    o.transform().setLocalPosition(pos);
    auto& r = o.addComponent<SpriteRenderer>();
    r.sprite = Sprite::create(Texture::load(png(name, Image(px, px, c))));
    r.sortingOrder = order;
    return r;
  }
  Object& canvas(const std::string& name, int order = 0) {
    Object& o = scene->createObject(name);
    o.addComponent<ui::RectTransform>();
    o.addComponent<ui::Canvas>().sortingOrder = order;
    return o;
  }
  // Anchored at the parent's centre; on the 1080x1920 reference screen a canvas unit is a pixel.
  Object& element(Object& parent, const std::string& name, Vec2 pos, Vec2 size) {
    Object& o = scene->createObject(name, &parent);
    auto& rt = o.addComponent<ui::RectTransform>();
    rt.anchoredPosition = pos;
    rt.sizeDelta = size;
    return o;
  }
  ui::Image& image(Object& parent, const std::string& name, Vec2 pos, Vec2 size, Color c) {
    auto& img = element(parent, name, pos, size).addComponent<ui::Image>();
    img.color = c;
    return img;
  }
  ui::Text& text(Object& parent, const std::string& name, Vec2 pos, Vec2 size, const std::string& s,
                 int fontSize, Color c) {
    auto& t = element(parent, name, pos, size).addComponent<ui::Text>();
    t.text = s;
    t.fontSize = fontSize;
    t.color = c;
    t.alignment = ui::TextAnchor::MiddleCenter;
    return t;
  }
};

// A picture pixel from the bottom-left, as the user interface places things.
Color px(const Image& img, float x, float y) {
  return img.pixel(static_cast<int>(x), img.height - 1 - static_cast<int>(y));
}

// Pixels inside / outside a screen rectangle (bottom-left origin) that pass `is`, scanning a
// margin around it.
struct Census {
  int inside = 0, outside = 0, upperHalf = 0, lowerHalf = 0;
};
template <class Pred>
Census census(const Image& img, ui::Rect r, float margin, Pred is) {
  Census c;
  for (int y = static_cast<int>(r.y - margin); y < r.y + r.height + margin; ++y)
    for (int x = static_cast<int>(r.x - margin); x < r.x + r.width + margin; ++x) {
      if (x < 0 || y < 0 || x >= img.width || y >= img.height) continue;
      if (!is(px(img, static_cast<float>(x), static_cast<float>(y)))) continue;
      bool in = x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
      (in ? c.inside : c.outside)++;
      if (in) (y >= r.y + r.height / 2 ? c.upperHalf : c.lowerHalf)++;
    }
  return c;
}

bool fontsAvailable() {
  return fs::exists(TextMesh::DEFAULT_FONT);
}

class UiDrawing : public OnEachBackend<UiWorld> {};

TEST_P(UiDrawing, PanelsFillsTextsButtonsAndClipsLandOverTheWorld) {
  if (!fontsAvailable()) GTEST_SKIP() << "no font at " << TextMesh::DEFAULT_FONT;
  // The world under it all: a red block 768 px wide round the centre on a very high order, and
  // green particles on top of it, partly under the panel.
  sprite("World", {0, 0, 0}, 400, RED, 1000);
  auto& fx = scene->createObject("Sparks");
  fx.transform().setLocalPosition({-1.8f, 200 / 192.0f, 0});
  auto& ps = fx.addComponent<ParticleSystem>();
  ps.playOnAwake = false;
  ps.rateOverTime = 0;
  ps.shape = ParticleShape::Point;
  ps.startSpeed = 0;
  ps.startSize = 1.5f;
  ps.startColor = GREEN;
  ps.sortingOrder = 1001;

  Object& canvas = this->canvas("Canvas");
  image(canvas, "Panel", {0, 200}, {500, 200}, PANEL);                   // x 290..790, y 1060..1260
  ui::Image& fill = image(canvas, "Fill", {0, -500}, {400, 80}, GREEN);  // x 340..740
  fill.sprite = png("white", Image(64, 16, Color::white()));
  fill.type = ui::ImageType::Filled;
  fill.fillMethod = ui::FillMethod::Horizontal;
  fill.fillOrigin = static_cast<int>(ui::OriginHorizontal::Left);
  fill.fillAmount = 0.5f;
  // Too long for one line at this width: it wraps into two.
  ui::Text& label = text(canvas, "Label", {0, 700}, {420, 240}, "NIMBRA ROCKET", 80, {1, 1, 0, 1});
  ui::Image& buttonImage = image(canvas, "Button", {0, -750}, {300, 120}, BUTTON);
  buttonImage.object().addComponent<ui::Button>();
  text(buttonImage.object(), "ButtonLabel", {0, 0}, {300, 120}, "GO", 80, {0.1f, 0.1f, 0.1f, 1});
  Object& viewport = element(canvas, "Viewport", {-380, -700}, {200, 100});  // x 60..260
  viewport.addComponent<ui::RectMask2D>();
  image(viewport, "Strip", {0, 0}, {600, 100}, BLUE);
  // Drawn first although made later: its canvas sorts below.
  Object& back = this->canvas("Back", -1);
  image(back, "Under", {0, 200}, {700, 300}, ORANGE);  // x 190..890, y 1010..1310

  world.step();
  ps.emit(20);
  Image img = frame();

  EXPECT_TRUE(near(px(img, 540, 1160), PANEL)) << "the panel over the world and the back canvas";
  EXPECT_TRUE(near(px(img, 540, 1290), ORANGE)) << "the back canvas over the world";
  EXPECT_TRUE(near(px(img, 540, 1330), RED)) << "the world where no canvas draws";
  EXPECT_TRUE(near(px(img, 170, 1160), GREEN)) << "particles over the sprite";
  EXPECT_TRUE(near(px(img, 320, 1160), PANEL)) << "the panel over the particles";
  EXPECT_TRUE(near(px(img, 80, 1400), BACKGROUND));

  // The fill stops at half its width.
  EXPECT_TRUE(near(px(img, 350, 460), GREEN));
  EXPECT_TRUE(near(px(img, 530, 460), GREEN));
  EXPECT_TRUE(near(px(img, 550, 460), BACKGROUND));
  EXPECT_TRUE(near(px(img, 730, 460), BACKGROUND));

  // The label's pixels lie inside its rectangle, on two lines.
  auto yellow = [](Color c) { return c.r > 0.5f && c.g > 0.5f && c.b < 0.3f; };
  Census words = census(img, {330, 1540, 420, 240}, 100, yellow);
  EXPECT_GT(words.inside, 2000);
  EXPECT_EQ(words.outside, 0);
  EXPECT_GT(words.upperHalf, 500);
  EXPECT_GT(words.lowerHalf, 500);

  // The button with its dark label in the middle; pressed, it takes the pressed tint.
  auto dark = [](Color c) { return c.r < 0.3f && c.g < 0.3f && c.b < 0.3f; };
  EXPECT_TRUE(near(px(img, 400, 160), BUTTON));
  Census go = census(img, {390, 150, 300, 120}, 0, dark);
  EXPECT_GT(go.inside, 500);
  input->touchBegin({420, 200});
  img = frame();
  EXPECT_TRUE(near(px(img, 400, 160), {0.9f * 0.784f, 0.9f * 0.784f, 0.9f * 0.784f, 1}));
  input->touchEnd();

  // The strip is cut at its viewport's edges.
  EXPECT_TRUE(near(px(img, 70, 260), BLUE));
  EXPECT_TRUE(near(px(img, 250, 260), BLUE));
  EXPECT_TRUE(near(px(img, 275, 260), BACKGROUND));
  EXPECT_TRUE(near(px(img, 40, 260), BACKGROUND));
  EXPECT_TRUE(near(px(img, 150, 320), BACKGROUND));

  // The screenshot holds the user interface too.
  fs::path shot = dir.path / "ui.png";
  std::string err;
  ASSERT_TRUE(renderer->screenshot(shot, &err)) << err;
  Image back2 = loadImage(shot, &err);
  ASSERT_FALSE(back2.empty()) << err;
  EXPECT_TRUE(near(px(back2, 540, 1160), PANEL));
  EXPECT_TRUE(near(px(back2, 350, 460), GREEN));
  EXPECT_EQ(renderer->stats().uiItems, 7);
  (void)label;
}

TEST_P(UiDrawing, SlicedPanelsKeepThePicturesCorners) {
  // A 48 px picture: green 16 px corners round a blue cross. Stretched whole onto the panel its
  // corners would cover a third of it each way.
  Image art(48, 48, BLUE);
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 48; ++x)
      if ((x < 16 || x >= 32) && (y < 16 || y >= 32)) art.setPixel(x, y, GREEN);
  Object& canvas = this->canvas("Canvas");
  ui::Image& panel = image(canvas, "Panel", {0, 0}, {600, 400}, Color::white());  // x 240..840
  panel.sprite = png("slices", art);
  panel.type = ui::ImageType::Sliced;
  panel.border = {16, 16, 16, 16};
  Image img = frame();

  for (Vec2 corner : {Vec2{248, 768}, Vec2{832, 768}, Vec2{248, 1152}, Vec2{832, 1152}})
    EXPECT_TRUE(near(px(img, corner.x, corner.y), GREEN)) << corner.x << ", " << corner.y;
  for (Vec2 edge : {Vec2{300, 768}, Vec2{248, 830}, Vec2{780, 1152}, Vec2{832, 1100}})
    EXPECT_TRUE(near(px(img, edge.x, edge.y), BLUE))
        << "past the corner " << edge.x << ", " << edge.y;
  EXPECT_TRUE(near(px(img, 540, 960), BLUE)) << "the centre";
  EXPECT_TRUE(near(px(img, 230, 960), BACKGROUND)) << "nothing outside the panel";
}

TEST_P(UiDrawing, APictureMadeInCodeIsDrawnInPlaceOfTheSpriteName) {
  // A downloaded picture has no file: the image holds the texture itself. Left half green, right
  // half blue, so a region and the picture's orientation both show.
  Image art(40, 20, GREEN);
  for (int y = 0; y < 20; ++y)
    for (int x = 20; x < 40; ++x) art.setPixel(x, y, BLUE);
  Object& canvas = this->canvas("Canvas");
  ui::Image& whole = image(canvas, "Whole", {-200, 0}, {200, 100}, Color::white());
  whole.sprite = "no/such/file.png";  // the texture wins over the name
  whole.texture = Texture::fromImage(art, "downloaded picture");
  ui::Image& half = image(canvas, "Half", {200, 0}, {200, 100}, Color::white());
  half.texture = whole.texture;
  half.region = {20, 0, 20, 20};
  EXPECT_EQ(whole.nativeSize(), (Vec2{40, 20}));
  Image img = frame();
  EXPECT_TRUE(near(px(img, 260, 960), GREEN));  // Whole spans x 240..440
  EXPECT_TRUE(near(px(img, 420, 960), BLUE));
  EXPECT_TRUE(near(px(img, 660, 960), BLUE));  // Half spans x 640..840, all of it blue
  EXPECT_TRUE(near(px(img, 820, 960), BLUE));
  EXPECT_TRUE(near(px(img, 540, 960), BACKGROUND));
}

TEST_P(UiDrawing, ChangingTextsAreDrawnAnewWithoutPilingUpPictures) {
  if (!fontsAvailable()) GTEST_SKIP() << "no font at " << TextMesh::DEFAULT_FONT;
  Object& canvas = this->canvas("Canvas");
  ui::Text& score = text(canvas, "Score", {0, 0}, {800, 200}, "0", 100, Color::white());
  auto white = [](Color c) { return c.r > 0.5f && c.g > 0.5f && c.b > 0.5f; };
  const ui::Rect area{140, 860, 800, 200};
  int oneDigit = census(frame(), area, 0, white).inside;
  score.text = "00000";
  int fiveDigits = census(frame(), area, 0, white).inside;
  EXPECT_GT(fiveDigits, 4 * oneDigit) << "the picture follows the text";

  for (int i = 0; i < 200; ++i) {
    score.text = std::to_string(i * 7919);
    world.step();
    EXPECT_LE(renderer->stats().textTextures, detail::UiPainter::TEXT_KEEP_FRAMES + 1);
  }
  // A colour change tints the same picture rather than drawing the text again.
  for (int i = 0; i < 40; ++i) {
    score.color = {1, 1.0f - i / 40.0f, 1.0f - i / 40.0f, 1};
    world.step();
  }
  EXPECT_EQ(renderer->stats().textTextures, 1);
  Census reds = census(renderer->readPixels(), area, 0,
                       [](Color c) { return c.r > 0.8f && c.g < 0.2f && c.b < 0.2f; });
  EXPECT_GT(reds.inside, oneDigit);
}

TEST_P(UiDrawing, ParticlesAreSizedTurnedTexturedSortedAndGoneAfterTheirLifetime) {
  // World point to picture pixel: 192 pixels a unit round the centre of 1080x1920.
  auto at = [](const Image& img, Vec2 w) { return px(img, 540 + w.x * 192, 960 + w.y * 192); };
  sprite("Under", {0, 0, 0}, 300, RED, 0);
  auto& square = scene->createObject("Squares").addComponent<ParticleSystem>();
  square.playOnAwake = false;
  square.rateOverTime = 0;
  square.shape = ParticleShape::Point;
  square.startSpeed = 0;
  square.startLifetime = 0.5f;
  square.startSize = 1;
  square.startRotation = 45;
  square.startColor = BLUE;
  square.texturePath = png("square", Image(32, 32, Color::white()));
  square.sortingOrder = 1;
  auto& discObj = scene->createObject("Discs");
  discObj.transform().setLocalPosition({0, 3, 0});
  auto& disc = discObj.addComponent<ParticleSystem>();
  disc.playOnAwake = false;
  disc.rateOverTime = 0;
  disc.shape = ParticleShape::Point;
  disc.startSpeed = 0;
  disc.startLifetime = 0.5f;
  disc.startSize = 1;
  disc.startColor = GREEN;

  Image img = frame();
  EXPECT_TRUE(near(at(img, {0, 0}), RED)) << "nothing emitted yet";
  square.emit(1);
  disc.emit(1);
  img = frame();
  // A unit square turned 45 degrees: a diamond reaching 0.707 along the axes.
  EXPECT_TRUE(near(at(img, {0, 0}), BLUE));
  EXPECT_TRUE(near(at(img, {0.6f, 0}), BLUE));
  EXPECT_TRUE(near(at(img, {0, -0.6f}), BLUE));
  EXPECT_TRUE(near(at(img, {0.4f, 0.4f}), RED));
  // Without a texture: a soft disc, solid in the middle, fading out by its rim.
  EXPECT_TRUE(near(at(img, {0, 3}), GREEN, 0.06f));
  Color rim = at(img, {0.3f, 3});
  EXPECT_GT(rim.g, BACKGROUND.g + 0.1f);
  EXPECT_LT(rim.g, 0.8f);
  EXPECT_TRUE(near(at(img, {0.45f, 3.45f}), BACKGROUND));
  // Sorted with the sprites: below one, the sprite covers them.
  square.sortingOrder = -1;
  EXPECT_TRUE(near(at(frame(), {0, 0}), RED));
  square.sortingOrder = 1;

  for (int i = 0; i < 31; ++i) world.step();
  img = frame();
  EXPECT_EQ(square.particleCount(), 0);
  EXPECT_TRUE(near(at(img, {0, 0}), RED));
  EXPECT_TRUE(near(at(img, {0, 3}), BACKGROUND));
}

TEST_P(UiDrawing, TheFocusedFieldShowsABlinkingCaretAfterItsText) {
  if (!fontsAvailable()) GTEST_SKIP() << "no font at " << TextMesh::DEFAULT_FONT;
  Object& canvas = this->canvas("Canvas");
  ui::Image& box = image(canvas, "Field", {0, 0}, {600, 150}, {0.2f, 0.2f, 0.2f, 1});
  ui::Text& shown = text(box.object(), "FieldText", {0, 0}, {600, 150}, "", 80, Color::white());
  shown.alignment = ui::TextAnchor::MiddleLeft;
  auto& field = box.object().addComponent<ui::InputField>();
  field.textComponent = &shown;
  field.setText("AB");
  auto whiteIn = [&](const Image& img) {
    return census(img, {240, 885, 600, 150}, 0, [](Color c) { return c.r > 0.6f; }).inside;
  };
  // Where in its half-second blink the caret is, by the world's real time.
  auto frameWithCaret = [&](bool on) {
    do world.step();
    while ((std::fmod(world.time().unscaledTime, 1.0) < 0.5) != on);
    return renderer->readPixels();
  };
  // The rightmost column with a white pixel in the field.
  auto rightEdge = [](const Image& img) {
    for (int x = 840; x > 240; --x)
      for (int y = 885; y < 1035; ++y)
        if (px(img, static_cast<float>(x), static_cast<float>(y)).r > 0.6f) return x;
    return 0;
  };
  Image before = frame();
  int unfocused = whiteIn(before);
  ASSERT_GT(unfocused, 200);
  ASSERT_TRUE(ui::click(world, "Field")) << "the field takes the focus";
  ASSERT_TRUE(field.isFocused());
  Image on = frameWithCaret(true);
  EXPECT_GT(whiteIn(on), unfocused + 100);
  EXPECT_EQ(whiteIn(frameWithCaret(false)), unfocused);
  // The caret stands just right of the last letter.
  EXPECT_GT(rightEdge(on), rightEdge(before));
  EXPECT_LT(rightEdge(on), rightEdge(before) + 16);
}

INSTANTIATE_TEST_SUITE_P(Render, UiDrawing, everyBackend(), backendTestName);

// ---------------------------------------------------------------- measures

TEST(UiMeasures, ARendererMeasuresWithItsFontsAndTheEstimateComesBackWithoutOne) {
  if (!fontsAvailable()) GTEST_SKIP() << "no font at " << TextMesh::DEFAULT_FONT;
  UiWorld w;
  ui::Image& pic = w.image(w.canvas("Canvas"), "Pic", {}, {10, 10}, Color::white());
  pic.sprite = w.png("odd", Image(37, 21, RED));
  auto narrow = [] { return ui::measureText("iiii", "", 50, 0).x; };
  auto wide = [] { return ui::measureText("WWWW", "", 50, 0).x; };
  // The estimate gives every character the same advance and knows no picture sizes.
  EXPECT_FLOAT_EQ(narrow(), wide());
  EXPECT_FALSE(pic.nativeSize());
  {
    RendererOptions o;
    o.backend = RenderBackend::Null;
    auto none = Renderer::create(w.world, o);
    ASSERT_TRUE(none);
    EXPECT_FLOAT_EQ(narrow(), wide()) << "the null renderer keeps the estimate";
  }

  auto r = Renderer::create(w.world);
  ASSERT_TRUE(r);
  EXPECT_GT(wide(), 2.5f * narrow());
  Vec2 two = ui::measureText("WWWW WWWW", "", 50, wide() * 1.5f);
  Vec2 one = ui::measureText("WWWW WWWW", "", 50, 0);
  EXPECT_NEAR(two.x, wide(), 1);
  EXPECT_NEAR(two.y, 2 * one.y, 1) << "wrapped onto a second line";
  Vec2 cut = ui::measureText("WWWWWWWW", "", 50, wide() * 0.6f);
  EXPECT_LE(cut.x, wide() * 0.6f) << "a word too long for a line is cut between characters";
  EXPECT_NEAR(cut.y, 4 * one.y, 1);
  auto size = pic.nativeSize();
  ASSERT_TRUE(size);
  EXPECT_FLOAT_EQ(size->x, 37);
  EXPECT_FLOAT_EQ(size->y, 21);
  // A missing picture is reported once, not at every layout.
  {
    LogCapture log(LogLevel::Error);
    pic.sprite = (w.dir.path / "missing.png").string();
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(pic.nativeSize());
    EXPECT_EQ(log.count("missing.png"), 1);
  }

  r.reset();
  EXPECT_FLOAT_EQ(narrow(), wide()) << "the estimate is back once the renderer is gone";
}

// ---------------------------------------------------------------- animation channels

TEST(DrawingChannels, ClipsDriveEveryDrawingComponentWithoutWarnings) {
  UiWorld w;
  auto& root = w.scene->createObject("Root");
  // One child per drawing component, each animated by the tracks of one clip.
  auto child = [&](const char* name) -> Object& { return w.scene->createObject(name, &root); };
  auto& sprite = child("Sprite").addComponent<SpriteRenderer>();
  auto& mesh = child("Mesh").addComponent<TextMesh>();
  auto& img = child("Img").addComponent<ui::Image>();
  img.type = ui::ImageType::Filled;
  img.fillAmount = 0;
  auto& label = child("Label").addComponent<ui::Text>();
  auto& group = child("Group").addComponent<ui::CanvasGroup>();

  const Color TEAL{0, 0.5f, 0.5f, 1};
  auto clip = AnimationClip::Builder("All")
                  .alpha("Sprite", {{0, 1}, {1, 0}})
                  .color("Mesh", {{0, Color::white()}, {1, TEAL}})
                  .channel("Img", "fill", {{0, 0}, {1, 1}})
                  .color("Img", {{0, Color::white()}, {1, RED}})
                  .alpha("Label", {{0, 1}, {1, 0.25f}})
                  .alpha("Group", {{0, 1}, {1, 0}})
                  .build();
  LogCapture warnings(LogLevel::Warning);
  root.addComponent<Animator>(AnimatorController::Builder("Ctl").state("All", clip).build());
  for (int i = 0; i < 30; ++i) w.world.step(1.0 / 60.0);
  EXPECT_NEAR(sprite.color.a, 0.5f, 0.03f);
  EXPECT_NEAR(img.fillAmount, 0.5f, 0.03f);
  EXPECT_NEAR(group.alpha, 0.5f, 0.03f);
  for (int i = 0; i < 40; ++i) w.world.step(1.0 / 60.0);
  EXPECT_FLOAT_EQ(sprite.color.a, 0);
  EXPECT_FLOAT_EQ(sprite.color.r, 1) << "alpha leaves the tint alone";
  EXPECT_EQ(mesh.color, TEAL);
  EXPECT_FLOAT_EQ(img.fillAmount, 1);
  EXPECT_EQ(img.color, RED);
  EXPECT_FLOAT_EQ(label.color.a, 0.25f);
  EXPECT_FLOAT_EQ(group.alpha, 0);
  EXPECT_TRUE(warnings.lines.empty()) << warnings.lines.front();
}

}  // namespace
