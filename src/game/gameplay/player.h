// The rocket: the one object the player steers, in every level and in the endless run. It owns
// the screen bounds everybody uses, the game-running flag every moving thing obeys, the letter
// token and the endless score, and the dispatch of everything it touches.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/animator.h"
#include "engine/behaviour.h"
#include "engine/camera.h"
#include "engine/input.h"
#include "engine/particles.h"
#include "engine/physics.h"
#include "engine/ref.h"
#include "engine/render/sprite_renderer.h"
#include "engine/ui/graphic.h"
#include "game/core/game_state.h"
#include "game/gameplay/enemy_class.h"
#include "game/gameplay/letter_class.h"

struct EndlessHud;

class Player final : public eng::Behaviour {
  NIMBRA_COMPONENT(Player)
 public:
  // ===== statics =====
  // All of them are the current game's (game/core/game_state.h).
  static inline Currenton<&GameState::player> instance{GAME_STATE};
  static inline GameField<&GameState::runGame> runGame{GAME_STATE};
  static inline GameField<&GameState::infAllow> infAllow{GAME_STATE};

  // Hooks the hazards fill in when they exist: an enemy hit stops the enemy's own behaviour and
  // closes its eyes; the level's UFOs are told the level is over. Unset: nothing to do.
  static inline GameField<&GameState::stopEnemy> stopEnemy{GAME_STATE};

  // ===== steering (scene values first) =====
  bool infinityLvl = false;
  float moveSpeed = 10;
  bool stayStill = true;
  bool allowMovePlayer = true;
  bool touched = false;
  float deltaX = 0, deltaY = 0;
  float x = 0, y = 0;
  float angle = 90;
  float defCheck = 0.22f;
  float rotConst = 70;
  float scbX = 0, scbY = 0;
  float offsetSizeTxt = 0.2f;
  float pscaleOG = 1;

  eng::Ref<eng::Rigidbody2D> rb;
  eng::Ref<eng::SpriteRenderer> srPlayer;
  eng::Ref<eng::PolygonCollider2D> playerPolCol;
  eng::Ref<eng::CircleCollider2D> playerCircleCol;
  eng::Camera* mainCamera = nullptr;
  eng::Ref<eng::Animator> camAnim;
  bool allowShake = true;
  eng::Ref<eng::ParticleSystem> particleDust;
  // A template in level mode (copied as "ParentObj"); the scene's own object in endless mode.
  eng::Ref<eng::Object> parentObj;
  eng::Ref<eng::Object> letterAlphabet;
  eng::Ref<eng::Object> rainbow;
  LetterClass letterClass;

  // ===== tokens and score =====
  eng::Ref<eng::Object> letterObj;
  bool collideToken = true;
  std::int32_t letterBr = 0;
  std::int32_t score = 0;
  std::int32_t br = 0;
  bool isHIRunning = false;
  float timeAmt = 2.5f;
  float timeEc = 0;
  float bTxtShow = 0.5f;
  float bTxtChScale = 0;
  std::int32_t bTxtAnim = -1;
  eng::RoutineHandle hideIcrCo;
  float colorHLine = 0, colorSLine = 0.5f;
  eng::Ref<eng::ui::Text> scoreTextInfLvl;
  eng::Ref<eng::Object> bonusScoreInfLvl;
  eng::Ref<eng::ui::Text> bonusTextInfLvl;
  eng::Ref<eng::ui::Image> clockLineImg;
  eng::Ref<eng::ui::Text> astroNumTxt;
  eng::Ref<eng::Animator> playerAnimator;
  eng::Ref<eng::Object> infLettParentTrans;
  std::int32_t infNumHearts = 2;
  std::int32_t brHearts = 0;
  eng::Ref<eng::Object> mHeart;

  // ===== contacts =====
  bool collideEnemy = true;
  bool hasExtraLife = false;
  eng::Ref<eng::Animator> heartAnim;
  bool allowMagCol = true;
  bool shieldActive = false;
  bool lightMagicActive = false;
  eng::RoutineHandle coLaserBeam;

  // ===== portals and black holes (player_portals.cpp) =====
  eng::RoutineHandle telOffCo;
  eng::Ref<eng::Object> tToObj, tToObj2;
  eng::Ref<eng::Animator> animPort1, animPort2;
  std::int32_t scaleUpDonwInt = -1;
  bool scaleUpDownActive = false;
  bool colideHoleAndToken = true;

  // ===== enemy pool and waves =====
  EnemyClass enemyClass;
  LaserBeamClass laserBeamClass;
  std::vector<eng::Ref<eng::Object>> pooledObjects;
  bool firstWait = true;
  bool freezeActive = false;

  // ===== rainbow decoration (player_rainbow.cpp) =====
  // The endless rainbows, "rainbow_0" to "rainbow_2"; empty in level mode.
  std::vector<eng::Ref<eng::Object>> pooledR;
  // The first rainbow into the level's letter; with `fitToLetter` (the planet whose letters
  // are drawn small) sized from the letter's sprite bounds.
  void placeLevelRainbow(eng::Object& letter, bool fitToLetter);
  // Makes the two further endless rainbows and hides all three until a letter asks for one.
  void buildRainbowPool();
  void changeRainbowParent(eng::Object& letter);
  void removeRainbow(eng::Object& letter);
  // The shield's tints of the first rainbow: to blue, and back through red to its own look.
  eng::Routine changeRainbowToBlue();
  eng::Routine changeRainbowToNormal();

  // ===== hooks =====
  void awake() override;
  void start() override;
  void update() override;
  void onTriggerEnter2D(eng::Collider2D& other) override;
  void onCollisionEnter2D(const eng::Collision2D& collision) override;

