/*
 * Turns lines of script text into actions on a world and answers them with compact JSON. `run`
 * feeds lines to `execute`, which splits off the command word, hands the rest to `dispatch` and
 * writes whatever comes back; the cmd methods and the parse helpers report bad input as an `ok:
 * false` answer instead of throwing. Touches, typed text, dropped files and the back key go into
 * the scripted input shared with the world, while frames run only through `step`. Clicks,
 * pictures, object text and the game's part of `state` come from hooks, so those must be set
 * before the commands that use them.
 */
#include "app/driver.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <string>
#include <variant>
#include <vector>

#include "engine/camera.h"
#include "engine/physics.h"
#include "engine/prefs.h"
#include "engine/random.h"
#include "engine/render/renderable.h"
#include "engine/ui/graphic.h"

namespace app {
namespace {

using Json = nlohmann::ordered_json;

constexpr std::string_view COMMANDS =
    "seed, step, back, touch, touchw, click, type, get, state, prefs, screenshot, quit";

bool isBlank(char c) {
  return c == ' ' || c == '\t';
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
  return s;
}

// "step 5   # let it settle": a '#' after a blank starts a comment. `type` keeps its text whole,
// so that one can type a '#'.
std::string_view withoutComment(std::string_view s) {
  // Starts at 1 because a '#' needs a blank before it. `execute` leaves the blank after the
  // command in place, so "step #x" arrives here as " #x" and is cut to nothing, while "get Coin#2"
  // keeps its '#'.
  for (std::size_t i = 1; i < s.size(); ++i)
    if (s[i] == '#' && isBlank(s[i - 1])) return trim(s.substr(0, i));
  return trim(s);
}

// Splits at runs of spaces and tabs. The pieces are views into the caller's text, so they must not
// outlive it; blank input gives an empty list.
std::vector<std::string_view> words(std::string_view s) {
  std::vector<std::string_view> out;
  while (true) {
    s = trim(s);
    if (s.empty()) return out;
    std::size_t end = 0;
    while (end < s.size() && !isBlank(s[end])) ++end;
    out.push_back(s.substr(0, end));
    s.remove_prefix(end);
  }
}

Json ok() {
  return Json{{"ok", true}};
}

Json fail(std::string message) {
  return Json{{"ok", false}, {"error", std::move(message)}};
}

// The whole word must be digits: "12x" stops before its end and is refused, as are "-1", "+1" and
// a value too large for 64 bits.
std::optional<std::uint64_t> parseCount(std::string_view s) {
  std::uint64_t v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

// `from_chars` also reads "inf" and "nan", so the finite check keeps those out of touch positions.
// "1e3" is accepted, "5px" is not.
std::optional<float> parseCoordinate(std::string_view s) {
  float v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

// Engine values are floats; printing them as their shortest float spelling keeps 0.1 from
// coming out as 0.10000000149011612. Whole numbers print without a fraction.
Json number(float f) {
  char buf[32];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, f);
  double d = ec == std::errc() ? std::strtod(std::string(buf, end).c_str(), nullptr) : f;
  // Below 9.0e15 a whole double is under 2^53, so the cast to an integer is exact: 2.0 prints as
  // 2. Larger, fractional and non-finite values stay doubles.
  if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.0e15)
    return static_cast<std::int64_t>(d);
  return d;
}

Json number(double d) {
  if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.0e15)
    return static_cast<std::int64_t>(d);
  return d;
}

Json vec3(eng::Vec3 v) {
  return Json::array({number(v.x), number(v.y), number(v.z)});
}

// The user record as the game stored it, or null when there is none or it is not JSON.
Json storedUser() {
  eng::Prefs* prefs = eng::Prefs::current();
  if (!prefs || !prefs->hasKey("playerPrefKey")) return nullptr;
  // The last argument turns parse exceptions off; broken text comes back as a discarded value,
  // which is turned into null so that `state` still answers.
  Json user = Json::parse(prefs->getString("playerPrefKey"), nullptr, false);
  return user.is_discarded() ? Json(nullptr) : user;
}

}  // namespace

// The input is shared between the world, which reads it, and this driver, which feeds it. The
// world and the output stream are held by reference and must outlive the driver.
ScriptDriver::ScriptDriver(eng::World& world, std::ostream& out)
    : world_(world), out_(out), input_(std::make_shared<eng::ScriptedInput>()) {
  world_.input().setBackend(input_);
}

// `quit_` is tested before the next read, so lines after `quit` stay unread in the stream.
void ScriptDriver::run(std::istream& in) {
  std::string line;
  while (!quit_ && std::getline(in, line)) execute(line);
}

