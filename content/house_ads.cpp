/*
 * Builds the texts and picture paths of the house advertisements. Each card's picture goes through
 * the art catalogue, so a name the manifest does not list throws here instead of giving a card
 * without a picture.
 */
#include "content/house_ads.h"

#include <string>

#include "content/kit/art_catalogue.h"
#include "game/menu/main_menu_script.h"

namespace content {
namespace {

std::string picture(const char* name) {
  return kit::art().path(name).lexically_normal().string();
}

// Multiplies by the menu script's own factor, so an advertised price follows when that factor or a
// rocket's number changes.
std::string price(int rocket) {
  return std::to_string(rocket * MainMenuScript::rocketPosMultiplier) + " astronauts";
}

}  // namespace

std::vector<ads::HouseAdCreative> houseAdCreatives() {
  return {
      {"Fly the Gold rocket",
       "Catch " + price(MainMenuScript::ROCKET_GOLD) + " and unlock it in the Rocket Factory.",
       picture("rocket_07")},
      {"Greek letters await",
       "Finish the first planet and land on the second: 27 new letters to fly through.",
       picture("planet_3")},
      {"Grab the shield", "A shield keeps the comets off your rocket for seven seconds.",
       picture("magic_shield")},
      {"Blue rocket V2", price(MainMenuScript::ROCKET_BLUE_V2) + " in the Rocket Factory.",
       picture("rocket_09")},
  };
}

ads::HouseAdLook houseAdLook() {
  return {picture("button_close"), picture("icon_ad_video")};
}

}  // namespace content
