/*
 * Checks an address or folder, then hands it to an opener program as a separate argument. The hook
 * and the program name are shared by the whole process and guarded by one mutex; both open
 * functions copy them under the lock and act after releasing it. A hook, when set, takes the place
 * of starting the program.
 */
#include "engine/web_open.h"

#include <filesystem>
#include <mutex>

#include "engine/log.h"
#include "engine/os_services.h"

namespace eng {
namespace {

constexpr std::size_t MAX_URL_LENGTH = 8192;

// Function-local statics are built at first use, so these slots work even when called during
// another file's static initialisation.
std::mutex& openMutex() {
  static std::mutex m;
  return m;
}
WebOpenHook& hookSlot() {
  static WebOpenHook hook;
  return hook;
}
std::string& programSlot() {
  static std::string program = "xdg-open";
  return program;
}

// Only the text is lowered, so the prefix must be given in lower case.
bool startsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

bool spawnOpener(const std::vector<std::string>& args) {
  std::string why;
  if (!os::launchOpener(args, &why)) {
    logError("web page: could not start \"" + args[0] + "\": " + why);
    return false;
  }
  return true;
}

}  // namespace

bool isOpenableWebUrl(std::string_view url, std::string* why) {
  auto refuse = [why](const char* reason) {
    if (why) *why = reason;
    return false;
  };
  if (url.size() > MAX_URL_LENGTH) return refuse("the address is too long");
  std::size_t schemeLength = 0;
  if (startsWithNoCase(url, "https://")) {
    schemeLength = 8;
  } else if (startsWithNoCase(url, "http://")) {
    schemeLength = 7;
  } else {
    return refuse("only http:// and https:// addresses are opened");
  }
  if (url.size() == schemeLength) return refuse("the address names no host");
  for (const char c : url) {
    // Plain char may be signed; the cast makes bytes from 0x80 up compare as large values.
    const auto b = static_cast<unsigned char>(c);
    if (b <= 0x20 || b >= 0x7F) {
      return refuse("the address holds a space, a control character or a non-ASCII byte");
    }
  }
  return true;
}

bool openWebUrl(std::string_view url) {
  std::string why;
  if (!isOpenableWebUrl(url, &why)) {
    // The address may be anything; log only a short, printable prefix of it.
    std::string shown;
    for (const char c : url.substr(0, 80)) {
      const auto b = static_cast<unsigned char>(c);
      // Replacing control bytes keeps a line break in the address from splitting the log line.
      shown += (b < 0x20 || b >= 0x7F) ? '?' : c;
    }
    logWarning("web page not opened (" + why + "): \"" + shown + "\"");
    return false;
  }
  WebOpenHook hook;
  std::vector<std::string> args;
  {
    std::lock_guard lock(openMutex());
    hook = hookSlot();
    args = {programSlot(), std::string(url)};
  }
  // The lock is already released, so a hook may itself call setWebOpenHook; the mutex is not
  // recursive and would block or worse.
  if (hook) {
    hook(args);
    return true;
  }
  return spawnOpener(args);
}

bool openLocalFolder(const std::filesystem::path& folder) {
  // With an error code, a failed lookup makes is_directory return false instead of throwing, and
  // ends in the same refusal.
  std::error_code ec;
  if (folder.empty() || !std::filesystem::is_directory(folder, ec)) {
    logWarning("folder not opened: \"" + folder.string() + "\" is not a folder");
    return false;
  }
  WebOpenHook hook;
  std::vector<std::string> args;
  {
    std::lock_guard lock(openMutex());
    hook = hookSlot();
    // An absolute path never starts with "-", so the opener cannot take it for an option.
    args = {programSlot(), std::filesystem::absolute(folder, ec).string()};
  }
  if (hook) {
    hook(args);
    return true;
  }
  return spawnOpener(args);
}

WebOpenHook setWebOpenHook(WebOpenHook hook) {
  std::lock_guard lock(openMutex());
  // A moved-from function has no specified content, so the slot is assigned again at once.
  WebOpenHook old = std::move(hookSlot());
  hookSlot() = std::move(hook);
  return old;
}

std::string setWebOpenerProgram(std::string program) {
  std::lock_guard lock(openMutex());
  std::string old = std::move(programSlot());
  programSlot() = std::move(program);
  return old;
}

}  // namespace eng
