/*
 * Sets the rocket up for a level or the endless scene and steers it by touch. awake gathers the
 * camera, picture and letter, builds the pools and starts the wave, token and laser routines;
 * start then detaches a level's rocket and evens out its scale. update turns touches into body
 * velocities, not positions, and reads the velocity back to find the heading. In endless play,
 * resting means matching the container's velocity, while in a level it means zero. runGame is
 * shared with other components, which halt when startPauseGame clears it.
 */
#include "game/gameplay/player.h"

#include <cmath>

#include "engine/world.h"
#include "game/gameplay/endless_link.h"
#include "game/gameplay/move_letter_token.h"
#include "game/levels/fade_in_out_script.h"
#include "game/levels/game_manager.h"
#include "game/menu/main_menu_script.h"

namespace {
// The endless container's rise that the heading leaves out.
constexpr float ENDLESS_RISE = 1.2f;
}  // namespace

// ----- creation -----

void Player::awake() {
  instance = this;
  collideEnemy = true;
  infAllow = true;
  allowMovePlayer = true;
  FadeInOutScript::gameRunning = []() -> bool { return Player::runGame; };

  rb = object().getComponent<eng::Rigidbody2D>();
  MainMenuScript* menu = MainMenuScript::instance.get();
  mainCamera = menu && menu->mainCamera ? menu->mainCamera : &world().camera();
  // The shake belongs to the camera's object; scenes without the menu keep their own rig.
  if (menu) camAnim = menu->object().getComponent<eng::Animator>();
  if (!camAnim) {
    if (eng::Object* rig = world().findIncludingHidden("Main Camera"))
      camAnim = rig->getComponent<eng::Animator>();
  }

  eng::Vec2 corner = mainCamera->screenToWorld({static_cast<float>(mainCamera->screenWidth()),
                                                static_cast<float>(mainCamera->screenHeight())});
  // Half the view's width and height in world units. sizeScreenColliders mirrors them to the
  // opposite edges, so they must be set before it runs and the view must be centred on the origin.
  scbX = corner.x;
  scbY = corner.y;

  // The picture sits on the rocket itself or on its art child (turned to the heading's zero).
  srPlayer = object().getComponent<eng::SpriteRenderer>();
  if (!srPlayer)
    if (eng::Object* look = object().findChild("RocketArt"))
      srPlayer = look->getComponent<eng::SpriteRenderer>();
  if (srPlayer && menu) {
    if (auto sprite = menu->getPlayerSprite()) srPlayer->sprite = sprite;
  }
  offsetSizeTxt = 1.8f * transform().localScale().x;

  eng::Object* rainbowCopy = nullptr;
  if (rainbow) {
    rainbowCopy = &world().instantiate(*rainbow, nullptr, object().scene());
    rainbowCopy->name = "rainbow_0";
    // From here the field means the copy, so the turning in update leaves the template alone.
    rainbow = rainbowCopy;
  }
  if (particleDust) {
    particleDust->startSpeed = eng::MinMax(infinityLvl ? 0.3f : 0.1f);
  }

  if (infinityLvl) {
    startPauseGame(true);
    buildRainbowPool();
  } else {
    GameManager* gm = GameManager::instance.get();
    // A level that wakes under an open pause menu must not set time running behind it.
    if (!gm || !gm->PauseMenu || !gm->PauseMenu->activeInHierarchy()) startPauseGame(true);
    confPartPlayer();
    if (parentObj) {
      eng::Object& copy = world().instantiate(*parentObj, nullptr, object().scene());
      copy.name = "ParentObj";
      copy.setActive(true);
      // sizeScreenColliders, called at the end of awake, has to find the copy here, since it
      // resizes the walls under parentObj.
      parentObj = &copy;
    }
    // The letter of this rocket's own level: while two levels are loaded at once (one going, one
    // coming) the other one's letter must not be taken.
    letterAlphabet = object().scene() ? object().scene()->findWithTag("Letter") : nullptr;
    if (rainbowCopy && letterAlphabet)
      placeLevelRainbow(*letterAlphabet, gm && gm->selectedPlanet == 3);
    setVelocity({0, 0});
  }

  buildEnemyPool();
  br = 0;
  letterBr = 0;
  startRoutine(asteroidWave());
  startRoutine(spawnLetter());
  if (laserBeamClass.showTime != 0) coLaserBeam = startRoutine(laserBeamConf());
  sizeScreenColliders();
}

void Player::start() {
  playerPolCol = object().getComponent<eng::PolygonCollider2D>();
  playerCircleCol = object().getComponent<eng::CircleCollider2D>();
  // An endless rocket is detached and evened out by confPlayerInf instead, after it has been
  // placed on its letter.
  if (infinityLvl) return;
  object().setParent(nullptr, true);
  eng::Vec3 sc = transform().localScale();
  // Uneven scales are averaged: 0.3 by 0.5 becomes 0.4 both ways. pscaleOG keeps the result as the
  // rocket's base scale.
  float s = (sc.x + sc.y) / 2;
  // Depth scale stays 1: a flat 0 would make the rocket's children uninvertible.
  transform().setLocalScale({s, s, 1});
  pscaleOG = s;
}

