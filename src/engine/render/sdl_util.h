// Engine-internal helpers shared by the SDL-based drawing code (never included by the game).
#pragma once

#include <string>

#include "engine/render/image.h"

struct SDL_Surface;
typedef struct _TTF_Font TTF_Font;

namespace eng::detail {

// The surface's pixels as RGBA (any source format).
Image imageFromSurface(SDL_Surface* surface, std::string* error);
// A font from the process-wide cache (opened once per path and size); null when it cannot be
// opened, logged once per path.
TTF_Font* cachedFont(const std::string& path, int pointSize);

}  // namespace eng::detail
