// Requests reach the server from anyone: any endpoint name and form body must be answered with
// a JSON reply (success, refusal or a bad request), never a crash or an exception, and a
// picture the server accepted must be served back as it was sent.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "protocol.h"
#include "storage.h"

namespace fs = std::filesystem;
using namespace nimbra::server;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const fs::path dir = [] {
    const fs::path shm =
        fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    return shm / ("nimbra-server-fuzz-" + std::to_string(getpid()));
  }();
  static std::unique_ptr<Storage> storage;
  static unsigned runs = 0;
  // A fresh database now and then, so the one under test stays small.
  if (!storage || ++runs % 5000 == 0) {
    storage.reset();
    std::error_code ec;
    fs::remove_all(dir, ec);
    storage = openSqliteStorage(dir.string());
  }
  Protocol protocol(*storage);

  // The first line names the endpoint, the rest is the form body.
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t newline = input.find('\n');
  const std::string endpoint = input.substr(0, newline);
  const std::string body = newline == std::string::npos ? "" : input.substr(newline + 1);
  const Form form = parseForm(body);

  const Reply reply = protocol.handle(endpoint, form);
  if (reply.status != 200 && reply.status != 400 && reply.status != 404) __builtin_trap();
  const auto json = nlohmann::json::parse(reply.body, nullptr, false);
  if (json.is_discarded() || !json.is_object() || !json.contains("success")) __builtin_trap();
  const bool success = json["success"] == 1;
  if (success != (reply.status == 200 && std::string(reply.outcome) == "ok")) __builtin_trap();

  if (success && endpoint == "uploadNewProfImg.php") {
    const auto& name = json["customImgName"];
    if (!name.is_number_unsigned()) __builtin_trap();
    const Reply served = protocol.picture(std::to_string(name.get<std::uint64_t>()));
    if (served.status != 200 || served.contentType.rfind("image/", 0) != 0) __builtin_trap();
  }
  if (success && endpoint == "getBestUsers.php") {
    // Other players see no mail.
    for (const auto& user : json["users"]) {
      if (user.contains("mail")) __builtin_trap();
    }
  }
  return 0;
}
