// A rendered frame offscreen at the reference 1080x1920: 200 sprites over four textures, turned,
// scaled and tinted, and one sprite cut by a mask, per drawing backend, each also without the
// masked sprite (`x_no_mask` is the masked frame's time over that). The null backend is the
// floor: the frame without drawing.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>

#include <unistd.h>

#include "engine/log.h"
#include "engine/render/image.h"
#include "engine/render/renderer.h"
#include "engine/render/sprite_renderer.h"
#include "engine/render/texture.h"
#include "engine/world.h"

using namespace eng;
namespace fs = std::filesystem;

namespace {

constexpr int SPRITES = 200;

// Seconds per frame of each backend's run without the mask (it runs first), for the ratio.
std::map<RenderBackend, double>& unmaskedFrame() {
  // A backend with no entry has had no unmasked run yet, and the masked run then leaves its ratio
  // out.
  static std::map<RenderBackend, double> m;
  return m;
}

// Paints the art once per process, through the static's initialiser, and later calls just return
// the path. The process id in the folder's name keeps two runs at the same time from writing over
// each other's files.
fs::path artFolder() {
  static fs::path dir = [] {
    fs::path d = fs::temp_directory_path() / ("nimbra_render_bench_" + std::to_string(::getpid()));
    fs::create_directories(d);
    for (int t = 0; t < 4; ++t) {
      Image img(128, 128);
      for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
          float dx = x - 63.5f, dy = y - 63.5f;
          // A soft disc about the image's centre: opaque up to 12 pixels out (1.2 - 12/60 = 1),
          // fading to nothing at 72, so the corners, about 90 away, are clear while the middle of
          // an edge keeps about 0.14.
          float a = std::clamp(1.2f - std::sqrt(dx * dx + dy * dy) / 60.0f, 0.0f, 1.0f);
          img.setPixel(x, y, {0.25f * t, x / 127.0f, y / 127.0f, a});
        }
      savePng(img, d / ("art" + std::to_string(t) + ".png"));
    }
    Image letter(512, 512);
    for (int y = 0; y < 512; ++y)
      for (int x = 0; x < 512; ++x)
        if ((x > 100 && x < 200) || (y > 300 && y < 400)) letter.setPixel(x, y, Color::white());
    savePng(letter, d / "letter.png");
    Image rainbow(512, 256);
    for (int y = 0; y < 256; ++y)
      for (int x = 0; x < 512; ++x)
        rainbow.setPixel(x, y, {x / 511.0f, 1 - x / 511.0f, y / 255.0f, 1});
    savePng(rainbow, d / "rainbow.png");
    return d;
  }();
  return dir;
}

void buildScene(Scene& s, bool masked) {
  fs::path d = artFolder();
  // The fixed seed gives every backend, masked or not, the same 200 sprites, so their times can be
  // compared. The values are drawn in sequence: a new call to uniform in the loop shifts every
  // sprite after it.
  std::mt19937 gen(7);
  auto uniform = [&](float a, float b) { return std::uniform_real_distribution<float>(a, b)(gen); };
  for (int i = 0; i < SPRITES; ++i) {
    auto& o = s.createObject("sprite" + std::to_string(i));
    o.transform().setLocalPosition({uniform(-2.8f, 2.8f), uniform(-5.0f, 5.0f), 0});
    o.transform().setLocalEulerAngles({0, 0, uniform(0.0f, 360.0f)});
    float k = uniform(0.5f, 2.0f);
    o.transform().setLocalScale({k, k, 1});
    auto& r = o.addComponent<SpriteRenderer>();
    // Four textures against three sorting orders: the pairs repeat every 12 sprites, so each order
    // holds sprites of all four textures.
    r.sprite = Sprite::create(Texture::load(d / ("art" + std::to_string(i % 4) + ".png")));
    r.sortingOrder = i % 3;
    r.color = {1, 1, 1, uniform(0.5f, 1.0f)};
  }
  auto& letter = s.createObject("letter");
  // The letter exists even without a mask, since renderedFrame finds it by name and turns it each
  // frame in both cases.
  if (!masked) return;
  auto& mask = letter.addComponent<SpriteMask>();
  mask.sprite = Sprite::create(Texture::load(d / "letter.png"));
  // The range takes in the rainbow's order, 10, and stays clear of the other sprites, which use 0
  // to 2.
  mask.isCustomRangeActive = true;
  mask.frontSortingOrder = 10;
  mask.backSortingOrder = 9;
  auto& rainbow = s.createObject("rainbow", &letter);
  auto& rr = rainbow.addComponent<SpriteRenderer>();
  rr.sprite = Sprite::create(Texture::load(d / "rainbow.png"));
  rr.sortingOrder = 10;
  rr.maskInteraction = SpriteMaskInteraction::VisibleInsideMask;
}

void renderedFrame(benchmark::State& state, RenderBackend backend, bool masked) {
  setLogLevel(LogLevel::Warning);
  World world;
  world.registerScene(4, "bench", [masked](Scene& s) { buildScene(s, masked); });
  world.loadSceneAsync(4);
  RendererOptions o;
  o.backend = backend;
  std::string err;
  // Declared after the world, so it is destroyed before the world it draws.
  auto renderer = Renderer::create(world, o, &err);
  if (!renderer) {
    state.SkipWithError(("no " + std::string(renderBackendName(backend)) + ": " + err).c_str());
    return;
  }
  for (int i = 0; i < 5; ++i) world.step();  // the scene arrives and the textures go up
  renderer->finish();
  Object* letter = world.find("letter");
  float angle = 0;
  auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    // The masked sprite turns with its letter, so the mask is redone every frame as in play.
    letter->transform().setLocalEulerAngles({0, 0, angle += 1});
    world.step();
    renderer->finish();
  }
  // Wall time per pass of the loop, the world's step included. The floor of 1 avoids dividing by
  // zero when no iteration ran.
  double perFrame =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
      static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
  if (!masked) {
    // The benchmark may call this function several times while it settles on an iteration count;
    // each call overwrites the last figure.
    unmaskedFrame()[backend] = perFrame;
  } else if (auto it = unmaskedFrame().find(backend);
             it != unmaskedFrame().end() && it->second > 0) {
    state.counters["x_no_mask"] = perFrame / it->second;
  }
  auto& st = renderer->stats();
  state.counters["drawn"] = st.renderables;
  state.counters["drawCalls"] = st.drawCalls;
  state.counters["maskGroups"] = st.maskGroups;
  // A rate counter is divided by the elapsed time: 120 iterations in 2 seconds show as 60.
  state.counters["fps"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  Texture::clearCache();
}

}  // namespace

// The unmasked run is registered first because the masked one reads the time it stores. The last
// statement has no semicolon, so each use supplies it.
#define RENDER_BENCH(name, backend)                                \
  BENCHMARK_CAPTURE(renderedFrame, name##_no_mask, backend, false) \
      ->Unit(benchmark::kMillisecond)                              \
      ->UseRealTime();                                             \
  BENCHMARK_CAPTURE(renderedFrame, name, backend, true)            \
      ->Unit(benchmark::kMillisecond)                              \
      ->UseRealTime()

RENDER_BENCH(null, RenderBackend::Null);
RENDER_BENCH(opengles2, RenderBackend::OpenGLES2);
RENDER_BENCH(opengl, RenderBackend::OpenGL);
RENDER_BENCH(software, RenderBackend::Software);
