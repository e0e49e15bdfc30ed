// The user record is read from the preferences store and from server replies: any text must be
// read or refused cleanly, and a record that was read must survive its own JSON form.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/log.h"
#include "game/core/user_class.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static bool quiet = [] {
    eng::setLogSink([](eng::LogLevel, std::string_view) {});
    return true;
  }();
  (void)quiet;
  std::string text(reinterpret_cast<const char*>(data), size);
  auto user = UserClass::fromJsonText(text);
  if (user) {
    std::string once = user->toJson().dump();
    auto back = UserClass::fromJsonText(once);
    if (!back || back->toJson().dump() != once) __builtin_trap();
  }
  UserClassList::fromJsonText(text);
  return 0;
}
