/*
 * Turns log calls into single lines on C streams; both log methods hold the same mutex while
 * writeLine puts out text, newline and flush, so threads do not mix their lines.
 */
#include "server_log.h"

#include <chrono>
#include <ctime>
#include <nlohmann/json.hpp>

namespace nimbra::server {
namespace {

void writeLine(std::FILE* stream, const std::string& line) {
  if (!stream) return;
  std::fputs(line.c_str(), stream);
  std::fputc('\n', stream);
  std::fflush(stream);
}

}  // namespace

std::string utcNow() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  // The remainder keeps the part below a second: 1766639043123 % 1000 is 123.
  const auto millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm tm{};
  gmtime_r(&seconds, &tm);
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900,
                tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                static_cast<int>(millis));
  return text;
}

void Log::access(const std::string& line) {
  std::lock_guard lock(mutex_);
  writeLine(access_, line);
}

void Log::message(const char* level, const std::string& what, const std::string& detail) {
  const nlohmann::ordered_json line{
      {"time", utcNow()}, {"level", level}, {"what", what}, {"detail", detail}};
  std::lock_guard lock(mutex_);
  // `replace` swaps invalid UTF-8 for U+FFFD, where dump would otherwise throw; -1 keeps the
  // object on one line.
  writeLine(errors_, line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

}  // namespace nimbra::server
