#include "engine/program_folder.h"

#include <SDL.h>

namespace eng {

std::filesystem::path programFolder() {
  // SDL needs no initialisation for this and answers with a trailing separator.
  char* base = SDL_GetBasePath();
  if (!base) return {};
  std::filesystem::path folder = std::filesystem::path(base).parent_path();
  SDL_free(base);
  return folder;
}

}  // namespace eng
