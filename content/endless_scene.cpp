// Scene 2, the endless run: the rising container with the 26 letter shapes A to Z, the three
// zones that report letters passing them, the portal pair, the spikes along the top edge, the
// rocket with its comet pool and heart pickup, and the overlay (score, bonus, clock line,
// astronauts, hearts, pause button; the end screen and pause menu come from endless_end_ui).
// Object names are listed in docs/scenes.md.
#include <array>
#include <memory>
#include <string>

#include "content/endless_end_ui.h"
#include "content/endless_scene.h"
#include "content/kit/animations.h"
#include "content/kit/level_letters.h"
#include "content/kit/pieces.h"
#include "content/kit/play_layout.h"
#include "content/kit/sprites.h"
#include "content/kit/templates.h"
#include "content/letters/endless_shapes.h"
#include "content/level_behaviours.h"
#include "engine/anim_clip.h"
#include "engine/animator.h"
#include "engine/particles.h"
#include "engine/physics.h"
#include "engine/render/sprite_renderer.h"
#include "engine/ui/ui.h"
#include "engine/world.h"
#include "game/endless/heart_script.h"
#include "game/gameplay/laser_on_off.h"
#include "game/gameplay/magic_0_script.h"
#include "game/gameplay/move_letter_token.h"
#include "game/gameplay/player.h"

namespace content {
namespace {

using eng::Color;
using eng::Object;
using eng::Scene;
using eng::Vec2;
using eng::Vec3;
using namespace eng::ui;
namespace tpl = kit::tpl;
using kit::image;
using kit::text;
using kit::uiNode;

constexpr float SCB_X = static_cast<float>(letters::SCB_X);
constexpr float SCB_Y = static_cast<float>(letters::SCB_Y);
// The letter pictures in the shape's own frame: at the shape's scale this is a little below the
// reference screen's density, which keeps 26 of them light.
constexpr double ENDLESS_PIXELS_PER_UNIT = 110;

// The comets of the run: the three kinds in turn, a pool large enough for the densest waves.
constexpr std::array<const char*, 3> ENDLESS_COMETS = {"Enemy1", "Enemy2", "Enemy3"};
constexpr int ENDLESS_POOL = 14;
constexpr int ENDLESS_SPAWNS = 1;
constexpr float ENDLESS_RESPAWN = 2.4f;
// The I's blinking beam, in the shape's frame: across the stem at mid height, dark for 1.6 s and
// lit for 1 s.
constexpr float BEAM_Y = 0;
constexpr float BEAM_LENGTH = 1.6f;
constexpr float BEAM_HIDE = 1.6f;
constexpr float BEAM_SHOW = 1.0f;
// Letter tokens between two heart pickups, and the hearts a run starts with.
constexpr int ENDLESS_TOKENS_PER_HEART = 2;
constexpr int ENDLESS_START_HEARTS = 1;

// The zones, as heights of their centres: a letter that has left the top one is off the screen
// above, the bottom one is left when a letter's foot has come up into view, the middle one when
// the letter has risen far enough for the portal pair to show on screen.
constexpr float ZONE_TOP_Y = SCB_Y + 0.6f;
constexpr float ZONE_DOWN_Y = -SCB_Y - 0.4f;
constexpr float ZONE_MIDDLE_Y = -2.2f;
constexpr float ZONE_THICKNESS = 0.4f;

// The shapes and their pictures, made once per game (kept by its world) and shared by its runs.
struct EndlessLetter {
  std::vector<std::vector<Vec2>> walls;
  std::shared_ptr<const eng::Sprite> art, mask;
};

struct EndlessLetters {
  std::array<std::unique_ptr<const EndlessLetter>, 26> made;
};

const EndlessLetter& endlessLetter(char c) {
  auto& made = eng::World::current().attachment<EndlessLetters>().made;
  auto& slot = made[static_cast<std::size_t>(c - 'A')];
  if (!slot) {
    letters::BuildOptions options;
    options.pixelsPerUnit = 0;  // painted here, in the game's look
    const letters::LetterShape shape = letters::buildEndlessShape(c, options);
    auto l = std::make_unique<EndlessLetter>();
    l->walls = letters::toEnginePaths(shape.walls());
    const letters::LetterArt pictures =
        kit::paintLetter(shape.walls(), kit::dayLook(), ENDLESS_PIXELS_PER_UNIT);
    const std::string name = std::string("endless_") + c;
    l->art = kit::spriteOf(pictures.image, pictures.frame, name);
    l->mask = kit::spriteOf(pictures.mask, pictures.frame, name + "_mask");
    slot = std::move(l);
  }
  return *slot;
}

eng::Vec3 uniform(float s) {
  return {s, s, 1};
}

// The hearts display: three hearts; "add1st" .. "add3th" pop one in, "remove1st" ..
// "remove3th" burst one. Each clip holds all three, so a trigger cut short leaves none half made.
const kit::anim::Controller& heartsController() {
  static const kit::anim::Controller c = [] {
    using Clip = eng::AnimationClip::Builder;
    using eng::Ease;
    auto clip = [](int k, bool add) {
      Clip b(std::string(add ? "HeartAdd" : "HeartRemove") + std::to_string(k));
      for (int i = 1; i <= 3; ++i) {
        const std::string path = "Heart" + std::to_string(i);
        if (i < k) {
          b.scale(path, {{0, uniform(1)}});
        } else if (i > k) {
          b.scale(path, {{0, uniform(0)}});
        } else if (add) {
          b.scale(path, {{0, uniform(0), Ease::EaseOut},
                         {0.2f, uniform(1.25f), Ease::EaseInOut},
                         {0.35f, uniform(1)}});
        } else {
          b.scale(path, {{0, uniform(1), Ease::EaseOut},
                         {0.15f, uniform(1.4f), Ease::EaseIn},
                         {0.4f, uniform(0)}});
        }
      }
      return b.build();
    };
    static constexpr const char* ORD[] = {"1st", "2nd", "3th"};
    eng::AnimatorController::Builder b("EndlessHearts");
    b.state("Start");
    for (int k = 1; k <= 3; ++k) {
      b.state("Add" + std::to_string(k), clip(k, true));
      b.state("Remove" + std::to_string(k), clip(k, false));
    }
    for (int k = 1; k <= 3; ++k) {
      b.fromAny("Add" + std::to_string(k)).onTrigger(std::string("add") + ORD[k - 1]);
      b.fromAny("Remove" + std::to_string(k)).onTrigger(std::string("remove") + ORD[k - 1]);
    }
    return b.build();
  }();
  return c;
}

// The spikes: boolean "bool" (the rocket is near) makes them glow red and shiver.
const kit::anim::Controller& spikesController() {
  static const kit::anim::Controller c = [] {
    using Clip = eng::AnimationClip::Builder;
    using eng::Ease;
    auto calm = Clip("SpikesCalm").color("", {{0, Color::white()}}).build();
    auto warn =
        Clip("SpikesWarn")
            .loop()
            .color("", {{0, {1, 0.55f, 0.55f, 1}, Ease::EaseInOut},
                        {0.2f, {1, 0.15f, 0.2f, 1}, Ease::EaseInOut},
                        {0.4f, {1, 0.55f, 0.55f, 1}}})
            .position("",
                      {{0, {0, SCB_Y, 0}}, {0.1f, {0, SCB_Y - 0.04f, 0}}, {0.2f, {0, SCB_Y, 0}}})
            .build();
    return eng::AnimatorController::Builder("Spikes")
        .boolean("bool")
        .state("Calm", calm)
        .state("Warn", warn)
        .transition("Calm", "Warn")
        .whenBool("bool", true)
        .transition("Warn", "Calm")
        .whenBool("bool", false)
        .build();
  }();
  return c;
}

struct Builder {
  Scene& scene;
  EndlessSceneParts parts;

