/*
 * Draws a world and its user interface into a texture called picture, then shows that in a window
 * or reads it back. Renderer::create opens SDL and the first backend that works; each render sorts
 * the live renderables and passes them through the draw list and the batcher, with collect()
 * converting to pixels and flush() sending to whichever target is current. Masked sprites take a
 * detour through scratch targets, so pending triangles have to be flushed before a target changes.
 * The null backend opens no SDL renderer, and the drawing and reading calls test for that and
 * return early.
 */
#include "engine/render/renderer.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <span>
#include <unordered_map>
#include <vector>

#include "engine/log.h"
#include "engine/render/geometry_batcher.h"
#include "engine/render/render_registry.h"
#include "engine/render/renderable.h"
#include "engine/render/sdl_util.h"
#include "engine/render/sprite_renderer.h"
#include "engine/render/texture.h"
#include "engine/render/ui_painter.h"
#include "engine/render/ui_text.h"
#include "engine/ui/draw_list.h"
#include "engine/world.h"

namespace eng {

// These strings have two more uses: parseRenderBackend compares against them, and tryBackend
// passes them to SDL as driver names. Changing the spelling of a real backend would stop it from
// opening.
std::string_view renderBackendName(RenderBackend backend) {
  switch (backend) {
    case RenderBackend::Auto:
      return "auto";
    case RenderBackend::OpenGLES2:
      return "opengles2";
    case RenderBackend::OpenGL:
      return "opengl";
    case RenderBackend::Software:
      return "software";
    case RenderBackend::Null:
      return "null";
  }
  return "?";
}

std::optional<RenderBackend> parseRenderBackend(std::string_view name) {
  for (auto b : {RenderBackend::Auto, RenderBackend::OpenGLES2, RenderBackend::OpenGL,
                 RenderBackend::Software, RenderBackend::Null})
    if (renderBackendName(b) == name) return b;
  return std::nullopt;
}

namespace {

constexpr int PURGE_EVERY_FRAMES = 120;
// The hidden window behind an offscreen renderer: the picture is a texture of its own, so the
// window only has to exist.
constexpr int OFFSCREEN_WINDOW_SIZE = 16;

// Out-of-range colours are clamped before rounding, so a channel of 1.5 becomes 255 instead of
// wrapping round.
std::uint8_t channel(float v) {
  return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

SDL_Color sdlColor(Color c) {
  return {channel(c.r), channel(c.g), channel(c.b), channel(c.a)};
}

// Drivers that can start without a screen to show anything on; no driver at all counts as one of
// them.
bool videoDriverIsHeadless(const char* driver) {
  return !driver || std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0 ||
         std::strcmp(driver, "evdev") == 0;
}

// Video is reference-counted by SDL; every successful start is matched by one stop.
bool startVideo(bool offscreen, std::string* why) {
  if (offscreen && !SDL_WasInit(SDL_INIT_VIDEO)) {
    // Normal priority: an SDL_VIDEODRIVER set by the user still wins.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
  }
  int rc = SDL_InitSubSystem(SDL_INIT_VIDEO);
  // The hint is dropped at once, so that a later start meant for a window is not steered to the
  // offscreen driver.
  if (offscreen) SDL_ResetHint(SDL_HINT_VIDEODRIVER);
  if (rc != 0) {
    if (why) *why = std::string("cannot start SDL video: ") + SDL_GetError();
    return false;
  }
  return true;
}

// Once a renderer has opened, SDL's video and the GL driver stay loaded for the life of the
// process: loading Mesa again costs a tenth of a second per renderer, and unloading it strands
// the driver's own allocations where leak checkers see them as leaks with no owner.
void keepVideoLoaded() {
  static bool kept = false;
  if (kept) return;
  kept = true;
  // This extra start has no matching stop, which keeps SDL's count above zero after each renderer
  // has closed.
  SDL_InitSubSystem(SDL_INIT_VIDEO);
  if (SDL_GL_LoadLibrary(nullptr) != 0) SDL_ClearError();  // no GL at all: nothing to keep
}

}  // namespace

// Owns every SDL object of one renderer. Renderer holds it by shared pointer and the frame hook by
// weak pointer, so the hook can tell when it is gone.
struct Renderer::Impl {
  World* world = nullptr;
  RendererOptions options;
  RenderBackend backend = RenderBackend::Null;
  bool videoStarted = false;
  SDL_Window* window = nullptr;
  SDL_Renderer* sdl = nullptr;
  SDL_Texture* picture = nullptr;
  // Scratch targets for masked groups, made on first use.
  SDL_Texture* layer = nullptr;
  SDL_Texture* maskShape = nullptr;
  SDL_Texture* composed = nullptr;  // software path: the cut layer, uploaded from memory
  bool customBlend = false;
  SDL_BlendMode multiplyByAlpha = SDL_BLENDMODE_INVALID;
  SDL_BlendMode premultiplied = SDL_BLENDMODE_INVALID;

