// Scene 3, the level map: the level controller, the strip of planets with the grid of level
// buttons, the in-level overlay (pause button, astronaut counter, pause menu), the white image
// that covers level changes and the camera rig the rocket shakes. Object names are listed in
// docs/scenes.md.
#include <string>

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
using Clip = eng::AnimationClip::Builder;

// Above the menu, below the menu's overlay (dialogs, the first-start picture).
constexpr int MAP_CANVAS_ORDER = 0;
constexpr int LEVEL_UI_ORDER = 20;
constexpr int WHITE_ORDER = 60;

const eng::Color INK{0, 0.2f, 0.4f, 1};
const eng::Color GOLD{1.0f, 0.80f, 0.25f, 1};

// Where each planet sits on the strip, from its left edge: the strip's offsets of each planet
// put that planet in the middle of the screen.
constexpr float PLANET_X[] = {540, 1159, 1757, 2316};
constexpr float STRIP_EXTRA = 1776;

// Follows the camera rig's position, so the shake the rocket asks for moves the view.
class CameraRig final : public eng::Behaviour {
  NIMBRA_COMPONENT(CameraRig)
 public:
  void update() override {
    eng::Vec3 p = transform().position();
    world().camera().position = {p.x, p.y};
  }
  void onDisable() override { world().camera().position = {0, 0}; }
};

std::shared_ptr<const eng::AnimatorController> shakeController() {
  auto rest = Clip("rest").position("", {{0, {0, 0, 0}}}).build();
  auto shake = Clip("shake")
                   .loop()
                   .position("", {{0, {0, 0, 0}},
                                  {0.03f, {0.07f, -0.05f, 0}},
                                  {0.06f, {-0.06f, 0.06f, 0}},
                                  {0.09f, {0.05f, 0.04f, 0}},
                                  {0.12f, {-0.04f, -0.05f, 0}},
                                  {0.15f, {0, 0, 0}}})
                   .build();
  return eng::AnimatorController::Builder("CameraShake")
      .state("Rest", rest)
      .state("Shake", shake)
      .fromAny("Shake")
      .onTrigger("ShakeOn")
      .noSelf()
      .fromAny("Rest")
      .onTrigger("ShakeOff")
      .noSelf()
      .build();
}

// "MenuFadeTrigger" lets the white image fade away; "FadeIn" covers the screen with it.
std::shared_ptr<const eng::AnimatorController> whiteController() {
  auto shown = Clip("white").alpha("", {{0, 1}}).build();
  auto fadeOut = Clip("white fade out").alpha("", {{0, 1}, {0.45f, 0}}).build();
  auto fadeIn = Clip("white fade in").alpha("", {{0, 0}, {0.4f, 1}}).build();
  return eng::AnimatorController::Builder("WhiteImage")
      .state("Shown", shown)
      .state("FadeOut", fadeOut)
      .state("FadeIn", fadeIn)
      .fromAny("FadeOut")
      .onTrigger("MenuFadeTrigger")
      .fromAny("FadeIn")
      .onTrigger("FadeIn")
      .build();
}

// Pops the pause menu in when shown; "hide" shrinks it away.
std::shared_ptr<const eng::AnimatorController> pauseController() {
  auto show = Clip("pause show")
                  .scale("", {{0, {0.6f, 0.6f, 1}, eng::Ease::EaseOut}, {0.18f, {1, 1, 1}}})
                  .alpha("", {{0, 0}, {0.12f, 1}})
                  .build();
  auto hide = Clip("pause hide")
                  .scale("", {{0, {1, 1, 1}, eng::Ease::EaseIn}, {0.2f, {0.6f, 0.6f, 1}}})
                  .alpha("", {{0, 1}, {0.2f, 0}})
                  .build();
  return eng::AnimatorController::Builder("PauseMenu")
      .state("Show", show)
      .state("Hide", hide)
      .fromAny("Hide")
      .onTrigger("hide")
      .noSelf()
      .build();
}

eng::Object& canvasObject(eng::Scene& scene, const std::string& name, int order) {
  eng::Object& o = scene.createObject(name);
  o.addComponent<RectTransform>();
  o.addComponent<Canvas>().sortingOrder = order;
  return o;
}

