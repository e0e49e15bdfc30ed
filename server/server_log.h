// nimbra-server's logs: one JSON object per line, flushed at once; access lines and the other
// lines (errors, warnings, what the database says) to their own streams.
#pragma once

#include <cstdio>
#include <mutex>
#include <string>

namespace nimbra::server {

class Log {
 public:
  // Either stream may be null: its lines are dropped.
  Log(std::FILE* access, std::FILE* errors) : access_(access), errors_(errors) {}
  void access(const std::string& line);
  void error(const std::string& what, const std::string& detail) { message("error", what, detail); }
  // `level` is "error", "warning" or "info".
  void message(const char* level, const std::string& what, const std::string& detail);

 private:
  std::mutex mutex_;
  std::FILE* access_;
  std::FILE* errors_;
};

// The time now as the log writes it: "2026-12-25T05:04:03.123Z".
std::string utcNow();

}  // namespace nimbra::server
