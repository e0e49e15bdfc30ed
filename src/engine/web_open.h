// Opening a web page in the desktop's browser. Only plain http(s) addresses are handed on, and
// the opener is started with an argument vector, never through a shell, so an address can never
// become a command.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

// True for an address the opener may see: "http://" or "https://" (any letter case) followed by
// at least one character, printable ASCII only (no spaces, no control characters), and at most
// 8192 characters. When refused, `why` (if given) says why.
bool isOpenableWebUrl(std::string_view url, std::string* why = nullptr);

// Starts the opener on `url` without waiting for it (a background reaper collects it when it
// exits). Refused addresses and failed starts write a log line and return false.
bool openWebUrl(std::string_view url);

// Opens a folder of this computer in the desktop's file manager through the same opener (an
// argument vector, never a shell). False, with a log line, when it is not a folder or the opener
// cannot start.
bool openLocalFolder(const std::filesystem::path& folder);

// Receives the argument vector instead of starting a process (tests). Returns the previous hook;
// an empty hook means processes are started again.
using WebOpenHook = std::function<void(const std::vector<std::string>& argv)>;
WebOpenHook setWebOpenHook(WebOpenHook hook);

// The program started as the opener, looked up on PATH unless it holds a "/" (default
// "xdg-open"). Returns the previous one.
std::string setWebOpenerProgram(std::string program);

}  // namespace eng
