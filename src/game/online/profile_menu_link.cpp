/*
 * Stateless helpers that act on the main menu the caller passes in: its picture is shown or hidden
 * through the parent object that frames it, and updateDB goes on to a hook.
 */
#include "game/online/profile_menu_link.h"

#include "game/core/menu_hooks.h"
#include "game/menu/main_menu_script.h"

namespace profile_link {

void loginWithFacebook(MainMenuScript& menu) {
  menu.setLoadingDialogActive(false);
}

void loginWithGoogle(MainMenuScript& menu) {
  menu.setLoadingDialogActive(false);
}

void updateDB(MainMenuScript& menu, int whatToDoAfter) {
  (void)menu;
  // With no hook installed the request is dropped, and the caller gets no sign of it.
  if (MenuHooks::updateDB) MenuHooks::updateDB(whatToDoAfter);
}

void setProfImgMainMenu(MainMenuScript& menu, const std::shared_ptr<const eng::Sprite>& sprite,
                        const std::shared_ptr<eng::Texture>& texture) {
  (void)texture;
  if (!menu.profImg) return;
  // The new sprite goes in before the frame appears, so the previous picture does not show again.
  MainMenuScript::applySprite(*menu.profImg, sprite);
  if (eng::Object* frame = menu.profImg->object().parent()) frame->setActive(true);
}

void removeProfImgMainMenu(MainMenuScript& menu) {
  if (!menu.profImg) return;
  if (eng::Object* frame = menu.profImg->object().parent()) frame->setActive(false);
}

void showTexture(eng::ui::Image& image, const std::shared_ptr<eng::Texture>& texture) {
  (void)image;
  (void)texture;
}

void copyPicture(eng::ui::Image& to, const eng::ui::Image& from) {
  to.sprite = from.sprite;
  to.region = from.region;
}

}  // namespace profile_link
