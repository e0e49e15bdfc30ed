// Where the built assets live (art PNGs, sounds, their manifests). The build writes them to
// <build>/assets and an install puts them in <prefix>/share/nimbra; the program finds either from
// where it runs, so an installed tree can be moved as a whole.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace content {

// The folder, in this order: set by setAssetsDir, the environment variable NIMBRA_ASSETS_DIR,
// "../share/nimbra" from the program's folder (installed), the nearest "assets" folder at or
// above the program's folder (the build tree's programs), the build tree's folder. Set empty on
// the phone: the paths are then relative, and the engine's asset reader finds them in the app.
const std::filesystem::path& assetsDir();
void setAssetsDir(std::filesystem::path dir);

// A file inside it, e.g. assetPath("art/rocket_00.png"), assetPath("sounds/ice.wav").
std::filesystem::path assetPath(std::string_view relative);

// What the game cannot run without and does not find whole: the assets folder, its two
// manifests, every picture and sound they list (present, of the right kind and, for pictures,
// of the listed size) and the fonts of the texts and the giant letters. One line per problem;
// empty when everything is there.
std::vector<std::string> missingAssets();
// The message that stops the program when something is missing: what, where, and how to get it.
std::string missingAssetsMessage(const std::vector<std::string>& problems);

}  // namespace content
