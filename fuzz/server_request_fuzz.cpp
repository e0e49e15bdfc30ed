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

namespace {

// The database under test, in memory-backed storage where there is some; closed and removed
// when the fuzzer exits (at the end of its time or runs; a crash leaves it for a look).
class Workspace {
 public:
  Workspace() {
    const fs::path shm =
        fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    dir_ = shm / ("nimbra-server-fuzz-" + std::to_string(getpid()));
  }
  ~Workspace() { clear(); }
  Workspace(const Workspace&) = delete;
  Workspace& operator=(const Workspace&) = delete;

  // A fresh database now and then, so the one under test stays small.
  Protocol& protocol() {
    if (!storage_ || ++runs_ % 5000 == 0) {
      clear();
      storage_ = openSqliteStorage(dir_.string());
      protocol_ = std::make_unique<Protocol>(*storage_);
    }
    return *protocol_;
  }

 private:
  void clear() {
    protocol_.reset();
    storage_.reset();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  fs::path dir_;
  std::unique_ptr<Storage> storage_;
  std::unique_ptr<Protocol> protocol_;
  unsigned runs_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Workspace workspace;
  Protocol& protocol = workspace.protocol();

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