  // The owner is weak so that this cache does not keep a texture alive; purgeUploads frees the SDL
  // copy after the owner has gone.
  struct Upload {
    std::weak_ptr<const Texture> owner;
    SDL_Texture* texture = nullptr;  // null: the pixels could not be made into a texture
  };
  std::unordered_map<std::uint64_t, Upload> uploads;
  std::uint64_t frames = 0;

  DrawList list;
  std::vector<SDL_Vertex> sdlVertices;
  detail::GeometryBatcher batcher;
  std::unique_ptr<detail::UiPainter> uiPainter;
  std::vector<ui::UiDrawItem> uiItems;
  bool measuresAcquired = false;
  RenderStats stats;
  float pixelsPerUnit = 1;
  Vec2 cameraPos;

  ~Impl() { close(); }

  // Releases in reverse order of dependence: the painter and the textures need the renderer, the
  // renderer needs the window, and the window needs SDL video. Each pointer and flag is reset, so
  // the destructor can run this again after a failed open() has already done so.
  void close() {
    if (measuresAcquired) detail::releaseUiMeasures();
    measuresAcquired = false;
    uiPainter.reset();
    for (auto& [id, u] : uploads)
      if (u.texture) SDL_DestroyTexture(u.texture);
    uploads.clear();
    for (SDL_Texture** t : {&picture, &layer, &maskShape, &composed})
      if (*t) {
        SDL_DestroyTexture(*t);
        *t = nullptr;
      }
    if (sdl) SDL_DestroyRenderer(sdl);
    sdl = nullptr;
    if (window) SDL_DestroyWindow(window);
    window = nullptr;
    if (videoStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    videoStarted = false;
  }

  bool open(const RendererOptions& opt, std::string* error);
  bool tryBackend(RenderBackend b, std::string& why);
  SDL_Texture* makeTarget(SDL_TextureAccess access);

  void render();
  void drawPicture();
  void drawWorld(RenderRegistry& reg);
  void present();
  Image readTarget(SDL_Texture* target, SDL_Rect rect) const;

  SDL_Texture* gpuTexture(const Texture* t);
  void purgeUploads();
  // Moves what the draw list holds into the batcher as screen triangles and empties the list.
  void collect();
  // Sends everything collected to the current target.
  void flush();
  void drawMaskedGroup(const std::vector<Renderable*>& items,
                       const std::vector<SpriteMask*>& masks);
  SDL_Rect screenRect(const Bounds& b) const;
};

bool Renderer::Impl::tryBackend(RenderBackend b, std::string& why) {
  // The view comes from a string literal, so data() ends with a zero as SDL expects.
  const char* name = renderBackendName(b).data();
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, name);
  Uint32 flags = SDL_RENDERER_TARGETTEXTURE;
  flags |= b == RenderBackend::Software ? SDL_RENDERER_SOFTWARE : SDL_RENDERER_ACCELERATED;
  if (options.window && options.vsync) flags |= SDL_RENDERER_PRESENTVSYNC;
  SDL_Renderer* r = SDL_CreateRenderer(window, -1, flags);
  SDL_ResetHint(SDL_HINT_RENDER_DRIVER);
  if (!r) {
    why = SDL_GetError();
    return false;
  }
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(r, &info);
  // The hint is only a preference: SDL may fall back to another driver. Without this comparison
  // the renderer could report one backend while running on another.
  if (!info.name || std::strcmp(info.name, name) != 0) {
    why = std::string("SDL gave ") + (info.name ? info.name : "nothing");
    SDL_DestroyRenderer(r);
    return false;
  }
  sdl = r;
  // A backend that cannot make a render target is of no use here, so it counts as unavailable and
  // the next one gets its turn.
  picture = makeTarget(SDL_TEXTUREACCESS_TARGET);
  if (!picture) {
    why = std::string("no render target: ") + SDL_GetError();
    SDL_DestroyRenderer(sdl);
    sdl = nullptr;
    return false;
  }
  backend = b;
  return true;
}

// Targets all have the size of the picture, so one rectangle addresses the same pixels in each of
// them. RGBA32 matches the byte order of Image, so pixels move between the two without conversion.
SDL_Texture* Renderer::Impl::makeTarget(SDL_TextureAccess access) {
  SDL_Texture* t =
      SDL_CreateTexture(sdl, SDL_PIXELFORMAT_RGBA32, access, options.width, options.height);
  if (t) {
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
  }
  return t;
}

bool Renderer::Impl::open(const RendererOptions& opt, std::string* error) {
  options = opt;
  auto fail = [&](const std::string& text) {
    logError("renderer: " + text);
    if (error) *error = text;
    close();
    return false;
  };
  if (options.width <= 0 || options.height <= 0 || options.width > 8192 || options.height > 8192)
    return fail("picture size " + std::to_string(options.width) + "x" +
                std::to_string(options.height) + " is out of range");
  // Returns before SDL is started, leaving sdl and window null.
  if (options.backend == RenderBackend::Null) {
    backend = RenderBackend::Null;
    logInfo("renderer: null (nothing is drawn)");
    return true;
  }

  std::string why;
  if (!startVideo(!options.window, &why)) return fail(why);
  videoStarted = true;
  // A headless driver is accepted for a window only when the environment names a driver, which
  // shows it was chosen on purpose.
  if (options.window && videoDriverIsHeadless(SDL_GetCurrentVideoDriver()) &&
      !std::getenv("SDL_VIDEODRIVER"))
    return fail(std::string("no display to open a window on (SDL video driver '") +
                SDL_GetCurrentVideoDriver() + "')");

  Uint32 winFlags =
      options.window ? (SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI) : SDL_WINDOW_HIDDEN;
  int ww = options.window ? std::max(options.windowWidth, 1) : OFFSCREEN_WINDOW_SIZE;
  int wh = options.window ? std::max(options.windowHeight, 1) : OFFSCREEN_WINDOW_SIZE;
  window = SDL_CreateWindow(options.windowTitle.c_str(), SDL_WINDOWPOS_CENTERED,
                            SDL_WINDOWPOS_CENTERED, ww, wh, winFlags);
  if (!window) return fail(std::string("cannot open a window: ") + SDL_GetError());

  std::vector<RenderBackend> order;
  if (options.backend == RenderBackend::Auto)
    order = {RenderBackend::OpenGLES2, RenderBackend::OpenGL, RenderBackend::Software};
  else
    order = {options.backend};
  std::string tried;
  for (RenderBackend b : order) {
    if (tryBackend(b, why)) break;
    logWarning("renderer: " + std::string(renderBackendName(b)) + " is not available (" + why +
               ")");
    tried += (tried.empty() ? "" : "; ") + std::string(renderBackendName(b)) + ": " + why;
  }
  if (!sdl) return fail("no drawing backend works (" + tried + ")");

  // Result = target * source alpha, for colour and alpha alike: the source's own colour is
  // ignored, so a shape drawn this way only cuts what lies beneath it.
  multiplyByAlpha = SDL_ComposeCustomBlendMode(SDL_BLENDFACTOR_ZERO, SDL_BLENDFACTOR_SRC_ALPHA,
                                               SDL_BLENDOPERATION_ADD, SDL_BLENDFACTOR_ZERO,
                                               SDL_BLENDFACTOR_SRC_ALPHA, SDL_BLENDOPERATION_ADD);
  // Result = source + target * (1 - source alpha), for a source whose colour has already been
  // multiplied by its alpha.
  premultiplied = SDL_ComposeCustomBlendMode(
      SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD,
      SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD);
  // SDL refuses a blend mode the backend cannot do, so setting both on a texture is the test. The
  // line after puts the usual mode back.
  customBlend = SDL_SetTextureBlendMode(picture, multiplyByAlpha) == 0 &&
                SDL_SetTextureBlendMode(picture, premultiplied) == 0;
  SDL_SetTextureBlendMode(picture, SDL_BLENDMODE_BLEND);
  keepVideoLoaded();
  batcher.reorder = options.joinDrawCalls;
  uiPainter =
      std::make_unique<detail::UiPainter>(sdl, [this](const Texture* t) { return gpuTexture(t); });
  uiPainter->joinDrawCalls(options.joinDrawCalls);
  // The flag set after this call makes close() release exactly once what was acquired, and nothing
  // when open() failed earlier.
  detail::acquireUiMeasures();
  measuresAcquired = true;

  logInfo("renderer: " + std::string(renderBackendName(backend)) +
          (options.window ? " in a window" : " offscreen") + " on SDL video '" +
          SDL_GetCurrentVideoDriver() + "', picture " + std::to_string(options.width) + "x" +
          std::to_string(options.height) +
          (customBlend ? "" : "; masks composed on the CPU (no custom blend modes)"));
  return true;
}

// Uploads on first use and answers from the cache afterwards, so the pixels are read once for as
// long as the entry lives. A failed upload is stored as null too, which keeps it from being
// retried and logged in every frame.
SDL_Texture* Renderer::Impl::gpuTexture(const Texture* t) {
  if (!t) return nullptr;
  auto it = uploads.find(t->id());
  if (it != uploads.end()) return it->second.texture;
  Upload u;
  u.owner = t->weak_from_this();
  const Image& img = t->image();
  if (!img.empty()) {
    u.texture = SDL_CreateTexture(sdl, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, img.width,
                                  img.height);
    if (u.texture) {
      SDL_UpdateTexture(u.texture, nullptr, img.rgba.data(), img.width * 4);
      SDL_SetTextureBlendMode(u.texture, SDL_BLENDMODE_BLEND);
      SDL_SetTextureScaleMode(u.texture, SDL_ScaleModeLinear);
      stats.texturesUploaded++;
    } else {
      logError("renderer: cannot upload texture '" + t->name() + "': " + SDL_GetError());
    }
  }
  uploads.emplace(t->id(), u);
  return u.texture;
}

void Renderer::Impl::purgeUploads() {
  for (auto it = uploads.begin(); it != uploads.end();) {
    if (it->second.owner.expired()) {
      if (it->second.texture) SDL_DestroyTexture(it->second.texture);
      it = uploads.erase(it);
    } else {
      ++it;
    }
  }
}

// Moves the camera to the middle of the picture and flips y, since world y points up and pixel
// rows run down. With a picture of 1280x720 and 72 pixels per unit, a point 2 right of and 1 above
// the camera lands at x = 2 * 72 + 640 = 784 and y = 360 - 72 = 288.
void Renderer::Impl::collect() {
  const auto& verts = list.vertices();
  if (verts.empty()) {
    list.clear();
    return;
  }
  float halfW = options.width * 0.5f, halfH = options.height * 0.5f;
  sdlVertices.resize(verts.size());
  for (std::size_t i = 0; i < verts.size(); ++i) {
    const DrawVertex& v = verts[i];
    sdlVertices[i].position = {(v.position.x - cameraPos.x) * pixelsPerUnit + halfW,
                               halfH - (v.position.y - cameraPos.y) * pixelsPerUnit};
    sdlVertices[i].color = sdlColor(v.color);
    sdlVertices[i].tex_coord = {v.uv.x, v.uv.y};
  }
  const auto& batches = list.batches();
  for (std::size_t b = 0; b < batches.size(); ++b) {
    const auto& batch = batches[b];
    // DrawList stores a batch's vertices in one run, so it ends where the next begins; the last
    // one ends with the list. The indices already count from the batch's first vertex, which is
    // why the vertex span starts there.
    int end = b + 1 < batches.size() ? batches[b + 1].firstVertex : static_cast<int>(verts.size());
    detail::GeometryBatcher::Key key;
    if (batch.texture) {
      detail::BackendTimer timer(stats.backendSeconds);  // a first use uploads the texture
      key.texture = gpuTexture(batch.texture);
      if (!key.texture) continue;  // a broken texture draws nothing rather than a white block
    }
    batcher.add(key,
                std::span<const SDL_Vertex>(sdlVertices.data() + batch.firstVertex,
                                            static_cast<std::size_t>(end - batch.firstVertex)),
                std::span<const int>(list.indices().data() + batch.firstIndex,
                                     static_cast<std::size_t>(batch.indexCount)));
  }
  list.clear();
}

void Renderer::Impl::flush() {
  collect();
  detail::BackendTimer timer(stats.backendSeconds);
  stats.drawCalls += batcher.flush(sdl);
}

// Pixel rectangle that covers a world box, grown by one pixel on each side for filtered edges and
// clamped to the picture. An x range of 10.3 to 20.2 becomes 9 to 22, a width of 13. A box wholly
// outside has both ends clamped to the same edge and gets a size of zero.
SDL_Rect Renderer::Impl::screenRect(const Bounds& b) const {
  float halfW = options.width * 0.5f, halfH = options.height * 0.5f;
  float x0 = (b.min.x - cameraPos.x) * pixelsPerUnit + halfW;
  float x1 = (b.max.x - cameraPos.x) * pixelsPerUnit + halfW;
  // The flip swaps the ends: the box's highest y gives its top row.
  float y0 = halfH - (b.max.y - cameraPos.y) * pixelsPerUnit;
  float y1 = halfH - (b.min.y - cameraPos.y) * pixelsPerUnit;
  int ix0 = std::clamp(static_cast<int>(std::floor(x0)) - 1, 0, options.width);
  int ix1 = std::clamp(static_cast<int>(std::ceil(x1)) + 1, 0, options.width);
  int iy0 = std::clamp(static_cast<int>(std::floor(y0)) - 1, 0, options.height);
  int iy1 = std::clamp(static_cast<int>(std::ceil(y1)) + 1, 0, options.height);
  return {ix0, iy0, ix1 - ix0, iy1 - iy0};
}

Image Renderer::Impl::readTarget(SDL_Texture* target, SDL_Rect rect) const {
  Image img;
  if (!sdl || !target || rect.w <= 0 || rect.h <= 0) return img;
  // The current target is put back afterwards, so a read can happen in the middle of drawing.
  SDL_Texture* before = SDL_GetRenderTarget(sdl);
  SDL_SetRenderTarget(sdl, target);
  img.width = rect.w;
  img.height = rect.h;
  img.rgba.resize(static_cast<std::size_t>(rect.w) * rect.h * 4);
  if (SDL_RenderReadPixels(sdl, &rect, SDL_PIXELFORMAT_RGBA32, img.rgba.data(), rect.w * 4) != 0) {
    logError(std::string("renderer: cannot read the picture back: ") + SDL_GetError());
    img = Image{};
  }
  SDL_SetRenderTarget(sdl, before);
  return img;
}

// Masked sprites are drawn into a layer of their own, the masks' shapes into another, the layer
// is cut by the shapes' alpha and the result goes onto the picture in the group's place. The GL
// backends do the cut with blend modes; the software one has none, so there the masked area is
// read back and cut in memory.
void Renderer::Impl::drawMaskedGroup(const std::vector<Renderable*>& items,
                                     const std::vector<SpriteMask*>& masks) {
  // Needs at least one mask, and a batcher already flushed: whatever was still pending would
  // otherwise be drawn into the layer instead of the picture.
  Bounds area = masks.front()->bounds();
  for (SpriteMask* m : masks) {
    Bounds b = m->bounds();
    area.min = {std::min(area.min.x, b.min.x), std::min(area.min.y, b.min.y), 0};
    area.max = {std::max(area.max.x, b.max.x), std::max(area.max.y, b.max.y), 0};
  }
  SDL_Rect rect = screenRect(area);
  if (rect.w <= 0 || rect.h <= 0) return;
  if (!layer) layer = makeTarget(SDL_TEXTUREACCESS_TARGET);
  if (!maskShape) maskShape = makeTarget(SDL_TEXTUREACCESS_TARGET);
  if (!layer || !maskShape) return;
  stats.maskGroups++;

  // Only the masks' area is ever read from the scratch targets: clear and draw just that.
  auto beginScratch = [&](SDL_Texture* t) {
    detail::BackendTimer timer(stats.backendSeconds);
    SDL_SetRenderTarget(sdl, t);
    SDL_RenderSetClipRect(sdl, &rect);
    // Blending is off for the fill because transparent black blended over old pixels would leave
    // them unchanged.
    SDL_SetRenderDrawBlendMode(sdl, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(sdl, 0, 0, 0, 0);
    SDL_RenderFillRect(sdl, &rect);
    SDL_SetRenderDrawBlendMode(sdl, SDL_BLENDMODE_BLEND);
  };
  beginScratch(layer);
  for (Renderable* r : items) {
    r->draw(list);
    collect();
    stats.renderables++;
  }
  // The sprites must reach the layer before beginScratch switches to the mask's target.
  flush();
  beginScratch(maskShape);
  for (SpriteMask* m : masks) {
    m->drawShape(list);
    collect();
  }
  flush();
  detail::BackendTimer timer(stats.backendSeconds);
  SDL_RenderSetClipRect(sdl, nullptr);

  // Drawing over transparent black leaves the layer's colour multiplied by its alpha. Half-opaque
  // red is stored as (0.5, 0, 0, 0.5); a mask alpha of 0.5 cuts it to (0.25, 0, 0, 0.25); over
  // white the second copy gives (1, 0.75, 0.75), just as red at a quarter opacity would. The
  // ordinary blend mode would multiply by alpha a second time and darken the edges.
  if (customBlend) {
    SDL_SetRenderTarget(sdl, layer);
    SDL_SetTextureBlendMode(maskShape, multiplyByAlpha);
    SDL_RenderCopy(sdl, maskShape, &rect, &rect);
    SDL_SetTextureBlendMode(maskShape, SDL_BLENDMODE_BLEND);
    SDL_SetRenderTarget(sdl, picture);
    SDL_SetTextureBlendMode(layer, premultiplied);
    SDL_RenderCopy(sdl, layer, &rect, &rect);
    SDL_SetTextureBlendMode(layer, SDL_BLENDMODE_BLEND);
    stats.drawCalls += 2;
    return;
  }

  Image cut = readTarget(layer, rect);
  Image shape = readTarget(maskShape, rect);
  // Set before the check below, so that drawing carries on into the picture even when a read
  // failed.
  SDL_SetRenderTarget(sdl, picture);
  if (cut.empty() || shape.empty()) return;
  // The layer holds colours already multiplied by their alpha (drawn over transparent black):
  // undo that, and take the mask's alpha into the pixel's own.
  for (std::size_t i = 0; i < cut.rgba.size(); i += 4) {
    unsigned a = cut.rgba[i + 3];
    unsigned m = shape.rgba[i + 3];
    if (a == 0 || m == 0) {
      cut.rgba[i + 3] = 0;
      continue;
    }
    // Divides the alpha out again, with a / 2 added for rounding: a stored 64 at alpha 128 gives
    // (64 * 255 + 64) / 128 = 128. The cap at 255 catches a colour that rounding left slightly
    // above its alpha.
    for (int c = 0; c < 3; ++c)
      cut.rgba[i + c] =
          static_cast<std::uint8_t>(std::min(255u, (cut.rgba[i + c] * 255u + a / 2) / a));
    // Product of two 0..255 values scaled back to that range: 128 and 128 give (16384 + 127) / 255
    // = 64.
    cut.rgba[i + 3] = static_cast<std::uint8_t>((a * m + 127) / 255);
  }
  if (!composed) composed = makeTarget(SDL_TEXTUREACCESS_STREAMING);
  if (!composed) return;
  // Only rect is uploaded and copied, so leftovers elsewhere in the texture do not show. The
  // colours are plain again, which suits the ordinary blend mode set by makeTarget.
  SDL_UpdateTexture(composed, &rect, cut.rgba.data(), rect.w * 4);
  SDL_RenderCopy(sdl, composed, &rect, &rect);
  stats.drawCalls++;
}

void Renderer::Impl::render() {
  int texturesUploaded = stats.texturesUploaded;
  stats = RenderStats{};
  // Uploads are counted over the renderer's life, while the other figures start afresh with each
  // picture.
  stats.texturesUploaded = texturesUploaded;
  if (!sdl || !world) return;
  auto start = std::chrono::steady_clock::now();
  drawPicture();
  stats.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void Renderer::Impl::drawPicture() {
  Camera& cam = world->camera();
  cam.setScreenSize(options.width, options.height);
  // The lower limit keeps the division below from meeting zero or a negative size. The
  // orthographic size is half the visible height: 5 in a picture 720 high gives 720 / 10 = 72
  // pixels per unit.
  float ortho = cam.orthographicSize > 1e-6f ? cam.orthographicSize : 1e-6f;
  pixelsPerUnit = options.height / (2.0f * ortho);
  cameraPos = cam.position;
  list.setPixelsPerUnit(pixelsPerUnit);

  {
    detail::BackendTimer timer(stats.backendSeconds);
    SDL_SetRenderTarget(sdl, picture);
    SDL_Color bg = sdlColor(cam.background);
    SDL_SetRenderDrawBlendMode(sdl, SDL_BLENDMODE_NONE);
    // The background's alpha is replaced by 255, so the picture starts out opaque.
    SDL_SetRenderDrawColor(sdl, bg.r, bg.g, bg.b, 255);
    SDL_RenderClear(sdl);
    // Plain-colour triangles blend like textured ones.
    SDL_SetRenderDrawBlendMode(sdl, SDL_BLENDMODE_BLEND);
    // Done before anything is collected: the batcher is empty here and holds no triangles that
    // refer to a texture about to be destroyed. An upload can outlive its owner by up to
    // PURGE_EVERY_FRAMES pictures.
    if (++frames % PURGE_EVERY_FRAMES == 0) purgeUploads();
  }
  if (RenderRegistry* reg = RenderRegistry::find(*world); reg && !reg->renderables.empty())
    drawWorld(*reg);
  // The user interface over everything in the world, canvas by canvas.
  ui::collectDrawList(*world, uiItems);
  uiPainter->paint(uiItems, options.width, options.height, stats);
}

void Renderer::Impl::drawWorld(RenderRegistry& reg) {
  struct Item {
    Renderable* r;
    float z;
  };
  std::vector<Item> items;
  items.reserve(reg.renderables.size());
  // Depth is read once per renderable, so the comparisons in the sort do not go back to the
  // transform.
  for (Renderable* r : reg.renderables) items.push_back({r, r->transform().position().z});
  // Farther (larger z) first among equal sorting orders, as seen by a camera looking along +z.
  std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
    if (a.r->sortingOrder != b.r->sortingOrder) return a.r->sortingOrder < b.r->sortingOrder;
    if (a.z != b.z) return a.z > b.z;
    // Creation numbers differ between renderables, so ties are settled the same way in each frame
    // although std::sort is not stable; otherwise overlapping sprites could flicker.
    return a.r->creationOrder() < b.r->creationOrder();
  });

  std::vector<SpriteMask*> masks;
  for (SpriteMask* m : reg.masks)
    if (m->sprite && m->sprite->texture()) masks.push_back(m);
  // Keeps the order of masks, which lets two results be compared directly to see whether they hold
  // the same masks.
  auto masksFor = [&](int order) {
    std::vector<SpriteMask*> out;
    for (SpriteMask* m : masks)
      if (m->affects(order)) out.push_back(m);
    return out;
  };

  std::vector<Renderable*> group;
  for (std::size_t i = 0; i < items.size();) {
    Renderable* r = items[i].r;
    if (r->maskInteraction == SpriteMaskInteraction::None) {
      r->draw(list);
      collect();
      stats.renderables++;
      ++i;
      continue;
    }
    // Puts everything below the group onto the picture before the scratch targets are used, which
    // also keeps the drawing order.
    flush();
    // Neighbours in drawing order cut by the same masks share one layer.
    std::vector<SpriteMask*> cutBy = masksFor(r->sortingOrder);
    group.clear();
    std::size_t j = i;
    // The first item meets the condition by itself, so j ends past i and the outer loop moves on.
    // Masked sprites with orders 1, 1 and 2 form one group of three when the same masks affect
    // orders 1 and 2; an unmasked one between them would split it.
    while (j < items.size() && items[j].r->maskInteraction != SpriteMaskInteraction::None &&
           (items[j].r->sortingOrder == r->sortingOrder ||
            masksFor(items[j].r->sortingOrder) == cutBy))
      group.push_back(items[j++].r);
    // With no mask over it a sprite that shows only inside masks is not seen at all.
    if (!cutBy.empty()) drawMaskedGroup(group, cutBy);
    i = j;
  }
  flush();
}

// Scales the picture to fit the window with its proportions kept and centres it between black
// bars. A 1280x720 picture in a 1000x1000 output has scale 0.78125 and is drawn 1000x562, starting
// at row 219. The window stays the current target afterwards; drawPicture sets the picture again.
void Renderer::Impl::present() {
  if (!sdl || !window || !options.window) return;
  SDL_SetRenderTarget(sdl, nullptr);
  SDL_SetRenderDrawBlendMode(sdl, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(sdl, 0, 0, 0, 255);
  SDL_RenderClear(sdl);
  int ow = 0, oh = 0;
  // Asks for pixels, since on a high-density display the window's own size can be smaller than its
  // output.
  SDL_GetRendererOutputSize(sdl, &ow, &oh);
  if (ow > 0 && oh > 0) {
    float scale =
        std::min(static_cast<float>(ow) / options.width, static_cast<float>(oh) / options.height);
    int w = std::max(1, static_cast<int>(options.width * scale));
    int h = std::max(1, static_cast<int>(options.height * scale));
    SDL_Rect dst{(ow - w) / 2, (oh - h) / 2, w, h};
    // The picture is copied as it stands, without its alpha mixing in the black behind it.
    SDL_SetTextureBlendMode(picture, SDL_BLENDMODE_NONE);
    SDL_RenderCopy(sdl, picture, nullptr, &dst);
    SDL_SetTextureBlendMode(picture, SDL_BLENDMODE_BLEND);
  }
  SDL_RenderPresent(sdl);
}

// ---------------------------------------------------------------- Renderer

Renderer::Renderer(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}

// Dropping the last owner of Impl closes SDL's objects. The frame hook stays with the world but
// finds its weak pointer expired and does nothing.
Renderer::~Renderer() = default;

// Gives null when opening fails, before any hook is added. The world is kept as a plain pointer
// that render() follows, so it must still exist whenever a picture is drawn.
std::unique_ptr<Renderer> Renderer::create(World& world, const RendererOptions& options,
                                           std::string* error) {
  auto impl = std::make_shared<Impl>();
  impl->world = &world;
  if (!impl->open(options, error)) return nullptr;
  world.camera().setScreenSize(options.width, options.height);
  if (options.drawEveryFrame) {
    std::weak_ptr<Impl> weak = impl;
    world.addFrameHook(FrameStage::Draw, [weak] {
      if (auto p = weak.lock()) p->render();
    });
  }
  return std::unique_ptr<Renderer>(new Renderer(std::move(impl)));
}

// Starts video just to see which driver SDL picks and stops it again, so the count of starts is
// the same afterwards.
bool Renderer::displayAvailable(std::string* why) {
  std::string err;
  if (!startVideo(false, &err)) {
    if (why) *why = err;
    return false;
  }
  const char* driver = SDL_GetCurrentVideoDriver();
  bool ok = !videoDriverIsHeadless(driver) || std::getenv("SDL_VIDEODRIVER");
  if (!ok && why)
    *why = std::string("SDL found no display (video driver '") + (driver ? driver : "none") + "')";
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return ok;
}

RenderBackend Renderer::backend() const {
  return impl_->backend;
}
bool Renderer::masksComposedOnGpu() const {
  return impl_->customBlend;
}
bool Renderer::hasWindow() const {
  return impl_->window && impl_->options.window;
}
int Renderer::width() const {
  return impl_->options.width;
}
int Renderer::height() const {
  return impl_->options.height;
}
void Renderer::render() {
  impl_->render();
}
void Renderer::present() {
  impl_->present();
}
const RenderStats& Renderer::stats() const {
  return impl_->stats;
}

// Gives an empty image with the null backend or when the read fails.
Image Renderer::readPixels() const {
  return impl_->readTarget(impl_->picture, {0, 0, impl_->options.width, impl_->options.height});
}

bool Renderer::screenshot(const std::filesystem::path& path, std::string* error) const {
  if (!impl_->sdl) {
    if (error) *error = "cannot write '" + path.string() + "': the null renderer has no picture";
    return false;
  }
  Image img = readPixels();
  if (img.empty()) {
    if (error) *error = "cannot write '" + path.string() + "': the picture could not be read";
    return false;
  }
  return savePng(img, path, false, error);
}

// Reverses the placement used by present() and turns y upwards. With a 1000x1000 window and a
// 1280x720 picture, the scale is 0.78125 and the top bar is 218.75 high, so (500, 500) maps to
// (640, 360). Points on the bars are clamped to the nearest edge of the picture, and a size of
// zero or less gives (0, 0).
Vec2 letterboxToScreen(Vec2 p, Vec2 windowSize, Vec2 pictureSize) {
  float W = pictureSize.x, H = pictureSize.y;
  if (windowSize.x <= 0 || windowSize.y <= 0 || W <= 0 || H <= 0) return {0, 0};
  float scale = std::min(windowSize.x / W, windowSize.y / H);
  float x0 = (windowSize.x - W * scale) * 0.5f, y0 = (windowSize.y - H * scale) * 0.5f;
  float x = std::clamp((p.x - x0) / scale, 0.0f, W);
  float yTop = std::clamp((p.y - y0) / scale, 0.0f, H);
  return {x, H - yTop};
}

// Uses the window's size in SDL's window units, not output pixels, so p has to be in those units
// too. Without a window the picture's own size stands in: the scale is 1, and apart from clamping
// only y changes.
Vec2 Renderer::windowToScreen(Vec2 p) const {
  int ww = impl_->options.width, wh = impl_->options.height;
  if (impl_->window && impl_->options.window) SDL_GetWindowSize(impl_->window, &ww, &wh);
  return letterboxToScreen(
      p, {static_cast<float>(ww), static_cast<float>(wh)},
      {static_cast<float>(impl_->options.width), static_cast<float>(impl_->options.height)});
}

void Renderer::finish() const {
  if (!impl_->sdl) return;
  // Reading a pixel back cannot return before everything drawn so far is done.
  std::uint8_t px[4];
  SDL_Rect one{0, 0, 1, 1};
  SDL_Texture* before = SDL_GetRenderTarget(impl_->sdl);
  SDL_SetRenderTarget(impl_->sdl, impl_->picture);
  SDL_RenderReadPixels(impl_->sdl, &one, SDL_PIXELFORMAT_RGBA32, px, 4);
  SDL_SetRenderTarget(impl_->sdl, before);
}

}  // namespace eng
