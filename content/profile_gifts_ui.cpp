// The gifts tab as the player sees it: a big bright wheel in the middle of the screen with the
// astronauts of every sector written on it, a red arrow swinging from a pin at its top, a
// tapping finger while a spin waits, and astronauts bursting out of the hub when it stops. The
// status line and the offers are below it, and during a spin the counter in the status line's
// place.
#include "content/profile_gifts_ui.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>

#include "content/kit/art_catalogue.h"
#include "content/kit/pieces.h"
#include "content/kit/sprites.h"
#include "content/menu/menu_ui.h"
#include "engine/anim_clip.h"
#include "engine/anim_controller.h"
#include "engine/animator.h"
#include "engine/behaviour.h"
#include "engine/physics.h"
#include "engine/render/text_mesh.h"
#include "engine/ui/ui.h"
#include "engine/world.h"

namespace content {
namespace {

using eng::Color;
using eng::Ease;
using eng::Object;
using eng::Scene;
using eng::Vec2;
using namespace eng::ui;
using kit::image;
using kit::text;
using kit::uiNode;

constexpr Vec2 CENTRE{0.5f, 0.5f};
constexpr Color GOLD{1, 0.84f, 0.3f, 1};

// Sorting of the wheel's world pieces, over the menu's background and under the canvas.
constexpr int WHEEL_ORDER = 10;
constexpr int LABEL_ORDER = 11;
constexpr int ARROW_ORDER = 12;
constexpr int POINTER_ORDER = 13;
constexpr int SHOWER_ORDER = 14;

// The wheel picture at this scale under its holder; the game scales the holder to the screen.
constexpr float WHEEL_SCALE = 0.2f;
// Where the prizes are written, in the picture's own units from its centre (its sectors end at
// 440 of its 512 pixels, 100 pixels a unit).
constexpr float LABEL_RADIUS = 3.05f;
// The arrow and the tap hint sit under the wheel's holder, so they grow with it: the arrow's pin
// is where the game hangs it (1.4 holder units above the hub), its tip inside the sectors.
constexpr float ARROW_SCALE = 0.45f;
constexpr float POINTER_SCALE = 0.32f;
// The wheel's centre above the screen's, in world units and in canvas pixels (192 px a unit):
// room for the status line and the offers under it, above the profile screen's tab bar.
constexpr float WHEEL_Y = 0.95f;
constexpr float WHEEL_Y_PX = WHEEL_Y * 192;

// The tap hint breathes (the clip sets its whole scale).
const kit::anim::Controller& pointerPulse() {
  static const kit::anim::Controller c = [] {
    using Clip = eng::AnimationClip::Builder;
    auto pulse =
        Clip("PointerTap")
            .loop()
            .scale("", {{0, {POINTER_SCALE, POINTER_SCALE, 1}, Ease::EaseInOut},
                        {0.45f, {0.86f * POINTER_SCALE, 0.86f * POINTER_SCALE, 1}, Ease::EaseInOut},
                        {0.9f, {POINTER_SCALE, POINTER_SCALE, 1}}})
            .build();
    return eng::AnimatorController::Builder("WheelPointer").state("Tap", pulse).build();
  }();
  return c;
}

// The ways a spin slows down: each maps the time gone (0 to 1) to the turn done (0 to 1).
std::vector<eng::Curve> spinCurves() {
  return {
      eng::Curve{{{0, 0, Ease::EaseOut}, {1, 1}}},
      eng::Curve{{{0, 0, Ease::Linear}, {0.25f, 0.4f, Ease::EaseOut}, {1, 1}}},
      eng::Curve{{{0, 0, Ease::EaseIn},
                  {0.12f, 0.05f, Ease::Linear},
                  {0.45f, 0.6f, Ease::EaseOut},
                  {1, 1}}},
  };
}

// The plate under the status line and the counter shows while either of them does, so neither
// is written straight onto whatever sky the screen has.
class PlateBehind final : public eng::Behaviour {
  NIMBRA_COMPONENT(PlateBehind)
 public:
  std::vector<eng::Ref<Object>> over;
  void update() override {
    bool any = false;
    for (const auto& o : over) any = any || (o && o->activeInHierarchy());
    if (auto* img = object().getComponent<Image>()) img->setEnabled(any);
  }
};

// The arrow ticks as the wheel's pegs go by under it: every peg that passes knocks it aside (the
// harder the faster the wheel turns), and it swings back to point straight down.
class ArrowTicks final : public eng::Behaviour {
  NIMBRA_COMPONENT(ArrowTicks)
 public:
  static constexpr float PEG_DEGREES = 360.0f / 16;  // the lights round the rim
  static constexpr float MAX_KNOCK = 320;            // degrees a second
  static constexpr float MAX_SWING = 38;             // degrees either way
  eng::Ref<eng::Transform> wheel;