  eng::World& world() { return scene.world(); }

  // One letter shape under the container: hidden, at its own scale, walls and art from one
  // outline, its mask tagged "LetterVector".
  Object& letterShape(Object& container, char c) {
    const EndlessLetter& l = endlessLetter(c);
    Object& o = scene.createObject(std::string(1, c), &container);
    o.tag = "Letter";
    o.transform().setLocalScale(uniform(static_cast<float>(letters::ENDLESS_SHAPE_SCALE)));
    auto& sr = o.addComponent<eng::SpriteRenderer>();
    sr.sprite = l.art;
    sr.sortingOrder = kit::order::LETTER;
    auto& walls = o.addComponent<eng::PolygonCollider2D>();
    walls.setOutlineMode(true);
    walls.setPaths(l.walls);
    walls.setFriction(0);
    Object& v = scene.createObject("LetterVector", &o);
    v.tag = "LetterVector";
    auto& mask = v.addComponent<eng::SpriteMask>();
    mask.sprite = l.mask;
    mask.frontSortingOrder = kit::order::RAINBOW;
    mask.backSortingOrder = kit::order::RAINBOW - 1;
    o.setActive(false);
    return o;
  }

  void container() {
    Object& c = scene.createObject("LettersCont");
    auto& rb = c.addComponent<eng::Rigidbody2D>();
    rb.setBodyType(eng::BodyType2D::Kinematic);
    for (char ch : letters::ENDLESS_ALPHABET) parts.letters.push_back(&letterShape(c, ch));
    parts.container = &c;
    blinkingBeam(*parts.letters[static_cast<std::size_t>('I' - 'A')]);
  }

