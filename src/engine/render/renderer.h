// The renderer: draws a world's sprites, masks, texts and particles through the camera into the
// picture (1080x1920 by default) and the user interface over them, offscreen for tests and the
// headless runner or letterboxed into a window for the desktop player; reads the picture back
// for screenshots. The null backend draws nothing at all, for runs that need no pictures.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/math.h"
#include "engine/render/image.h"

namespace eng {

class World;

enum class RenderBackend { Auto, OpenGLES2, OpenGL, Software, Null };

std::string_view renderBackendName(RenderBackend backend);
// "auto", "opengles2", "opengl", "software", "null"; nothing for any other word.
std::optional<RenderBackend> parseRenderBackend(std::string_view name);

struct RendererOptions {
  // Auto tries opengles2, then opengl, then software.
  RenderBackend backend = RenderBackend::Auto;
  // Offscreen by default (a hidden window on SDL's offscreen video driver unless SDL_VIDEODRIVER
  // says otherwise); with `window` a resizable window shows the picture letterboxed.
  bool window = false;
  int width = 1080;
  int height = 1920;
  std::string windowTitle = "Nimbra";
  int windowWidth = 540;
  int windowHeight = 960;
  bool vsync = false;
  // Draw at every frame's draw stage. Off, the picture is drawn only when render() is called
  // (the headless runner draws just the frames it takes screenshots of).
  bool drawEveryFrame = true;
  // Pieces that share a texture go out in one draw call even when others were drawn between
  // them, wherever those others do not touch their pixels (the picture is the same either way).
  // Off, only pieces next to each other in drawing order share a call.
  bool joinDrawCalls = true;
};

struct RenderStats {
  int renderables = 0;  // drawn this frame (masked ones included)
  int drawCalls = 0;
  int maskGroups = 0;
  int uiItems = 0;           // quads and texts of the user interface drawn this frame
  int textTextures = 0;      // the user interface's rasterised texts kept for the next frames
  int texturesUploaded = 0;  // since the renderer opened
  // Wall time of the last render() and the part of it spent inside the drawing backend (SDL's
  // renderer and the GL driver under it): the rest is the engine's own work of the frame.
  double seconds = 0;
  double backendSeconds = 0;
};

// The letterbox: a point of a window of `windowSize` showing a picture of `pictureSize` scaled to
// fit and centred, as picture pixels from the bottom-left, clamped into the picture.
Vec2 letterboxToScreen(Vec2 windowPoint, Vec2 windowSize, Vec2 pictureSize);

class Renderer {
 public:
  // Opens the backend and hooks drawing into the world's frame (the drawing stage of every
  // World::step). Null, with `error` set, when no backend of those asked for works. While a
  // drawing backend is open the user interface measures texts with the real fonts and sizes
  // pictures from their files (without one, and with the null backend, it estimates).
  static std::unique_ptr<Renderer> create(World& world, const RendererOptions& options = {},
                                          std::string* error = nullptr);
  // Whether a real display can take a window (not only SDL's offscreen or dummy drivers).
  static bool displayAvailable(std::string* why = nullptr);
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  RenderBackend backend() const;
  std::string_view backendName() const { return renderBackendName(backend()); }
  // Masks are exact on every drawing backend: the GL ones compose them with blend modes, the
  // software one reads the masked area back and composes it by hand (slower).
  bool masksComposedOnGpu() const;
  bool hasWindow() const;
  int width() const;
  int height() const;

  // Draws the world as it is now. World::step calls it; call it directly outside the frame.
  void render();
  // Shows the picture in the window (letterboxed to keep its aspect); nothing offscreen.
  void present();
  // The picture as RGBA, top row first; empty for the null backend.
  Image readPixels() const;
  // The current picture into an RGB PNG. False with `error` set when it cannot be written.
  bool screenshot(const std::filesystem::path& path, std::string* error = nullptr) const;
  // A point of the window (SDL's window coordinates) as picture pixels with the origin at the
  // bottom-left, clamped into the picture (a finger on the letterbox bars is at the edge).
  Vec2 windowToScreen(Vec2 windowPoint) const;

  // Waits until the GPU has finished the picture (benchmarks time whole frames with it).
  void finish() const;

  const RenderStats& stats() const;

  struct Impl;

 private:
  explicit Renderer(std::shared_ptr<Impl> impl);
  std::shared_ptr<Impl> impl_;
};

}  // namespace eng
