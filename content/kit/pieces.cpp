/*
 * Assembles the rocket, the overlays and the camera as trees of objects with their components
 * already set, and returns the root of each for the caller to wire. The UI trees start at
 * rootCanvas and grow through uiNode, which makes a rectangle; image, text and uiAnimator then
 * each add one component to it. Parts that are shown only later are built at once and left
 * inactive. No state is kept here between calls, and the one behaviour, CameraRig, carries its
 * object's position to the world's camera on every update.
 */
#include "content/kit/pieces.h"

#include <string>

#include "content/kit/animations.h"
#include "content/kit/play_layout.h"
#include "content/kit/sprites.h"
#include "content/kit/templates.h"
#include "content/letters/letter_shape.h"
#include "engine/animator.h"
#include "engine/physics.h"
#include "engine/ui/ui.h"
#include "engine/world.h"

namespace content::kit {

using eng::Color;
using eng::Object;
using eng::Scene;
using eng::Vec2;
using namespace eng::ui;

Object& uiNode(Scene& scene, Object* parent, std::string name, Vec2 anchor, Vec2 position,
               Vec2 size) {
  Object& o = scene.createObject(std::move(name), parent);
  auto& r = o.addComponent<RectTransform>();
  // Both anchors are the same point, so the rectangle keeps a fixed size whatever its parent's.
  // Callers that want to fill the parent pass a zero size and call stretch() afterwards.
  r.setAnchors(anchor, anchor);
  r.anchoredPosition = position;
  r.sizeDelta = size;
  return o;
}

Image& image(Object& o, std::string_view sprite, Color color, bool touchable) {
  auto& i = o.addComponent<Image>();
  // The painter loads a picture by its file, so a catalogue name is turned into the path here.
  i.sprite = sprite.empty() ? std::string() : art().path(sprite).lexically_normal().string();
  i.color = color;
  i.raycastTarget = touchable;
  // A plain colour has no proportions to keep and must fill its whole rectangle, as the pause
  // backdrop and the white screen do.
  i.preserveAspect = !sprite.empty();
  return i;
}

Text& text(Object& o, std::string value, int size, Color color, TextAnchor align) {
  auto& t = o.addComponent<Text>();
  t.text = std::move(value);
  t.fontSize = size;
  t.color = color;
  t.alignment = align;
  // A label on a button must not take the touch meant for the button under it.
  t.raycastTarget = false;
  return t;
}

eng::Animator& uiAnimator(Object& o, const anim::Controller& controller, bool realTime) {
  auto& a = o.addComponent<eng::Animator>(controller);
  if (realTime) a.updateMode = eng::AnimatorUpdateMode::UnscaledTime;
  return a;
}

// A round button with a white symbol on it; the game wires its click.
Object& iconButton(Scene& scene, Object& parent, std::string name, std::string_view plate,
                   std::string_view icon, Vec2 anchor, Vec2 position, Vec2 size) {
  Object& b = uiNode(scene, &parent, std::move(name), anchor, position, size);
  image(b, plate, Color::white(), true);
  b.addComponent<Button>();
  if (!icon.empty()) {
    // The name parameter was moved from above, so the icon's name is built from the object's own.
    // The icon is 55% of the plate (93.5 on a button of 170) and stays untouchable, which leaves
    // the touch to the plate.
    Object& i = uiNode(scene, &b, b.name + "Icon", {0.5f, 0.5f}, {0, 0}, size * 0.55f);
    image(i, icon);
  }
  return b;
}

Object& rootCanvas(Scene& scene, std::string name, int sortingOrder, bool touches) {
  Object& c = scene.createObject(std::move(name));
  c.addComponent<RectTransform>();
  auto& canvas = c.addComponent<Canvas>();
  canvas.sortingOrder = sortingOrder;
  canvas.receivesTouches = touches;
  return c;
}

// The root carries ROCKET_SCALE, so everything below it is in scaled units: lengths meant in world
// units are divided by the scale, and pixel densities are multiplied by it. Changing the scale
// then leaves the rocket's size in the world as it was.
Object& addRocket(Scene& scene, Vec2 position, bool darkLook, std::string_view rocketPicture) {
  Object& p = scene.createObject("Player");
  p.tag = "Player";
  p.transform().setLocalPosition({position.x, position.y, 0});
  p.transform().setLocalScale({ROCKET_SCALE, ROCKET_SCALE, 1});
  // The pictures are drawn nose up, the game's heading counts from +x: the art turns a quarter
  // to the right on a child of its own, so a rocket at 90 degrees flies nose first up.
  Object& look = addChild(p, "RocketArt");
  look.transform().setLocalRotation(eng::Quat::eulerZ(-90));
  // Fewer pixels per unit make a sprite larger, which cancels the root's scale. With a scale of
  // 0.5, a picture of 200 pixels at 100 per unit is cut at 50, so it is 4 units wide here and 2 in
  // the world.
  const float ppu = art().entry(rocketPicture).pixelsPerUnit * ROCKET_SCALE;
  addSprite(look, rocketPicture, order::ROCKET, ppu);

  auto& rb = p.addComponent<eng::Rigidbody2D>();
  rb.setGravityScale(0);
  rb.setFixedRotation(true);  // the game turns it to its heading itself
  // A bullet body is tested along its path between steps, so a fast rocket does not jump through a
  // thin wall.
  rb.setBullet(true);
  auto& round = p.addComponent<eng::CircleCollider2D>();
  // In the world this comes out as ROCKET_RADIUS again, the same radius rocketRoom shrinks the
  // corridors by. The two must agree, or the reach check would judge a different rocket from the
  // one that flies.
  round.setRadius(static_cast<float>(letters::ROCKET_RADIUS) / ROCKET_SCALE);
  round.setFriction(0);  // it slides along the walls it scrapes
  // The hull, nose along +x like the heading, for what the rocket touches (world units before the
  // rocket's scale).
  auto& hull = p.addComponent<eng::PolygonCollider2D>();
  std::vector<Vec2> points = {{0, 0.28f},     {-0.12f, 0.12f}, {-0.19f, -0.2f}, {-0.1f, -0.27f},
                              {0.1f, -0.27f}, {0.19f, -0.2f},  {0.12f, 0.12f}};
  // The hull sits on the root, not on the turned art child, so its points take the same quarter
  // turn to the right here: the nose {0, 0.28} becomes {0.28, 0}.
  for (Vec2& v : points) v = Vec2{v.y, -v.x} / ROCKET_SCALE;
  hull.setPoints(std::move(points));
  // As a trigger the hull reports contacts without pushing back; only the circle is stopped by the
  // walls.
  hull.setIsTrigger(true);

  Object& fire = addChild(look, "fire");
  // The flame hangs under the turned art child, where the nose is still +y. An offset along -y
  // therefore ends up at -x of the root, behind the tail.
  fire.transform().setLocalPosition({0, -0.24f / ROCKET_SCALE, 0});
  addSprite(fire, "rocket_fire", order::FIRE,
            art().entry("rocket_fire").pixelsPerUnit * ROCKET_SCALE);

  Object& ring = addChild(p, "circlePlayer");
  addSprite(ring, "ring_pickup", order::PICKUP_RING, fitted("ring_pickup", 0.75f, ROCKET_SCALE),
            {0.75f, 1, 1, 1});
  ring.setActive(false);

  Object& mask = spawn(scene, tpl::LIGHT_MASK, &p, "maskPlayer");
  mask.setActive(darkLook);
  spawn(scene, tpl::DUST, &p, "particleDust");

  p.addComponent<eng::Animator>(anim::rocket());
  return p;
}

// Three hints are made whatever the token count is; with 0 tokens they are all hidden.
Object& addLevelCanvas(Scene& scene, int tokens, bool darkLook) {
  Object& canvas = rootCanvas(scene, "LevelCanvas", 5, false);
  constexpr float SIZE = 110, GAP = 140, TOP = -160;
  for (int i = 1; i <= 3; ++i) {
    const bool used = i <= tokens;
    // Centred over the hints in use; the unused ones wait beside them, hidden.
    const float x = (static_cast<float>(i) - (tokens + 1) / 2.0f) * GAP;
    if (darkLook) {
      Object& star = uiNode(scene, &canvas, "NextLetterStar" + std::to_string(i), {0.5f, 1},
                            {x, TOP}, {SIZE * 1.6f, SIZE * 1.6f});
      image(star, "confetti_star", {1, 1, 1, 0.1f});
      star.setActive(used);
    }
    Object& hint = uiNode(scene, &canvas, "NextLetterImg" + std::to_string(i), {0.5f, 1}, {x, TOP},
                          {SIZE, SIZE});
    image(hint, "icon_astronaut", {1, 1, 1, 0.1f});
    uiAnimator(hint, anim::hint(), false);
    hint.setActive(used);
  }
  Object& heart = uiNode(scene, &canvas, "HeartIndicator", {0, 1}, {95, -260}, {96, 96});
  image(heart, "heart_full", {1, 1, 1, 0});
  // The heart stays active but has neither size nor opacity, so it is unseen until its animator
  // brings it in.
  heart.transform().setLocalScale({0, 0, 1});
  uiAnimator(heart, anim::heartIndicator(), false);
  return canvas;
}

Object& addLevelUi(Scene& scene) {
  const Color ink{0, 0.2f, 0.4f, 1};
  const Color pale{0.85f, 0.93f, 0.95f, 1};
  Object& ui = rootCanvas(scene, "LevelUI", 10, true);
  iconButton(scene, ui, "Settings", "pause_normal", "", {1, 1}, {-110, -110}, {150, 150});
  Object& astro = uiNode(scene, &ui, "AstroImg", {0, 1}, {90, -110}, {96, 96});
  image(astro, "icon_astronaut");
  Object& count = uiNode(scene, &ui, "AstroNum", {0, 1}, {270, -110}, {240, 100});
  text(count, "0", 64, ink, TextAnchor::MiddleLeft);

  Object& pause = uiNode(scene, &ui, "PauseMenu", {0.5f, 0.5f}, {0, 0}, {0, 0});
  pause.getComponent<RectTransform>()->stretch();
  // The backdrop is touchable, so a touch that misses the menu's buttons stops here and does not
  // reach the pause button behind it.
  image(pause, "", {0.02f, 0.02f, 0.1f, 0.6f}, true);
  pause.addComponent<CanvasGroup>();
  uiAnimator(pause, anim::pauseMenu(), true);
  Object& panel = uiNode(scene, &pause, "PausePanel", {0.5f, 0.5f}, {0, 60}, {820, 900});
  image(panel, "panel_dark");
  Object& astro2 = uiNode(scene, &panel, "AstroImg2", {0.5f, 1}, {-90, -185}, {110, 110});
  image(astro2, "icon_astronaut");
  Object& num2 = uiNode(scene, &panel, "AstroNum2", {0.5f, 1}, {80, -185}, {260, 110});
  // The pause panel is the dark glass in both looks: the count is light on it in both.
  text(num2, "0", 72, Color::white(), TextAnchor::MiddleLeft);
  // This count takes the same rectangle as AstroNum2, so only one of the two may be active at a
  // time.
  Object& num2dark = uiNode(scene, &panel, "AstroNum2Dark", {0.5f, 1}, {80, -185}, {260, 110});
  text(num2dark, "0", 72, pale, TextAnchor::MiddleLeft);
  num2dark.setActive(false);
  Object& resume = uiNode(scene, &panel, "StartButton", {0.5f, 0.5f}, {0, 20}, {420, 200});
  image(resume, "button_primary", Color::white(), true);
  resume.addComponent<Button>();
  Object& play = uiNode(scene, &resume, "StartButtonIcon", {0.5f, 0.5f}, {0, 0}, {110, 110});
  image(play, "icon_play");
  iconButton(scene, panel, "RestartButton", "button_round", "icon_restart", {0.5f, 0}, {-230, 170},
             {170, 170});
  iconButton(scene, panel, "All Levels", "button_round", "icon_all_levels", {0.5f, 0}, {0, 170},
             {170, 170});
  iconButton(scene, panel, "MainMenuButton", "button_round", "icon_menu", {0.5f, 0}, {230, 170},
             {170, 170});
  // The menu is switched off separately from the overlay, so showing the overlay does not open the
  // menu with it.
  pause.setActive(false);
  ui.setActive(false);

  // The white screen covers everything, the level overlay included, so it has its own canvas.
  Object& whiteCanvas = rootCanvas(scene, "WImgMenuCanvas", 100, true);
  // Being outside LevelUI, the white screen can show while that overlay is hidden, and switching
  // the returned object on or off does not affect it.
  Object& white = uiNode(scene, &whiteCanvas, "WImgMenu", {0.5f, 0.5f}, {0, 0}, {0, 0});
  white.getComponent<RectTransform>()->stretch();
  image(white, "", Color::white(), true);
  uiAnimator(white, anim::whiteImage(), true);
  white.setActive(false);
  return ui;
}

Object& addMainCamera(Scene& scene) {
  Object& cam = scene.createObject("Main Camera");
  cam.tag = "MainCamera";
  cam.transform().setLocalPosition({0, 0, -10});
  cam.addComponent<eng::Animator>(anim::camera());
  cam.addComponent<CameraRig>();
  return cam;
}

void CameraRig::update() {
  // Only x and y are passed on; the object's depth of -10 is left out. A camera position set
  // elsewhere lasts only until the next update here.
  world().camera().position = transform().position().xy();
}

}  // namespace content::kit