  // The I's stem is crossed by a beam that blinks: the way down waits for a dark phase.
  void blinkingBeam(Object& letter) {
    Object& beam = kit::spawn(scene, tpl::LASER_BEAM, &letter);
    beam.transform().setLocalPosition({0, BEAM_Y, 0});
    beam.transform().setLocalScale({BEAM_LENGTH, 1, 1});
    beam.getComponent<eng::SpriteRenderer>()->setEnabled(false);  // dark for its first hide time
    beam.getComponent<eng::BoxCollider2D>()->setEnabled(false);
    auto& blink = beam.addComponent<LaserOnOff>();
    blink.hideTime = BEAM_HIDE;
    blink.showTime = BEAM_SHOW;
    for (float x : {-BEAM_LENGTH / 2, BEAM_LENGTH / 2})
      kit::spawn(scene, tpl::LASER_EMITTER, &letter).transform().setLocalPosition({x, BEAM_Y, 0});
    parts.blinkingBeam = &beam;
  }

  Object& zone(const char* name, int index, float y) {
    Object& z = scene.createObject(name);
    z.transform().setPosition({0, y, 0});
    // A dynamic sensor body: a trigger on a static body would never meet the kinematic letters.
    auto& rb = z.addComponent<eng::Rigidbody2D>();
    rb.setBodyType(eng::BodyType2D::Dynamic);
    rb.setGravityScale(0);
    auto& box = z.addComponent<eng::BoxCollider2D>();
    box.setSize({2 * SCB_X + 4, ZONE_THICKNESS});
    box.setIsTrigger(true);
    z.addComponent<ColliderScript>().colliderIndex = index;
    return z;
  }

  void zones() {
    parts.zoneTop = &zone("ZoneTop", ColliderScript::COL_TOP, ZONE_TOP_Y);
    parts.zoneDown = &zone("ZoneDown", ColliderScript::COL_DOWN, ZONE_DOWN_Y);
    parts.zoneMiddle = &zone("ZoneMiddle", ColliderScript::COL_INF_MIDDLE, ZONE_MIDDLE_Y);
  }

  void portals() {
    // The rocket flies into "tFromObj" and comes out at "tToObj".
    parts.portal1 = &kit::spawn(scene, tpl::PORTAL_IN);
    parts.portal2 = &kit::spawn(scene, tpl::PORTAL_OUT);
    parts.portal1->setActive(false);
    parts.portal2->setActive(false);
  }

  void spikes() {
    Object& s = scene.createObject("Spikes");
    s.transform().setPosition({0, SCB_Y, 0});
    const float ppu = kit::fitted("spikes", 2 * SCB_X, 1);
    kit::addSprite(s, "spikes", kit::order::SPIKE, ppu);
    s.addComponent<eng::Animator>(spikesController());
    parts.spikes = &s;
  }

  // The overlay: score, bonus, clock line, astronauts, hearts and the pause button; the end
  // screen and the pause menu are added by the end-of-run builder.
  void overlay() {
    const Color ink{0.12f, 0.10f, 0.30f, 1};
    Object& ui = kit::rootCanvas(scene, "LevelUI", 10, true);
    kit::iconButton(scene, ui, "Settings", "pause_normal", "", {1, 1}, {-110, -265}, {150, 150});
    Object& astro = uiNode(scene, &ui, "AstroImg", {0, 1}, {90, -250}, {96, 96});
    image(astro, "icon_astronaut");
    Object& count = uiNode(scene, &ui, "AstroNum", {0, 1}, {270, -250}, {240, 100});
    text(count, "0", 64, ink, TextAnchor::MiddleLeft);
    Object& score = uiNode(scene, &ui, "Score", {0.5f, 1}, {0, -250}, {520, 120});
    text(score, "0", 84, ink, TextAnchor::MiddleCenter);
    Object& clock = uiNode(scene, &ui, "ClockLine", {0.5f, 1}, {0, -325}, {420, 18});
    Image& line = image(clock, "");
    line.type = ImageType::Filled;
    line.fillAmount = 0;
    Object& bonus = uiNode(scene, &ui, "bonusScore", {0.5f, 0.5f}, {0, 0}, {260, 110});
    text(bonus, "+1", 72, {1, 0.8f, 0.25f, 1}, TextAnchor::MiddleCenter);
    bonus.setActive(false);
    Object& hearts = uiNode(scene, &ui, "Hearts", {0, 1}, {190, -360}, {300, 96});
    for (int i = 1; i <= 3; ++i) {
      Object& empty = uiNode(scene, &hearts, "HeartSlot" + std::to_string(i), {0, 0.5f},
                             {48 + (i - 1) * 100.0f, 0}, {84, 84});
      image(empty, "heart_empty", {1, 1, 1, 0.55f});
      Object& full = uiNode(scene, &hearts, "Heart" + std::to_string(i), {0, 0.5f},
                            {48 + (i - 1) * 100.0f, 0}, {84, 84});
      image(full, "heart_full");
      full.transform().setLocalScale(uniform(i <= ENDLESS_START_HEARTS ? 1 : 0));
    }
    kit::uiAnimator(hearts, heartsController(), false);
    parts.hearts = &hearts;
    parts.levelUi = &ui;

    // The white screen the run fades in from, above everything.
    Object& whiteCanvas = kit::rootCanvas(scene, "WImgMenuCanvas", 100, false);
    Object& white = uiNode(scene, &whiteCanvas, "WImgMenu", {0.5f, 0.5f}, {0, 0}, {0, 0});
    white.getComponent<RectTransform>()->stretch();
    image(white, "", Color::white());
    kit::uiAnimator(white, kit::anim::whiteImage(), true);
    white.setActive(false);
    parts.whiteImage = &white;
  }