void Player::sizeScreenColliders() {
  if (!parentObj) return;
  for (auto* box : parentObj->getComponentsInChildren<eng::BoxCollider2D>()) {
    const std::string& n = box->object().name;
    if (n == "LeftColParent") {
      // Each wall is 1 unit thick with its inner face on the screen edge: for scbX 3 the centre is
      // -3.5 and the wall spans -4 to -3. The 2 extra units of length close the corners.
      box->setOffset({-scbX - 0.5f, 0});
      box->setSize({1, 2 * scbY + 2});
    } else if (n == "RightColParent") {
      box->setOffset({scbX + 0.5f, 0});
      box->setSize({1, 2 * scbY + 2});
    } else if (n == "TopColParent") {
      box->setOffset({0, scbY + 0.5f});
      box->setSize({2 * scbX + 2, 1});
      // Top and bottom are solid in a level; in endless play they only report contact and do not
      // block.
      box->setIsTrigger(infinityLvl);
    } else if (n == "DownColParent") {
      box->setOffset({0, -scbY - 0.5f});
      box->setSize({2 * scbX + 2, 1});
      box->setIsTrigger(infinityLvl);
    }
  }
  auto frame = [](float a, float b) {
    return std::vector<eng::Vec2>{{a, b}, {a, -b}, {-a, -b}, {-a, b}};
  };
  for (auto* poly : parentObj->getComponentsInChildren<eng::PolygonCollider2D>()) {
    if (poly->object().name != "EnemyLimitCol") continue;
    // Two nested outlines, 2 and 3 units beyond the screen edge; for scbX 3 their half-widths are
    // 5 and 6.
    poly->setPaths({frame(scbX + 2, scbY + 2), frame(scbX + 3, scbY + 3)});
  }
}

// ----- every frame -----

void Player::update() {
  auto& input = world().input();
  if (runGame) {
    if (rainbow) rainbow->transform().rotateZ(rotConst * eng::Time::deltaTime());
    for (std::size_t i = 1; i < pooledR.size(); ++i)
      if (pooledR[i]) pooledR[i]->transform().rotateZ(rotConst * eng::Time::deltaTime());
    if (input.touchCount() == 0) {
      if (infinityLvl) {
        // With no finger down the rocket rides along with the container; a zero velocity would let
        // it fall behind.
        if (EndlessLink::current) setVelocity(EndlessLink::current->containerVelocity());
      } else if (stayStill) {
        setVelocity({0, 0});
      }
    } else {
      touched = true;
      if (allowMovePlayer) followFinger(input.getTouch(0));
      eng::Vec2 v = velocity();
      // The container's rise is not steering, so it is taken out first: a velocity of (1.2, 2.4)
      // counts as (1.2, 1.2), a heading of 45 degrees. Speeds within defCheck on both axes keep
      // the last angle, so the rocket does not twitch when nearly at rest.
      if (infinityLvl) v.y -= ENDLESS_RISE;
      if (!(v.x == 0 && v.y == 0) &&
          (v.x < -defCheck || v.x > defCheck || v.y > defCheck || v.y < -defCheck))
        angle = std::atan2(v.y, v.x) * eng::RAD2DEG;
    }
    transform().setRotation(eng::Quat::eulerZ(angle));
    if (isHIRunning) bonusDisplay();
  } else if (rb) {
    if (infinityLvl) {
      if (EndlessLink::current) setVelocity(EndlessLink::current->containerVelocity());
      // Dropping the anchor makes the first move after the pause take a new one, so the rocket
      // does not leap by the distance covered meanwhile.
      deltaX = deltaY = 0;
    } else {
      setVelocity({0, 0});
    }
  }
}

void Player::followFinger(const eng::Touch& touch) {
  eng::Vec2 p = world().camera().screenToWorld(touch.position);
  eng::Vec3 pos = transform().position();
  // Remembers the gap between finger and rocket. Keeping that gap lets the rocket be steered from
  // anywhere on the screen without jumping under the finger.
  auto anchor = [&] {
    deltaX = p.x - pos.x;
    deltaY = p.y - pos.y;
  };
  switch (touch.phase) {
    case eng::TouchPhase::Began:
      anchor();
      break;
    case eng::TouchPhase::Moved:
      // Two zero deltas mean there is no anchor: this move only takes one, and the rocket follows
      // from the next.
      if (deltaX != 0 || deltaY != 0) {
        x = p.x - deltaX;
        y = p.y - deltaY;
        // The speed grows with the distance still to go. A finger at 2 with the rocket at 0.5
        // anchors 1.5; when it moves to 2.3 the goal is 0.8, so the velocity is 0.3 * moveSpeed.
        eng::Vec2 v{(x - pos.x) * moveSpeed, (y - pos.y) * moveSpeed};
        // The container's rise is added so that the finger's pull is relative to the moving scene.
        if (infinityLvl && EndlessLink::current) v.y += EndlessLink::current->velocityUp();
        setVelocity(v);
      } else {
        if (infinityLvl) {
          if (EndlessLink::current) setVelocity(EndlessLink::current->containerVelocity());
        } else {
          setVelocity({0, 0});
        }
        anchor();
      }
      break;
    case eng::TouchPhase::Stationary:
    case eng::TouchPhase::Ended:
      if (infinityLvl) {
        deltaX = deltaY = 0;
      } else {
        // A body keeps its last velocity, so without this the rocket would drift on under a
        // resting finger.
        setVelocity({0, 0});
      }
      break;
    case eng::TouchPhase::Canceled:
      break;
  }
}