void iconButton(eng::Scene& scene, const std::string& name, eng::Object* parent, eng::Vec2 pos,
                float size, const std::string& icon, const std::string& art = "button_round") {
  eng::Object& b = rect(scene, name, parent, pos, {size, size});
  picture(b, art);
  button(b, [] {});
  eng::Object& i = rect(scene, name + "Icon", &b, {0, 0}, {size * 0.6f, size * 0.6f});
  picture(i, icon).raycastTarget = false;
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
          {600, 80}, GOLD)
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
  label(scene, "Label", &tpl, "A", 110, {0, 0}, {180, 180}, eng::Color::white()).raycastTarget =
      false;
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
  soonText.color = GOLD;
  soonText.alignment = TextAnchor::MiddleCenter;
  soon.setActive(false);
  gm.CoomingSoonTxt = &soon;

  gm.spriteLvl = {menu::sprite("level_open"), menu::sprite("level_locked")};
  gm.sprites = {menu::sprite("pause_normal"), menu::sprite("pause_dark")};
}

void buildLevelUI(eng::Scene& scene, GameManager& gm) {
  eng::Object& canvas = canvasObject(scene, "LevelUI", LEVEL_UI_ORDER);
  gm.LevelUI = &canvas;

  eng::Object& pause = rect(scene, "Settings", &canvas, {0, 0}, {150, 150});
  auto& pauseRect = *pause.getComponent<RectTransform>();
  pauseRect.setAnchors({1, 1}, {1, 1});
  pauseRect.anchoredPosition = {-100, -100};
  picture(pause, "pause_normal");
  button(pause, [] {});

  eng::Object& astro = rect(scene, "AstroImg", &canvas, {0, 0}, {110, 110});
  auto& astroRect = *astro.getComponent<RectTransform>();
  astroRect.setAnchors({0, 1}, {0, 1});
  astroRect.anchoredPosition = {90, -100};
  picture(astro, "astronaut", eng::Color::white(), true).raycastTarget = false;
  eng::Object& num = rect(scene, "AstroNum", &canvas, {0, 0}, {300, 110});
  auto& numRect = *num.getComponent<RectTransform>();
  numRect.setAnchors({0, 1}, {0, 1});
  numRect.anchoredPosition = {300, -100};
  auto& numText = num.addComponent<Text>();
  numText.text = "0";
  numText.fontSize = 72;
  numText.color = INK;
  numText.alignment = TextAnchor::MiddleLeft;
  numText.raycastTarget = false;

  eng::Object& pm = stretched(scene, "PauseMenu", &canvas);
  picture(pm, "", {0.02f, 0.02f, 0.08f, 0.75f});
  pm.addComponent<eng::Animator>(pauseController()).updateMode =
      eng::AnimatorUpdateMode::UnscaledTime;
  eng::Object& card = rect(scene, "PauseCard", &pm, {0, 0}, {820, 1100});
  picture(card, "panel");
  label(scene, "PauseTitle", &card, "PAUSED", 110, {0, 420}, {700, 160}, GOLD);
  eng::Object& a2 = rect(scene, "PauseAstro", &card, {-120, 250}, {110, 110});
  picture(a2, "astronaut", eng::Color::white(), true).raycastTarget = false;
  label(scene, "AstroNum2", &card, "0", 80, {90, 250}, {300, 110}, INK);
  label(scene, "AstroNum2Dark", &card, "0", 80, {90, 250}, {300, 110}, {0.85f, 0.93f, 0.95f, 1})
      .object()
      .setActive(false);
  iconButton(scene, "StartButton", &card, {0, 30}, 230, "icon_play");
  iconButton(scene, "RestartButton", &card, {-230, -260}, 180, "icon_restart");
  iconButton(scene, "All Levels", &card, {0, -260}, 180, "icon_all_levels");
  iconButton(scene, "MainMenuButton", &card, {230, -260}, 180, "icon_menu");
  pm.setActive(false);
  canvas.setActive(false);
}

void buildWhite(eng::Scene& scene, GameManager& gm) {
  eng::Object& canvas = canvasObject(scene, "WhiteCanvas", WHITE_ORDER);
  eng::Object& white = stretched(scene, "WImgMenu", &canvas);
  picture(white, "", eng::Color::white()).raycastTarget = true;
  white.addComponent<eng::Animator>(whiteController()).updateMode =
      eng::AnimatorUpdateMode::UnscaledTime;
  white.setActive(false);
  gm.WImgMenu = &white;
}

}  // namespace

void buildMapScene(eng::Scene& scene) {
  eng::Object& rig = scene.createObject("CameraShake");
  rig.addComponent<eng::Animator>(shakeController());
  rig.addComponent<CameraRig>();

  eng::Object& ctl = scene.createObject("GameManager");
  auto& gm = ctl.addComponent<GameManager>();
  buildMap(scene, gm);
  buildLevelUI(scene, gm);
  buildWhite(scene, gm);
}

}  // namespace content
