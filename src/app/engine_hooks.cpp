/*
 * Connects the script driver's hooks to the engine: clicks go to the user interface, object text
 * comes from its text components, and pictures come from an offscreen renderer. The two picture
 * hooks share one renderer slot, which whichever is called first fills and both then reuse. The
 * hooks hold the world by reference, so it must outlive them.
 */
#include "app/engine_hooks.h"

#include "app/driver.h"
#include "engine/render/renderer.h"
#include "engine/render/text_mesh.h"
#include "engine/ui/ui.h"
#include "engine/world.h"

namespace app {

void installEngineHooks(ScriptDriver& driver, eng::World& world) {
  driver.clickHandler = [&world](const std::string& name) -> std::string {
    eng::ui::UiResult r = eng::ui::click(world, name);
    return r.ok ? std::string{} : r.error;
  };
  // Headless runs draw nothing until a script asks for a picture; then an offscreen renderer
  // (real GL where the machine has it) draws just the frames that are saved.
  auto renderer = std::make_shared<std::unique_ptr<eng::Renderer>>();
  driver.screenshotHandler = [&world, renderer](const std::filesystem::path& path) {
    return saveOffscreenPicture(world, *renderer, path);
  };
  driver.pictureNow = [&world, renderer]() -> eng::Image {
    if (!*renderer) {
      eng::RendererOptions options;
      options.drawEveryFrame = false;
      std::string error;
      *renderer = eng::Renderer::create(world, options, &error);
      // The slot stays empty after a failure, so the next picture tries to open a renderer again.
      if (!*renderer) return {};
    }
    (*renderer)->render();
    return (*renderer)->readPixels();
  };
  driver.objectText = [](const eng::Object& o) -> std::optional<std::string> {
    // The order decides for an object with several of these: an input field's own text wins over a
    // `Text` beside it.
    if (auto* field = o.getComponent<eng::ui::InputField>()) return field->text();
    if (auto* text = o.getComponent<eng::ui::Text>()) return text->text;
    if (auto* mesh = o.getComponent<eng::TextMesh>()) return mesh->text;
    return std::nullopt;
  };
}

std::string saveOffscreenPicture(eng::World& world, std::unique_ptr<eng::Renderer>& renderer,
                                 const std::filesystem::path& path) {
  std::string error;
  if (!renderer) {
    eng::RendererOptions options;
    options.drawEveryFrame = false;
    renderer = eng::Renderer::create(world, options, &error);
    if (!renderer) return "no renderer could be opened: " + error;
  }
  // With `drawEveryFrame` off, the picture has to be drawn here before it is saved.
  renderer->render();
  if (!renderer->screenshot(path, &error)) return error;
  return {};
}

}  // namespace app
