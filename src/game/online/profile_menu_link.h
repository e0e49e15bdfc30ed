// What the profile screen asks of the main menu's sign-in side and its picture, in one place.
#pragma once

#include <memory>

#include "engine/render/texture.h"
#include "engine/ui/graphic.h"

class MainMenuScript;

namespace profile_link {

void loginWithFacebook(MainMenuScript& menu);
void loginWithGoogle(MainMenuScript& menu);
void updateDB(MainMenuScript& menu, int whatToDoAfter);
void setProfImgMainMenu(MainMenuScript& menu, const std::shared_ptr<const eng::Sprite>& sprite,
                        const std::shared_ptr<eng::Texture>& texture);
void removeProfImgMainMenu(MainMenuScript& menu);
// Shows a downloaded picture in an image.
void showTexture(eng::ui::Image& image, const std::shared_ptr<eng::Texture>& texture);
// Copies what one image shows into another.
void copyPicture(eng::ui::Image& to, const eng::ui::Image& from);

}  // namespace profile_link