  void update() override {
    auto* body = object().getComponent<eng::Rigidbody2D>();
    if (!body || !wheel) return;
    const float dt = eng::Time::deltaTime();
    if (dt <= 0) return;
    const float angle = wheel->localEulerAngles().z;
    float turned = angle - last_;
    if (turned > 180) turned -= 360;
    if (turned < -180) turned += 360;
    last_ = angle;
    float swing = body->rotation();
    swing = std::remainder(swing, 360.0f);
    float spin = body->angularVelocity();
    // Pulled back to the middle, and slowed.
    spin += (-90 * swing - 9 * spin) * dt;
    travelled_ += turned;
    if (std::fabs(travelled_) >= PEG_DEGREES) {
      travelled_ = std::fmod(travelled_, PEG_DEGREES);
      const float knock = std::min(MAX_KNOCK, std::fabs(turned / dt) * 0.6f);
      spin += turned > 0 ? -knock : knock;
    }
    if ((swing > MAX_SWING && spin > 0) || (swing < -MAX_SWING && spin < 0)) spin = 0;
    body->setAngularVelocity(spin);
  }

 private:
  float last_ = 0;
  float travelled_ = 0;
};

void buildWheel(Scene& scene, Object& giftsObject, const std::vector<std::int32_t>& prizes,
                ProfileWheelParts& parts) {
  Object& holder = scene.createObject("wheelHolder", &giftsObject);
  holder.transform().setLocalPosition({0, WHEEL_Y, 0});
  Object& wheel = scene.createObject("wheelFortune", &holder);
  wheel.transform().setLocalScale({WHEEL_SCALE, WHEEL_SCALE, 1});
  kit::addSprite(wheel, "wheel", WHEEL_ORDER);
  // Sector i is centred i eighths clockwise from the top, so the wheel turned by i sectors
  // (anticlockwise) brings it under the arrow.
  for (std::size_t i = 0; i < prizes.size(); ++i) {
    const float deg = -360.0f * static_cast<float>(i) / static_cast<float>(prizes.size());
    const float rad = deg * 3.14159265f / 180.0f;
    Object& label = scene.createObject("prize" + std::to_string(i), &wheel);
    label.transform().setLocalPosition(
        {-std::sin(rad) * LABEL_RADIUS, std::cos(rad) * LABEL_RADIUS, 0});
    label.transform().setLocalEulerAngles({0, 0, deg});
    auto& t = label.addComponent<eng::TextMesh>();
    t.text = std::to_string(prizes[i]);
    t.fontSize = 110;
    t.pixelsPerUnit = 100;
    t.fontPath = eng::TextMesh::DEFAULT_BOLD_FONT;
    t.color = menu::INK;
    t.sortingOrder = LABEL_ORDER;
  }

  Object& pointer = scene.createObject("pointer", &holder);
  // The fingertip (up and left of the picture's middle) on the hub, the prizes left clear.
  pointer.transform().setLocalPosition({0.13f, -0.15f, 0});
  pointer.transform().setLocalScale({POINTER_SCALE, POINTER_SCALE, 1});
  kit::addSprite(pointer, "wheel_pointer", POINTER_ORDER);
  pointer.addComponent<eng::Animator>(pointerPulse());
  pointer.setActive(false);

  // The arrow swings from its pin; the game hangs the pin at the wheel's rim.
  Object& arrow = scene.createObject("arrow", &holder);
  arrow.transform().setLocalPosition({0, 1.4f, 0});
  arrow.transform().setLocalScale({ARROW_SCALE, ARROW_SCALE, 1});
  kit::addSprite(arrow, "wheel_arrow", ARROW_ORDER);
  auto& body = arrow.addComponent<eng::Rigidbody2D>();
  body.setBodyType(eng::BodyType2D::Dynamic);
  body.setAngularDrag(2);
  arrow.addComponent<eng::HingeJoint2D>();
  // It swings only as the wheel knocks it: no weight to fall with.
  body.setGravityScale(0);
  arrow.addComponent<ArrowTicks>().wheel = &wheel.transform();

  Object& shower = scene.createObject("particleSystemAstro", &giftsObject);
  auto& ps = shower.addComponent<eng::ParticleSystem>();
  ps.playOnAwake = false;
  ps.looping = false;
  ps.duration = 2;
  ps.rateOverTime = 0;
  ps.startLifetime = {1.6f, 2.4f};
  ps.startSpeed = {3.5f, 6};
  ps.startSize = {0.35f, 0.55f};
  ps.startRotation = {0, 360};
  ps.angularVelocity = {-180, 180};
  ps.gravityModifier = 0.45f;
  ps.shape = eng::ParticleShape::Cone;
  ps.radius = 0.2f;
  ps.angle = 35;
  ps.simulationSpace = eng::SimulationSpace::World;
  ps.maxParticles = 300;
  ps.colorOverLifetime.keys = {{0, {1, 1, 1, 1}}, {0.8f, {1, 1, 1, 1}}, {1, {1, 1, 1, 0}}};
  ps.texturePath = kit::art().path("astronaut").string();
  ps.sortingOrder = SHOWER_ORDER;

  parts.giftsObject = &giftsObject;
  parts.particleSystemAstro = &ps;
}

Object& clickable(Object& o, const std::function<void()>& action) {
  auto& b = o.addComponent<Button>();
  b.onClick.addListener([action] {
    if (action) action();
  });
  return o;
}

void buildControls(Scene& scene, Object& tab, const GiftsTabActions& actions,
                   ProfileWheelParts& parts) {
  // The wheel itself is the button: a clear square over it.
  Object& tap = uiNode(scene, &tab, "wheelBtn", CENTRE, {0, WHEEL_Y_PX}, {860, 860});
  image(tap, "", Color{1, 1, 1, 0}, true);
  clickable(tap, actions.spinIt);

  // Under the wheel: the status line, or during a spin the astronauts counting up, on one plate.
  constexpr float LINE_Y = -345;
  Object& plate = uiNode(scene, &tab, "statusPlate", CENTRE, {0, LINE_Y}, {900, 200});
  menu::picture(plate, "panel_dark").raycastTarget = false;
  auto& behind = plate.addComponent<PlateBehind>();

  Object& astroImg = uiNode(scene, &tab, "astroImg", CENTRE, {-120, LINE_Y}, {130, 130});
  image(astroImg, "icon_astronaut");
  astroImg.setActive(false);
  Object& astroNum = uiNode(scene, &tab, "astroNum", CENTRE, {130, LINE_Y}, {340, 130});
  Text& count = text(astroNum, "0", 88, GOLD, TextAnchor::MiddleLeft);
  astroNum.setActive(false);

  Object& status = uiNode(scene, &tab, "statusDesc", CENTRE, {0, LINE_Y}, {880, 180});
  Text& statusText =
      text(status, ProfileWheel::TAP_TO_SPIN, 60, Color::white(), TextAnchor::MiddleCenter);
  statusText.lineSpacing = 1.05f;
  behind.over = {&astroNum, &status};

  Object& again = uiNode(scene, &tab, "spinAgain", CENTRE, {0, -530}, {620, 130});
  menu::picture(again, "button_primary").raycastTarget = true;
  clickable(again, actions.spinIt);
  Object& againIcon = uiNode(scene, &again, "spinAgainIcon", {0, 0.5f}, {90, 0}, {84, 84});
  image(againIcon, "icon_ad_video");
  Object& againText = uiNode(scene, &again, "spinAgainTxt", CENTRE, {45, 0}, {450, 110});
  text(againText, "Spin again", 54, menu::INK, TextAnchor::MiddleCenter);
  again.setActive(false);

  Object& premium = uiNode(scene, &tab, "getPremiumObject", CENTRE, {0, -652}, {900, 100});
  menu::picture(premium, "panel_dark").raycastTarget = true;
  clickable(premium, actions.getPremium);
  Object& premiumText = uiNode(scene, &premium, "getPremiumTxt", CENTRE, {0, 0}, {880, 90});
  text(premiumText, "Premium: every second spin without ads", 40, GOLD, TextAnchor::MiddleCenter);
  premium.setActive(false);

  parts.astroImg = &astroImg;
  parts.astroNum = &astroNum;
  parts.astroNumTxt = &count;
  parts.statusDesc = &statusText;
  parts.spinAgain = &again;
  parts.getPremiumObject = &premium;
  parts.giftsContent = &tab;
}

}  // namespace

const std::vector<std::int32_t>& wheelPrizes() {
  static const std::vector<std::int32_t> prizes{10, 25, 5, 50, 15, 99, 20, 35};
  return prizes;
}

std::vector<std::string> checkWheelPrizes(const std::vector<std::int32_t>& prizes) {
  std::vector<std::string> faults;
  if (prizes.size() != static_cast<std::size_t>(WHEEL_SECTORS))
    faults.push_back("the wheel has " + std::to_string(WHEEL_SECTORS) + " sectors, the list " +
                     std::to_string(prizes.size()) + " prizes");
  for (std::size_t i = 0; i < prizes.size(); ++i)
    if (prizes[i] <= 0)
      faults.push_back("prize " + std::to_string(i) + " is " + std::to_string(prizes[i]) +
                       " (a prize is at least one astronaut)");
  return faults;
}

void requireWheelPrizes(const std::vector<std::int32_t>& prizes) {
  const auto faults = checkWheelPrizes(prizes);
  if (faults.empty()) return;
  std::string all = "the wheel's prizes:";
  for (const auto& f : faults) all += "\n  " + f;
  throw std::runtime_error(all);
}

ProfileWheelParts buildGiftsTab(Scene& scene, Object& giftsContent, Object& giftsObject,
                                GiftsTabActions actions, const std::vector<std::int32_t>& prizes) {
  requireWheelPrizes(prizes);
  ProfileWheelParts parts;
  parts.prize = prizes;
  parts.animationCurves = spinCurves();
  buildWheel(scene, giftsObject, prizes, parts);
  buildControls(scene, giftsContent, actions, parts);
  return parts;
}

}  // namespace content
