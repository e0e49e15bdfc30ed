// Server replies come from the network: any body must be sorted into success, refusal or an
// unusable reply for every endpoint, without a crash, and what was read must hold together.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/log.h"
#include "game/online/server_protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static bool quiet = [] {
    eng::setLogSink([](eng::LogLevel, std::string_view) {});
    return true;
  }();
  (void)quiet;
  const std::string body(reinterpret_cast<const char*>(data), size);
  using Kind = online::ServerOutcome::Kind;
  for (const char* endpoint :
       {online::REGISTER_USER, online::LOGIN_USER_SET, online::UPDATE_NICKNAME,
        online::UPLOAD_NEW_PROF_IMG, online::REMOVE_PROF_IMG, online::GET_BEST_USERS}) {
    for (int purpose : {online::PURPOSE_SIGN_IN, online::PURPOSE_SILENT_UPDATE}) {
      const online::ServerOutcome o = online::readServerReplyBody(endpoint, body, purpose);
      const auto reply = online::ServerReply::parse(body);
      // Success and refusal need a JSON object; a success of a sign-in carries its record.
      if (o.kind != Kind::BadReply && !reply) __builtin_trap();
      if (o.kind == Kind::Success && std::string(endpoint) == online::REGISTER_USER && !o.user)
        __builtin_trap();
      if (o.kind == Kind::Success && std::string(endpoint) == online::GET_BEST_USERS && !o.users)
        __builtin_trap();
      if (o.kind == Kind::Refusal && (!reply || reply->isSuccess())) __builtin_trap();
    }
  }
  return 0;
}