// ----- pause, stop and overlay -----

void Player::startPauseGame(bool startOrStop) {
  ++pauseCalls;
  runGame = startOrStop;
  // The flag and the time scale change together, so code that tests runGame and motion that
  // follows scaled time stop and resume as one.
  eng::Time::setTimeScale(startOrStop ? 1.0f : 0.0f);
}

void Player::stopAll() {
  // Halts play without pausing: runGame and the time scale stay as they are, so timed routines go
  // on. Clearing infAllow also stills the letter art, which tests it.
  infAllow = false;
  setVelocity({0, 0});
  allowMovePlayer = false;
  if (letterObj) {
    if (auto* body = letterObj->getComponent<eng::Rigidbody2D>()) body->setVelocity({0, 0});
  }
  for (const auto& enemy : pooledObjects) {
    if (!enemy) continue;
    if (auto* body = enemy->getComponent<eng::Rigidbody2D>()) body->setVelocity({0, 0});
  }
}

void Player::confInfElements(const EndlessHud& hs, eng::Vec2 v) {
  // A HUD piece that is missing is skipped, so a scene may leave some out.
  bonusScoreInfLvl = hs.bonusScoreInfLvl;
  if (bonusScoreInfLvl) {
    bonusTextInfLvl = bonusScoreInfLvl->getComponent<eng::ui::Text>();
    bonusScoreInfLvl->transform().setLocalScale({0, 0, 1});
    bonusScoreInfLvl->setActive(false);
  }
  setVelocity(v);
  clockLineImg = hs.ClockLineInfLvl;
  if (clockLineImg) {
    clockLineImg->fillAmount = 0;
    clockLineImg->object().setActive(true);
  }
  astroNumTxt = hs.AstroNumTxt;
  MainMenuScript* menu = MainMenuScript::instance.get();
  if (astroNumTxt && menu) astroNumTxt->text = menu->userMain.getAstroNumString();
  scoreTextInfLvl = hs.ScoreTextInfLvl;
  if (scoreTextInfLvl) scoreTextInfLvl->text = "0";
}

void Player::confPlayerInf(eng::Object& parentLetter) {
  eng::Vec2 p = EndlessLink::current ? EndlessLink::current->getXYpos(&parentLetter) : eng::Vec2{};
  // The spot is in the letter's own coordinates, so the rocket becomes its child just long enough
  // to take it. Without an EndlessLink the spot is the letter's origin.
  object().setParent(&parentLetter, true);
  transform().setLocalPosition({p.x, p.y, 0});
  object().setParent(nullptr, true);
  eng::Vec3 sc = transform().localScale();
  float s = (sc.x + sc.y) / 2;
  // Depth scale stays 1, as in a level: a flat 0 would make the rocket's children uninvertible.
  transform().setLocalScale({s, s, 1});
  pscaleOG = s;
}

void Player::confPartPlayer() {
  MainMenuScript* menu = MainMenuScript::instance.get();
  if (menu) menu->setAstroNumBefore();
  GameManager* gm = GameManager::instance.get();
  if (gm) astroNumTxt = gm->AstroNumTxt;
  if (astroNumTxt && menu) astroNumTxt->text = menu->userMain.getAstroNumString();
}

eng::Object* Player::findObject(eng::Object* parent, const std::string& name) {
  return parent ? parent->findChild(name) : nullptr;
}

Player* Player::ofScene(const eng::Scene* scene) {
  if (!scene) return nullptr;
  Player* live = instance.get();
  // `instance` holds a single rocket, so with two levels loaded it may belong to the other one.
  // The scene's own objects are then searched, and null means it has no rocket.
  if (live && live->object().scene() == scene) return live;
  for (const auto& root : scene->rootObjects())
    if (Player* p = root->getComponentInChildren<Player>()) return p;
  return nullptr;
}

// ----- camera shake -----

void Player::shakeCamera() {
  if (camAnim) camAnim->setTrigger("ShakeOn");
  startRoutine(resetTrigger());
}

eng::Routine Player::resetTrigger() {
  // allowShake stays down for the 0.3 seconds of a shake. shakeCamera does not test it, so a
  // caller that wants no overlap must. Without an animator the flag still goes down and up.
  allowShake = false;
  co_await eng::waitSeconds(0.3);
  if (camAnim) camAnim->setTrigger("ShakeOff");
  allowShake = true;
}

void Player::setVelocity(eng::Vec2 v) {
  // Without a body this does nothing and velocity() reads zero, so callers need no check of their
  // own.
  if (rb) rb->setVelocity(v);
}

eng::Vec2 Player::velocity() const {
  return rb ? rb->velocity() : eng::Vec2{};
}