  void rocket() {
    Object& r = kit::addRocket(scene, {0, -SCB_Y + 1}, false);
    Object& token = kit::templateOf(world(), tpl::TOKEN);
    if (!token.getComponent<MoveLetterToken>()) token.addComponent<MoveLetterToken>();
    Object& frame = kit::spawn(scene, tpl::FRAME, nullptr, "ParentObj");
    auto& p = r.addComponent<Player>();
    p.infinityLvl = true;
    p.letterClass.letter = &token;
    p.letterClass.tokenNumReq = 1;
    p.parentObj = &frame;
    p.rainbow = &kit::templateOf(world(), tpl::RAINBOW);
    if (Object* dust = r.findChild("particleDust"))
      p.particleDust = dust->getComponent<eng::ParticleSystem>();
    p.playerAnimator = r.getComponent<eng::Animator>();
    for (const char* name : ENDLESS_COMETS)
      p.enemyClass.enemies.push_back(&content::cometTemplate(world(), name));
    p.enemyClass.amountToPool = ENDLESS_POOL;
    p.enemyClass.numOfSpawns = ENDLESS_SPAWNS;
    p.enemyClass.respawnTime = ENDLESS_RESPAWN;
    p.infNumHearts = ENDLESS_TOKENS_PER_HEART;
    p.rocketShield = &kit::templateOf(world(), tpl::SHIELD);
    Object& heart = kit::spawn(scene, "mHeart");
    heart.setActive(false);
    p.mHeart = &heart;
    parts.rocket = &r;
  }

  void controller() {
    Object& o = scene.createObject("HeartScript");
    o.setActive(false);  // wired first, created with everything in place
    auto& h = o.addComponent<HeartScript>();
    h.rbObj = parts.container->getComponent<eng::Rigidbody2D>();
    h.anim = parts.hearts->getComponent<eng::Animator>();
    h.heartNum = ENDLESS_START_HEARTS;
    h.spikesAnimator = parts.spikes->getComponent<eng::Animator>();
    h.portal1 = parts.portal1;
    h.portal2 = parts.portal2;
    h.LevelUI = parts.levelUi;
    h.WImgMenu = parts.whiteImage;
    h.defaultWords = defaultWords();
    buildEndlessEndUi(scene, *parts.levelUi, h);
    parts.controller = &o;
    o.setActive(true);
  }

  void build() {
    kit::ensureTemplates(world());
    container();
    zones();
    portals();
    spikes();
    overlay();
    rocket();
    controller();
  }
};

}  // namespace

const std::vector<std::string>& defaultWords() {
  // The first entry holds every letter once: a random letter of the run is one of its first 26.
  static const std::vector<std::string> words = {
      "ABCDEFGHIJKLMNOPQRSTUVWXYZ", "ROCKET", "COMET", "PLANET", "ORBIT", "GALAXY", "STAR", "MOON"};
  return words;
}

EndlessSceneParts buildEndlessScene(Scene& scene) {
  Builder b{scene, {}};
  b.build();
  return b.parts;
}

void buildEndlessSceneFor(Scene& scene) {
  buildEndlessScene(scene);
}

}  // namespace content
