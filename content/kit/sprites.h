// Sprite renderers from the art catalogue, sized for the scale their object is kept at.
#pragma once

#include <string_view>

#include "content/kit/art_catalogue.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/render/sprite_renderer.h"

namespace content::kit {

// The density at which picture `name` is `worldWidth` units wide on an object of `objectScale`.
inline float fitted(std::string_view name, float worldWidth, float objectScale) {
  return static_cast<float>(art().entry(name).width) * objectScale / worldWidth;
}

// A sprite renderer showing picture `name` (at the manifest's density unless `pixelsPerUnit`).
inline eng::SpriteRenderer& addSprite(eng::Object& o, std::string_view name, int sortingOrder,
                                      float pixelsPerUnit = 0,
                                      eng::Color tint = eng::Color::white()) {
  auto& r = o.addComponent<eng::SpriteRenderer>();
  r.sprite = pixelsPerUnit > 0 ? art().sprite(name, pixelsPerUnit) : art().sprite(name);
  r.sortingOrder = sortingOrder;
  r.color = tint;
  return r;
}

}  // namespace content::kit
