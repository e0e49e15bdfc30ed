// The engine test scene: just enough moving parts to see the engine and the script driver work.
//   Player       follows finger 0 at a fixed step a frame
//   Spinner      turns 45 degrees every half second of game time (stops when the game pauses)
//   Blinker      shown / hidden every second of real time (goes on during a pause)
//   HiddenThing  hidden from the start
//   EngineTest   owns the blinking and logs the back key
//   TestCanvas   a button (TestButton, counting its clicks in TestButtonLabel) and an input
//                field (TestField) that upper-cases letters and refuses everything else
//   Ball         a bouncy ball that falls onto the Floor; it counts its landings in `bounces`
#include "content/assets.h"
#include "content/scenes.h"
#include "engine/behaviour.h"
#include "engine/log.h"
#include "engine/physics.h"
#include "engine/render/sprite_renderer.h"
#include "engine/render/texture.h"
#include "engine/ref.h"
#include "engine/routine.h"
#include "engine/ui/ui.h"

namespace content {
namespace {

class SteerToTouch final : public eng::Behaviour {
  NIMBRA_COMPONENT(SteerToTouch)
 public:
  static constexpr float STEP = 0.1f;  // world units a frame

  void update() override {
    eng::World& w = world();
    for (const eng::Touch& t : w.input().touches()) {
      if (t.fingerId != 0) continue;
      eng::Vec2 target = w.camera().screenToWorld(t.position);
      eng::Vec3 pos = transform().position();
      eng::Vec2 toTarget = target - pos.xy();
      float distance = toTarget.length();
      eng::Vec2 move = distance <= STEP ? toTarget : toTarget.normalized() * STEP;
      transform().setPosition({pos.x + move.x, pos.y + move.y, pos.z});
    }
  }
};

class Spin final : public eng::Behaviour {
  NIMBRA_COMPONENT(Spin)
 public:
  static constexpr float DEGREES = 45.0f;
  static constexpr double EVERY_SECONDS = 0.5;

  // A behaviour switched off and on again keeps its routine; only a fresh activation needs one.
  void onEnable() override {
    if (!isRunning(turning_)) turning_ = startRoutine(turn());
  }

 private:
  eng::RoutineHandle turning_;
  eng::Routine turn() {
    while (true) {
      co_await eng::waitSeconds(EVERY_SECONDS);
      transform().rotateZ(DEGREES);
    }
  }
};

// The blinking lives here, not on the Blinker: hiding an object ends its own routines.
class EngineTestController final : public eng::Behaviour {
  NIMBRA_COMPONENT(EngineTestController)
 public:
  static constexpr double BLINK_SECONDS = 1.0;

  eng::Ref<eng::Object> blinker;

  void onEnable() override {
    if (!isRunning(blinking_)) blinking_ = startRoutine(blink());
  }

  void update() override {
    if (world().input().backKeyDown()) eng::logInfo("EngineTest: back key pressed");
  }

 private:
  eng::RoutineHandle blinking_;

