/*
 * Filters log lines by level and passes the rest to one replaceable sink. The sink and the minimum
 * level are shared by the whole process and guarded by one mutex.
 */
#include "engine/log.h"

#include <cstdio>
#include <mutex>

namespace eng {
namespace {

std::mutex& logMutex() {
  static std::mutex m;
  return m;
}

void stderrSink(LogLevel level, std::string_view text) {
  std::fprintf(stderr, "[%.*s] %.*s\n", static_cast<int>(logLevelName(level).size()),
               logLevelName(level).data(), static_cast<int>(text.size()), text.data());
}

LogSink& currentSink() {
  static LogSink sink = stderrSink;
  return sink;
}

LogLevel& currentLevel() {
  static LogLevel level = LogLevel::Info;
  return level;
}

}  // namespace

LogSink setLogSink(LogSink sink) {
  std::lock_guard lock(logMutex());
  LogSink old = std::move(currentSink());
  // An empty function falls back to stderrSink, so logLine has something to call.
  currentSink() = sink ? std::move(sink) : LogSink(stderrSink);
  return old;
}

void setLogLevel(LogLevel minLevel) {
  std::lock_guard lock(logMutex());
  currentLevel() = minLevel;
}

void logLine(LogLevel level, std::string_view text) {
  // Copied under the lock but called outside it, so a sink can itself log or swap the sink without
  // deadlocking on the non-recursive mutex.
  LogSink sink;
  {
    std::lock_guard lock(logMutex());
    if (level < currentLevel()) return;
    sink = currentSink();
  }
  sink(level, text);
}

std::string_view logLevelName(LogLevel level) {
  switch (level) {
    case LogLevel::Debug:
      return "debug";
    case LogLevel::Info:
      return "info";
    case LogLevel::Warning:
      return "warning";
    case LogLevel::Error:
      return "error";
  }
  return "?";
}

}  // namespace eng
