#include "engine/web_open.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>

#include "engine/log.h"

extern char** environ;

namespace eng {
namespace {

constexpr std::size_t MAX_URL_LENGTH = 8192;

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

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

// The opener may outlive many frames (it often hands over to a running browser and exits, but
// not always), so waiting for it happens on a thread of its own.
void reapLater(pid_t pid) {
  std::thread([pid] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
}

bool spawnOpener(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  // The opener must not read the game's terminal.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);

  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    logError("web page: could not start \"" + args[0] + "\": " + std::strerror(rc));
    return false;
  }
  reapLater(pid);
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
  if (hook) {
    hook(args);
    return true;
  }
  return spawnOpener(args);
}

bool openLocalFolder(const std::filesystem::path& folder) {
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
