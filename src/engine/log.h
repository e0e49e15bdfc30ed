// Engine logging: one sink for every line the engine and the game write. The desktop player
// prints to stderr; tests swap the sink to capture lines.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace eng {

enum class LogLevel { Debug, Info, Warning, Error };

using LogSink = std::function<void(LogLevel, std::string_view)>;

// Replaces the sink; returns the previous one so a caller can put it back.
LogSink setLogSink(LogSink sink);
// Lines below this level are dropped before reaching the sink (default: Info).
void setLogLevel(LogLevel minLevel);

void logLine(LogLevel level, std::string_view text);
inline void logDebug(std::string_view t) {
  logLine(LogLevel::Debug, t);
}
inline void logInfo(std::string_view t) {
  logLine(LogLevel::Info, t);
}
inline void logWarning(std::string_view t) {
  logLine(LogLevel::Warning, t);
}
inline void logError(std::string_view t) {
  logLine(LogLevel::Error, t);
}

std::string_view logLevelName(LogLevel level);

}  // namespace eng
