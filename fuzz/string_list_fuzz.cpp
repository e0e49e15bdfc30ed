// Any stored text read back as a string list must give a list or an empty one, never a crash,
// and a list that reads back must store and read again unchanged.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/log.h"
#include "engine/prefs.h"
#include "game/core/prefs_x.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static auto prefs = [] {
    eng::setLogSink([](eng::LogLevel, std::string_view) {});
    auto p = eng::Prefs::inMemory();
    eng::Prefs::setCurrent(p.get());
    return p;
  }();
  std::string text(reinterpret_cast<const char*>(data), size);
  prefs->setString("k", text);
  auto list = PrefsX::GetStringArray("k");
  if (!list.empty() && PrefsX::SetStringArray("k", list)) {
    auto again = PrefsX::GetStringArray("k");
    if (again != list) __builtin_trap();
  }
  return 0;
}
