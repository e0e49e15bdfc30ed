// Scene 3, the level map: the level controller, the strip of planets with the grid of level
// buttons, the in-level overlay (pause button, astronaut counter, pause menu), the white image
// that covers level changes and the camera rig the rocket shakes. Object names are listed in
// docs/scenes.md.
#include <string>

#include "content/kit/pieces.h"
#include "content/kit/templates.h"
#include "content/menu/menu_media.h"
#include "content/menu/menu_ui.h"
#include "content/scenes.h"
#include "engine/anim_clip.h"
#include "engine/anim_controller.h"
#include "engine/animator.h"
#include "engine/ui/layout.h"
#include "engine/ui/ui.h"
#include "engine/world.h"
#include "game/levels/game_manager.h"

namespace content {
namespace {

using namespace eng::ui;
using menu::button;
using menu::label;
using menu::picture;
using menu::rect;
using menu::stretched;

// Above the menu, below the menu's overlay (dialogs, the first-start picture).
constexpr int MAP_CANVAS_ORDER = 0;

// Where each planet sits on the strip, from its left edge: the strip's offsets of each planet
// put that planet in the middle of the screen.
constexpr float PLANET_X[] = {540, 1159, 1757, 2316};
constexpr float STRIP_EXTRA = 1776;

eng::Object& canvasObject(eng::Scene& scene, const std::string& name, int order) {
  eng::Object& o = scene.createObject(name);
  o.addComponent<RectTransform>();
  o.addComponent<Canvas>().sortingOrder = order;
  return o;
}

void buildMap(eng::Scene& scene, GameManager& gm) {
  eng::Object& canvas = canvasObject(scene, "MapCanvas", MAP_CANVAS_ORDER);
  eng::Object& area = stretched(scene, "ScrollArea", &canvas);
  gm.ScrollArea = &area;

  // The strip: as wide as the screen and STRIP_EXTRA more; its offsets pick the planet in view.
  eng::Object& strip = scene.createObject("ContHorRect", &area);
  auto& stripRect = strip.addComponent<RectTransform>();
  stripRect.stretch();
  stripRect.setOffsetMin({0, 0});
  stripRect.setOffsetMax({STRIP_EXTRA, 0});
  gm.ContHorRect = &stripRect;
  static const char* PLANET_BTNS[] = {"01w", "02w", "03w", "04w"};
  static const char* PLANET_NAMES[] = {"Alphabet", "Greek", "Cyrillic", "Coming soon"};
  for (int p = 0; p < 4; ++p) {
    eng::Object& b = rect(scene, PLANET_BTNS[p], &strip, {0, -330}, {380, 380});
    auto& rt = *b.getComponent<RectTransform>();
    rt.setAnchors({0, 1}, {0, 1});
    rt.anchoredPosition = {PLANET_X[p], -330};
    picture(b, "planet_" + std::to_string(p + 2), eng::Color::white(), true);
    button(b, [] {});
    label(scene, std::string(PLANET_BTNS[p]) + "Label", &b, PLANET_NAMES[p], 56, {0, -230},
          {600, 80}, menu::INK)
        .raycastTarget = false;
  }
  eng::Object& back = rect(scene, "BackBtn", &strip, {0, 0}, {140, 140});
  auto& backRect = *back.getComponent<RectTransform>();
  backRect.setAnchors({0, 1}, {0, 1});
  backRect.anchoredPosition = {100, -100};
  picture(back, "button_back");
  button(back, [] {});

  // The level grid: 5 columns of 6 rows, redrawn for the planet in view.
  eng::Object& grid =
      rect(scene, "GridView", &area, {0, -280}, {5 * 180 + 4 * 20, 6 * 180 + 5 * 20});
  auto& layout = grid.addComponent<GridLayoutGroup>();
  layout.cellSize = {180, 180};
  layout.spacing = {20, 20};
  layout.constraint = GridConstraint::FixedColumnCount;
  layout.constraintCount = 5;
  gm.gridView = &grid;

  eng::Object& tpl = rect(scene, "LevelButtonTemplate", &area, {0, 0}, {180, 180});
  picture(tpl, "level_open");
  button(tpl, [] {});
  // Dark letters read on the bright open buttons and on the pale locked ones alike.
  label(scene, "Label", &tpl, "A", 110, {0, 0}, {180, 180}, menu::INK).raycastTarget = false;
  tpl.setActive(false);
  gm.buttonTemplate = &tpl;

  eng::Object& badge = rect(scene, "SkipLvlImg", &area, {0, 0}, {180, 180});
  picture(badge, "skip_badge", eng::Color::white(), true).raycastTarget = false;
  badge.setActive(false);
  gm.SkipLvlImg = &badge;

  eng::Object& soon = rect(scene, "CoomingSoonTxt", &area, {0, -280}, {900, 400});
  auto& soonText = soon.addComponent<Text>();
  soonText.text = "Coming soon";
  soonText.fontSize = 110;
  soonText.color = menu::INK;
  soonText.alignment = TextAnchor::MiddleCenter;
  soon.setActive(false);
  gm.CoomingSoonTxt = &soon;

  gm.spriteLvl = {menu::sprite("level_open"), menu::sprite("level_locked")};
  gm.sprites = {menu::sprite("pause_normal"), menu::sprite("pause_dark")};
}

}  // namespace

void buildMapScene(eng::Scene& scene) {
  kit::ensureTemplates(scene.world());
  // The camera the rocket shakes lives with the map, so it comes and goes with level mode.
  kit::addMainCamera(scene);
  eng::Object& ctl = scene.createObject("GameManager");
  auto& gm = ctl.addComponent<GameManager>();
  buildMap(scene, gm);
  gm.LevelUI = &kit::addLevelUi(scene);
  gm.WImgMenu = scene.find("WImgMenu");
}

}  // namespace content
