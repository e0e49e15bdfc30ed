#include "content/assets.h"

#include <cstdlib>
#include <optional>
#include <system_error>

namespace content {
namespace {

std::optional<std::filesystem::path>& chosen() {
  static std::optional<std::filesystem::path> dir;
  return dir;
}

std::filesystem::path findAssetsDir() {
  if (const char* env = std::getenv("NIMBRA_ASSETS_DIR"); env && *env) return env;
  std::error_code ec;
  // Programs in the build tree sit at several depths (the game, tests, tools, benchmarks):
  // the nearest "assets" folder above the program wins.
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    for (auto dir = exe.parent_path(); !dir.empty(); dir = dir.parent_path()) {
      if (std::filesystem::is_directory(dir / "assets" / "art", ec)) return dir / "assets";
      if (dir == dir.parent_path()) break;
    }
  }
  return NIMBRA_BUILD_ASSETS_DIR;
}

}  // namespace

const std::filesystem::path& assetsDir() {
  if (!chosen()) chosen() = findAssetsDir();
  return *chosen();
}

void setAssetsDir(std::filesystem::path dir) {
  chosen() = std::move(dir);
}

std::filesystem::path assetPath(std::string_view relative) {
  return assetsDir() / relative;
}

}  // namespace content
