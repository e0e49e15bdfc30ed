#include "content/menu/menu_media.h"

#include "content/assets.h"

namespace content::menu {

std::shared_ptr<const eng::Sprite> sprite(const std::string& name, float pixelsPerUnit) {
  auto texture = eng::Texture::load(assetPath("art/" + name + ".png"));
  if (!texture) return nullptr;
  return eng::Sprite::create(texture, {}, {0.5f, 0.5f}, pixelsPerUnit);
}

std::string uiSprite(const std::string& name) {
  auto texture = eng::Texture::load(assetPath("art/" + name + ".png"));
  return texture ? texture->name() : std::string();
}

std::shared_ptr<const eng::AudioClip> sound(const std::string& name) {
  return eng::AudioClip::load(assetPath("sounds/" + name + ".wav").string());
}

}  // namespace content::menu