  // ===== set-up and steering (player.cpp) =====
  void startPauseGame(bool startOrStop);
  // Calls of startPauseGame on this rocket so far: whoever holds the game for a while can tell
  // whether anybody else paused or resumed it meanwhile.
  std::uint32_t pauseCalls = 0;
  void stopAll();
  // The endless run's set-up: the overlay pieces the score and bonus use, and the first velocity.
  void confInfElements(const EndlessHud& hs, eng::Vec2 v);
  // Puts the rocket at the start point of the first letter of the endless run.
  void confPlayerInf(eng::Object& parentLetter);
  void confPartPlayer();
  static eng::Object* findObject(eng::Object* parent, const std::string& name);
  // The rocket of a scene: the live one when it is there, else the one the scene holds. While two
  // levels are loaded at once `instance` may be the other level's rocket.
  static Player* ofScene(const eng::Scene* scene);
  // One frame of steering from the first touch (already polled).
  void followFinger(const eng::Touch& touch);
  void shakeCamera();
  eng::Routine resetTrigger();
  // The screen-edge walls and the enemy limit frame under `parentObj`.
  void sizeScreenColliders();

  // ===== tokens and score (player_tokens.cpp) =====
  eng::Routine spawnLetter();
  eng::Routine reuseLetter(bool pickedUp, bool reuse);
  void catchToken();
  void nextLevel();
  void increseScore(bool addBr);
  eng::Routine hideIcr();
  // The bonus-timer step of the frame.
  void bonusDisplay();
  // The bonus label beside the rocket: on the overlay, where the rocket is seen on the screen.
  void placeBonusLabel();

  // ===== contacts (player_contacts.cpp) =====
  void heartMagicRegularLvl(bool addExtraLife);
  eng::Routine allowCollideEnemy();
  eng::Routine setInactiveEnemy(eng::Ref<eng::Object> enemy);
  void magic_0Spawn(bool active, eng::Object& obj);
  eng::Routine allowMagic();
  // The named other side of a trigger contact, dispatched as the engine would.
  void onTriggerWith(eng::Object& other);
  void onSolidWith(eng::Object& other);

  // ===== portals and black holes (player_portals.cpp) =====
  // Shrinks the rocket into the entry `portal`, moves it to the matching exit and grows it back.
  eng::Routine telOff(eng::Ref<eng::Object> portal);
  // The exit of an entry: "tToObj" for "tFromObj" (or "tToObj" itself), "tToObj2" otherwise.
  eng::Object* getTeleportYellow(const std::string& name);
  // Shrinks `objectThatIsSuckedIn` into the hole `portal`; the rocket's own swallow
  // (`playerDead`) ends in the level's restart.
  eng::Routine blackHoleRestart(eng::Ref<eng::Object> portal,
                                eng::Ref<eng::Object> objectThatIsSuckedIn, bool playerDead);

  // ===== enemy pool and waves (player_waves.cpp) =====
  // Copies the templates in turn into `amountToPool` hidden comets under `parentObj`.
  void buildEnemyPool();
  eng::Object* GetPooledObject();
  void spawnEnemy();
  eng::Routine asteroidWave();
  eng::Routine chagneRespawnTime();
  eng::Routine chagneNumSpawns();
  eng::Routine laserBeamConf();
  // Lights (showing hidden ones) or darkens every timed beam: sprite and collider together.
  void switchTimedBeams(bool on);

  // ===== magics (player_magics.cpp) =====
  // The hazards that come with their own packages answer the magics through these hooks; unset,
  // the level has none of them. `ufo*` act on every UFO (the first of the list speaks for all).
  using MagicHazards = ::MagicHazards;
  static inline GameField<&GameState::magicHazards> magicHazards{GAME_STATE};

  std::vector<eng::Ref<eng::Object>> magic_0Objects;
  std::int32_t magicBr = 0;
  // The shield template until the first shield; the rocket's own copy from then on.
  eng::Ref<eng::Object> rocketShield;
  bool rocketShieldIsCopy = false;
  eng::Ref<eng::Object> maskPlayerObject;
  eng::Vec3 ogScaleMaskPlayer{1, 1, 1};
  eng::RoutineHandle coMaskPlayer, coShieldPlayer, coShowMagicsInDark;
  std::vector<eng::Ref<eng::Object>> laserMovableObjects;
  bool laserMoversGathered = false;

  // The next magic of the level, at a catch that does not complete it.
  void revealNextMagic();
  void freezeEnemies(bool freeze);
  eng::Routine unfreezeEnemies();
  void slowDownEnemies(bool slowDown);
  eng::Routine setSpeedAsOg();
  void changeDirEnemies();
  void removeAllEnemies_Magic0(bool need);
  eng::Routine hideMagicShield();
  eng::Routine lightMagicCo();
  eng::Routine showMagicsInDarkCo();
  eng::Object* getMaskPlayerObject();
  // Once per level, from the letter's descendants (the first caller decides on hidden ones).
  void gatherLaserMovers(bool includeHidden);
  // Stops, pauses or resumes (the sound board's ACTION_SOUND_*) the loops of the power-ups that
  // run: the shield's and the light's.
  void powerUpLoops(int action);

 private:
  // The level's last token is caught: from then on nothing may hurt the rocket again, whatever
  // protection runs out while the next level loads.
  bool levelComplete() const;
  void deathStep();
  void hit(eng::Object& other);
  void setVelocity(eng::Vec2 v);
  eng::Vec2 velocity() const;
};