  eng::Routine blink() {
    while (true) {
      co_await eng::waitRealSeconds(BLINK_SECONDS);
      if (blinker) blinker->setActive(!blinker->activeSelf());
    }
  }
};

// Counts solid contacts, so a script can see physics and contact dispatch at work.
class BounceCounter final : public eng::Behaviour {
  NIMBRA_COMPONENT(BounceCounter)
 public:
  int bounces = 0;
  void onCollisionEnter2D(const eng::Collision2D&) override {
    ++bounces;
    eng::logDebug("EngineTest: ball landed " + std::to_string(bounces) + " times");
  }
};

// A picture from the built art, or nothing when the art is missing.
void addPicture(eng::Object& o, const char* name, int order = 0, float pixelsPerUnit = 200.0f) {
  auto texture = eng::Texture::load(assetPath(std::string("art/") + name + ".png"));
  if (!texture) return;
  auto& r = o.addComponent<eng::SpriteRenderer>();
  r.sprite = eng::Sprite::create(texture, {}, {0.5f, 0.5f}, pixelsPerUnit);
  r.sortingOrder = order;
}

void buildTestCanvas(eng::Scene& scene) {
  using namespace eng::ui;
  scene.createObject("EventSystem").addComponent<EventSystem>();
  eng::Object& canvas = scene.createObject("TestCanvas");
  canvas.addComponent<RectTransform>();
  canvas.addComponent<Canvas>();

  eng::Object& button = scene.createObject("TestButton", &canvas);
  auto& br = button.addComponent<RectTransform>();
  br.anchoredPosition = {0, -600};
  br.sizeDelta = {480, 160};
  button.addComponent<Image>().color = {1.0f, 0.75f, 0.2f, 1};
  eng::Object& label = scene.createObject("TestButtonLabel", &button);
  label.addComponent<RectTransform>().stretch();
  auto& text = label.addComponent<Text>();
  text.text = "Clicks: 0";
  text.fontSize = 56;
  text.color = {0.1f, 0.1f, 0.2f, 1};
  auto& clicks = button.addComponent<Button>();
  eng::Ref<Text> labelRef(&text);
  auto count = std::make_shared<int>(0);
  clicks.onClick.addListener([labelRef, count] {
    if (labelRef) labelRef->text = "Clicks: " + std::to_string(++*count);
  });

  eng::Object& field = scene.createObject("TestField", &canvas);
  auto& fr = field.addComponent<RectTransform>();
  fr.anchoredPosition = {0, -800};
  fr.sizeDelta = {640, 140};
  field.addComponent<Image>().color = {0.95f, 0.95f, 1.0f, 1};
  eng::Object& fieldText = scene.createObject("TestFieldText", &field);
  fieldText.addComponent<RectTransform>().stretch(20, 0, 20, 0);
  auto& ft = fieldText.addComponent<Text>();
  ft.fontSize = 56;
  ft.color = {0.1f, 0.1f, 0.2f, 1};
  auto& input = field.addComponent<InputField>();
  input.textComponent = &ft;
  input.characterLimit = 12;
  input.onValidateInput = [](const std::string&, int, char32_t c) -> char32_t {
    if (c >= U'a' && c <= U'z') return c - U'a' + U'A';
    return (c >= U'A' && c <= U'Z') ? c : 0;
  };
}

}  // namespace

void buildEngineTestScene(eng::Scene& scene) {
  eng::Object& player = scene.createObject("Player");
  player.addComponent<SteerToTouch>();
  addPicture(player, "rocket_00", 10, 400.0f);  // rockets are drawn at twice the detail

  eng::Object& spinner = scene.createObject("Spinner");
  spinner.transform().setLocalPosition({0, 2, 0});
  spinner.addComponent<Spin>();
  addPicture(spinner, "magic_freeze");

  eng::Object& blinker = scene.createObject("Blinker");
  blinker.transform().setLocalPosition({0, -2, 0});
  addPicture(blinker, "heart");

  eng::Object& hidden = scene.createObject("HiddenThing");
  hidden.transform().setLocalPosition({1, 1, 0});
  hidden.setActive(false);

  eng::Object& floor = scene.createObject("Floor");
  floor.transform().setLocalPosition({0, -4.5f, 0});
  floor.addComponent<eng::BoxCollider2D>().setSize({5.6f, 0.5f});

  eng::Object& ball = scene.createObject("Ball");
  ball.transform().setLocalPosition({-1.5f, 3, 0});
  ball.addComponent<eng::Rigidbody2D>();
  auto& shape = ball.addComponent<eng::CircleCollider2D>();
  shape.setRadius(0.3f);
  shape.setBounciness(0.7f);
  ball.addComponent<BounceCounter>();
  addPicture(ball, "comet_fire");

  buildTestCanvas(scene);

  eng::Object& controller = scene.createObject("EngineTest");
  controller.addComponent<EngineTestController>().blinker = &blinker;
}

}  // namespace content
