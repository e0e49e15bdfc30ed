// Where the built assets live (art PNGs, sounds, their manifests). The build writes them to
// <build>/assets; the program looks beside itself first, then in that build folder.
#pragma once

#include <filesystem>
#include <string_view>

namespace content {

// The folder, in this order: set by setAssetsDir (the app's --assets option), the environment
// variable NIMBRA_ASSETS_DIR, "assets" beside the running program, the build tree's folder.
const std::filesystem::path& assetsDir();
void setAssetsDir(std::filesystem::path dir);

// A file inside it, e.g. assetPath("art/rocket_00.png"), assetPath("sounds/ice.wav").
std::filesystem::path assetPath(std::string_view relative);

}  // namespace content