bool ScriptDriver::execute(std::string_view line) {
  // `getline` leaves the '\r' of a CRLF line ending in place, and `trim` strips only spaces and
  // tabs.
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  std::string_view s = trim(line);
  if (s.empty() || s.front() == '#') return !quit_;

  std::size_t cut = 0;
  while (cut < s.size() && !isBlank(s[cut])) ++cut;
  std::string_view command = s.substr(0, cut);
  std::string_view rest = s.substr(cut);
  // `type` takes the rest of the line as it is, after the one blank that ends the command.
  if (command == "type") {
    // Just one blank goes, so "type" followed by two spaces and "a" types " a".
    if (!rest.empty()) rest.remove_prefix(1);
  } else {
    rest = withoutComment(rest);
  }

  Json answer;
  // A command that throws still gets its one answer line, and the script goes on with the next
  // command. Whatever the command changed before throwing stays changed.
  try {
    answer = dispatch(command, rest);
  } catch (const std::exception& e) {
    answer = fail(std::string(command) + " failed: " + e.what());
  } catch (...) {
    answer = fail(std::string(command) + " failed with an unknown error");
  }
  // Written before the return, so `quit` is answered too although it makes this call return false.
  write(answer);
  return !quit_;
}

Json ScriptDriver::dispatch(std::string_view command, std::string_view rest) {
  // Returns the error answer when something follows the command, or nothing when the command may
  // go ahead; callers test it before acting, so "quit now" does not quit.
  auto noArguments = [&]() -> std::optional<Json> {
    if (rest.empty()) return std::nullopt;
    return fail(std::string(command) + " takes no arguments (got '" + std::string(rest) + "')");
  };

  if (command == "seed") return cmdSeed(rest);
  if (command == "step") return cmdStep(rest);
  if (command == "touch") return cmdTouch(rest, false);
  if (command == "touchw") return cmdTouch(rest, true);
  if (command == "get") return cmdGet(rest);
  if (command == "click") return cmdClick(rest);
  if (command == "screenshot") return cmdScreenshot(rest);
  if (command == "type") {
    if (rest.empty()) return fail("type needs a text: type TEXT");
    input_->typeText(std::string(rest));
    return ok();
  }
  if (command == "drop") {
    if (rest.empty()) return fail("drop needs a file: drop PATH");
    input_->dropFile(std::string(rest));
    return ok();
  }
  if (command == "back") {
    if (auto bad = noArguments()) return *bad;
    input_->pressBack();
    return ok();
  }
  if (command == "state") {
    if (auto bad = noArguments()) return *bad;
    return cmdState();
  }
  if (command == "prefs") {
    if (auto bad = noArguments()) return *bad;
    return cmdPrefs();
  }
  if (command == "quit") {
    if (auto bad = noArguments()) return *bad;
    quit_ = true;
    return ok();
  }
  return fail("unknown command '" + std::string(command) + "' (commands: " + std::string(COMMANDS) +
              ")");
}

Json ScriptDriver::cmdSeed(std::string_view args) {
  auto w = words(args);
  std::optional<std::uint64_t> seed;
  if (w.size() == 1) seed = parseCount(w[0]);
  if (!seed) return fail("seed needs one whole number from 0 up: seed N");
  eng::seedAll(*seed);
  return ok();
}

Json ScriptDriver::cmdStep(std::string_view args) {
  auto w = words(args);
  std::optional<std::uint64_t> frames;
  if (w.size() == 1) frames = parseCount(w[0]);
  if (!frames) return fail("step needs one whole number of frames from 0 up: step N");
  // Checked before the first frame, so a refused count leaves the world where it was. Zero passes:
  // it runs nothing and reports the current frame number.
  if (*frames > MAX_STEP_FRAMES)
    return fail("step " + std::to_string(*frames) + " is too many frames at once (at most " +
                std::to_string(MAX_STEP_FRAMES) + ")");
  for (std::uint64_t i = 0; i < *frames; ++i) {
    if (stepFrame)
      stepFrame();
    else
      world_.step(FRAME_SECONDS);
  }
  Json answer = ok();
  answer["frame"] = world_.time().frameCount;
  return answer;
}

Json ScriptDriver::cmdTouch(std::string_view args, bool worldUnits) {
  const std::string name = worldUnits ? "touchw" : "touch";
  const std::string usage = worldUnits
                                ? "touchw begin|move X Y (world units), touchw stay, touchw end"
                                : "touch begin|move X Y (screen pixels), touch stay, touch end";
  auto w = words(args);
  if (w.empty()) return fail(name + " needs a phase: " + usage);
  std::string_view phase = w[0];

  if (phase == "begin" || phase == "move") {
    if (w.size() != 3) return fail(name + " " + std::string(phase) + " needs X and Y: " + usage);
    auto x = parseCoordinate(w[1]);
    auto y = parseCoordinate(w[2]);
    // Both numbers are parsed before the input is touched, so a bad Y cannot leave a half-made
    // touch; the message quotes the first bad one.
    if (!x || !y)
      return fail(name + " " + std::string(phase) + ": '" + std::string(!x ? w[1] : w[2]) +
                  "' is not a number");
    eng::Vec2 pos{*x, *y};
    // The input takes screen positions, so world units are converted with the camera as it stands
    // now. A camera that moves in later frames does not shift a touch already given.
    if (worldUnits) pos = world_.camera().worldToScreen(pos);
    if (phase == "begin")
      input_->touchBegin(pos);
    else
      input_->touchMove(pos);
    return ok();
  }
  if (phase == "stay" || phase == "end") {
    if (w.size() != 1) return fail(name + " " + std::string(phase) + " takes no coordinates");
    // The finger state lives in the scripted input, so `touch` and `touchw` share one finger: a
    // touch begun with either can be ended with the other.
    if (!input_->fingerDown())
      return fail(name + " " + std::string(phase) + ": no touch is down (touch begin X Y first)");
    if (phase == "stay")
      input_->touchStay();
    else
      input_->touchEnd();
    return ok();
  }
  return fail(name + ": unknown phase '" + std::string(phase) + "' (" + usage + ")");
}

