// The script driver: plays a World from text commands (one a line) and answers each with one
// compact JSON object a line. It is how tests, benchmarks and bots play the game headless.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <istream>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/input.h"
#include "engine/object.h"
#include "engine/render/image.h"
#include "engine/world.h"

namespace app {

class ScriptDriver {
 public:
  // Installs its own scripted input as the world's input backend.
  ScriptDriver(eng::World& world, std::ostream& out);

  // Runs commands until `quit` or the end of the input.
  void run(std::istream& in);
  // Runs one line (comments and blank lines answer nothing). False once the run should end.
  bool execute(std::string_view line);
  bool quitRequested() const { return quit_; }

  eng::ScriptedInput& input() { return *input_; }

  // --- hooks the later layers set; each one left empty means "not in this build" ---
  // Presses the button called `name`. Returns an empty string when done, else why not.
  std::function<std::string(const std::string& name)> clickHandler;
  // Writes a PNG of the current picture to `path`. Returns an empty string when done, else why not.
  std::function<std::string(const std::filesystem::path& path)> screenshotHandler;
  // The picture on the screen now, drawn for the purpose; empty when none can be drawn.
  std::function<eng::Image()> pictureNow;
  // The text an object shows (a text component), or nothing for objects without one.
  std::function<std::optional<std::string>(const eng::Object& object)> objectText;
  // Fills the game's fields of a `state` answer ("runGame", "whatIsShowing", "currentLevel",
  // "errorDialog", "loadingDialog", "ad", "user"): the keys are already there, in order, so
  // assigning them keeps the order.
  std::function<void(nlohmann::ordered_json& state)> fillState;
  // Runs one frame; by default one fixed headless frame of the world. The desktop player swaps in
  // its own frame (drawing and presenting included).
  std::function<void()> stepFrame;

  // Headless frames are exactly this long.
  static constexpr double FRAME_SECONDS = 1.0 / 60.0;
  // A single `step` runs at most this many frames, so a typo cannot hang a run for days.
  static constexpr std::uint64_t MAX_STEP_FRAMES = 10'000'000;

 private:
  nlohmann::ordered_json dispatch(std::string_view command, std::string_view rest);
  nlohmann::ordered_json cmdSeed(std::string_view args);
  nlohmann::ordered_json cmdStep(std::string_view args);
  nlohmann::ordered_json cmdTouch(std::string_view args, bool worldUnits);
  nlohmann::ordered_json cmdGet(std::string_view args);
  nlohmann::ordered_json cmdState();
  nlohmann::ordered_json cmdPrefs();
  nlohmann::ordered_json cmdClick(std::string_view args);
  nlohmann::ordered_json cmdScreenshot(std::string_view args);
  void write(const nlohmann::ordered_json& answer);

  eng::World& world_;
  std::ostream& out_;
  std::shared_ptr<eng::ScriptedInput> input_;
  bool quit_ = false;
};

}  // namespace app
