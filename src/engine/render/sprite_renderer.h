// Sprites in the world and the masks that cut them: a sprite renderer draws its sprite tinted,
// flipped, rotated and scaled with its object; a sprite mask shows the sprites set to
// "visible inside mask" only where the mask's own sprite is opaque.
#pragma once

#include <memory>

#include "engine/render/renderable.h"
#include "engine/render/texture.h"

namespace eng {

class SpriteRenderer final : public Renderable {
  NIMBRA_COMPONENT(SpriteRenderer)
 public:
  std::shared_ptr<const Sprite> sprite;
  Color color = Color::white();
  bool flipX = false;
  bool flipY = false;

  // The first one made registers the "color" channel (and so "alpha") for animation clips.
  SpriteRenderer();
  void draw(DrawList& out) const override;
  Bounds bounds() const override;
};

class SpriteMask final : public Component {
  NIMBRA_COMPONENT(SpriteMask)
 public:
  std::shared_ptr<const Sprite> sprite;
  // Without a custom range the mask cuts every masked sprite. With it, only those whose sorting
  // order is above `backSortingOrder` and at most `frontSortingOrder`.
  bool isCustomRangeActive = false;
  int frontSortingOrder = 0;
  int backSortingOrder = -1;

  SpriteMask() = default;
  SpriteMask(const SpriteMask& other);
  ~SpriteMask() override;

  bool affects(int sortingOrder) const {
    return !isCustomRangeActive ||
           (sortingOrder > backSortingOrder && sortingOrder <= frontSortingOrder);
  }
  // The mask's shape: its sprite's quad, drawn white with the sprite's alpha.
  void drawShape(DrawList& out) const;
  Bounds bounds() const;

 protected:
  void onLiveChanged(bool live) override;

 private:
  friend struct RenderRegistry;
  RenderRegistry* registry_ = nullptr;
  int registryIndex_ = -1;
};

}  // namespace eng