Json ScriptDriver::cmdGet(std::string_view args) {
  if (args.empty()) return fail("get needs an object name: get NAME");
  std::string name(args);
  // The whole argument is the name, so names with blanks inside work. The lookup covers hidden
  // objects as well, which is why the answer carries `active`.
  eng::Object* o = world_.findIncludingHidden(name);
  if (!o) return fail("no object named '" + name + "' in the loaded scenes");
  const eng::Transform& t = o->transform();
  Json answer = ok();
  answer["name"] = o->name;
  answer["active"] = o->activeInHierarchy();
  // What a person sees and what can be hit, on the object itself (not its children): a live
  // component is enabled on an object that is active in the hierarchy of a loaded scene.
  bool drawn = false, collides = false;
  for (const auto& c : o->components()) {
    if (!c->isLive()) continue;
    if (dynamic_cast<const eng::Renderable*>(c.get()) ||
        dynamic_cast<const eng::ui::Graphic*>(c.get()))
      drawn = true;
    if (dynamic_cast<const eng::Collider2D*>(c.get())) collides = true;
  }
  answer["drawn"] = drawn;
  answer["collides"] = collides;
  answer["pos"] = vec3(t.position());
  answer["scale"] = vec3(t.lossyScale());
  answer["rotZ"] = number(t.eulerAngles().z);
  // The `text` key is left out, not set to null, when there is no hook or the object has no text.
  if (objectText)
    if (auto text = objectText(*o)) answer["text"] = *text;
  return answer;
}

Json ScriptDriver::cmdState() {
  Json answer = ok();
  answer["frame"] = world_.time().frameCount;
  answer["scenes"] = world_.loadedBuildIndices();
  answer["timeScale"] = number(world_.timeScale());
  // Only the game knows these; until it says, they are unknown rather than guessed.
  answer["runGame"] = nullptr;
  answer["whatIsShowing"] = nullptr;
  answer["currentLevel"] = nullptr;
  answer["endless"] = nullptr;
  answer["errorDialog"] = nullptr;
  answer["loadingDialog"] = nullptr;
  answer["localIdentityDialog"] = nullptr;
  answer["ad"] = nullptr;
  // Read from the store first, so `user` has a value even without a game hook; `fillState` runs
  // after this and may replace it.
  answer["user"] = storedUser();
  if (fillState) fillState(answer);
  return answer;
}

Json ScriptDriver::cmdPrefs() {
  eng::Prefs* prefs = eng::Prefs::current();
  if (!prefs) return fail("prefs: no preferences store is open");
  Json entries = Json::object();
  // Each variant alternative is assigned with its own type, so numbers stay numbers and strings
  // stay strings. The key is captured under a new name because a structured binding could not be
  // captured directly before C++20.
  for (const auto& [key, value] : prefs->all())
    std::visit([&, &k = key](const auto& v) { entries[k] = v; }, value);
  Json answer = ok();
  answer["prefs"] = std::move(entries);
  return answer;
}

Json ScriptDriver::cmdClick(std::string_view args) {
  if (args.empty()) return fail("click needs a button name: click NAME");
  if (!clickHandler)
    return fail("click: this build has no user interface yet, so there is no button to press");
  std::string error = clickHandler(std::string(args));
  return error.empty() ? ok() : fail(error);
}

Json ScriptDriver::cmdScreenshot(std::string_view args) {
  if (args.empty()) return fail("screenshot needs a file path: screenshot PATH");
  const std::filesystem::path path{std::string(args)};
  std::string extension = path.extension().string();
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // A picture file is named .png; a folder or a device already there gets its own answer below.
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  // An existing folder or device skips the extension check and goes on to the handler, whose error
  // becomes the answer. "shot.PNG" passes because the extension was lowered; a new "shot.jpg" is
  // refused.
  const bool fileOrNothing =
      !std::filesystem::exists(status) || std::filesystem::is_regular_file(status);
  if (fileOrNothing && extension != ".png")
    return fail("screenshot: only PNG pictures are written; give a path ending in .png (got '" +
                std::string(args) + "')");
  if (!screenshotHandler)
    return fail("screenshot: this build has no renderer yet, so there is no picture to save");
  std::string error = screenshotHandler(path);
  return error.empty() ? ok() : fail(error);
}

void ScriptDriver::write(const Json& answer) {
  // Replace rather than throw on bytes that are not UTF-8 (a name or path typed in a script).
  out_ << answer.dump(-1, ' ', false, Json::error_handler_t::replace) << '\n';
  // Flushed per answer, so a program driving this through a pipe can read the reply before it
  // sends its next command.
  out_.flush();
}

}  // namespace app
