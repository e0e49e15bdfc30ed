// The endless run (scene 2): giant letters rise in one container, the rocket flies inside the
// current one and a pair of portals carries it into the next. `HeartScript` picks and places the
// letters, queues the pairs for the portals, keeps the hearts and the spikes warning, and owns the
// end of a run (end screen, best scores, pause, restart, the ways out). `ColliderScript` sits on
// the three trigger zones that report a letter passing them.
//
// heart_script.cpp: the run and its letters; heart_script_portals.cpp: the portals and their
// tables; heart_script_end.cpp: the end of a run, pause and the ways out.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/animator.h"
#include "engine/behaviour.h"
#include "engine/math.h"
#include "engine/physics.h"
#include "engine/ref.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "game/core/game_state.h"
#include "game/gameplay/endless_link.h"
#include "game/gameplay/portal_class.h"

class Player;

class HeartScript final : public eng::Behaviour {
  NIMBRA_COMPONENT(HeartScript)
 public:
  // ===== class-wide =====
  static inline Currenton<&GameState::heartScript> instance{GAME_STATE};
  // Serves the letter choices (and the portal tables' random picks).
  static inline GameField<&GameState::heartRnd> rnd{GAME_STATE};
  // The menu backgrounds' speed during a run.
  static constexpr float bgVelocity = 0.3f;
  // First spin speed of the high-score rings, degrees per second.
  static constexpr float defRotCelebration = 850;

  // ===== the run (scene values first) =====
  eng::Ref<eng::Animator> anim;      // the hearts display
  eng::Ref<eng::Rigidbody2D> rbObj;  // the rising container of the letters
  float velocityUp = 1.2f;
  std::int32_t heartNum = 0;
  eng::Ref<eng::Animator> spikesAnimator;
  float spikesY = 0;
  eng::Ref<Player> plScript;
  std::vector<eng::Ref<eng::Object>> englishLetters;
  std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::vector<std::string> defaultWords{""};
  std::vector<std::string> wordBank{""};
  bool isCustomInf = false;
  std::int32_t curPhraseNum = 0;
  std::int32_t curLetterBrNum = -1;
  std::vector<PortalClass> portalsUpcoming;
  eng::Ref<eng::Object> portal1, portal2;
  bool once = true;
  float kDelta = 0;
  bool a = true;
  bool switchPlay = true;
  bool allowLoadingScene = true;
  eng::Ref<eng::Object> LevelUI;
  eng::Ref<eng::Object> WImgMenu;
  // The letter the rocket is in, and how many portals have carried it on this run.
  eng::Ref<eng::Object> curLetter;
  std::int32_t lettersPassed = 0;

  // ===== overlay objects found by name under LevelUI =====
  eng::Ref<eng::ui::Text> Score2Inf;
  eng::Ref<eng::ui::Text> LabelCustomWord;
  eng::Ref<eng::ui::Text> AstroNumTxt;
  eng::Ref<eng::ui::RectTransform> Settings;
  eng::Ref<eng::Object> bonusScoreInfLvl;
  eng::Ref<eng::ui::Text> ScoreTextInfLvl;
  eng::Ref<eng::Object> EndLevelMenu;
  eng::Ref<eng::ui::Text> LabelScoreCustomWord;
  eng::Ref<eng::ui::Text> LabelScoreTxt;
  eng::Ref<eng::ui::Image> ClockLineInfLvl;
  eng::Ref<eng::Object> PauseMenu;
  eng::Ref<eng::ui::RectTransform> StartButton;
  // The clickable rectangles of the table without a field of their own.
  eng::Ref<eng::ui::RectTransform> restartButton, mainMenuButton, allLevelsButton;

  // ===== end of a run (scene values first) =====
  eng::Ref<eng::ui::RectTransform> r1HighScore;
  eng::Ref<eng::ui::RectTransform> r1HighScoreCustom, r1HighScoreCustom2;
  float rotConst = 0;
  bool playerHasHighScore = false;
  // The run has ended (the end screen is up or on its way); set by endInfLvl(…, true).
  bool runEnded = false;

  // ===== hooks (heart_script.cpp) =====
  void awake() override;
  void start() override;
  void update() override;
  void onDestroy() override;

  // ===== the run and its letters (heart_script.cpp) =====
  eng::Object* getNextLetter();
  void enableNextLetter(eng::Object& gObject);
  void increaseHeart();
  void decreaseHeart();
  // After 0.1 s of game time a heart may be lost again.
  eng::Routine allow();
  // The white screen fades away; pause and the ways out wait for it.
  eng::Routine wImage();
  // The spikes warning of the frame (while the game runs or not).
  void spikesWarning();

  // ===== portals (heart_script_portals.cpp) =====
  void checkForNextPortal();
  void activeTel(bool b, eng::Object& g1, eng::Object& g2);
  // The entry point of `parent`'s letter, in its own frame.
  eng::Vec2 getXYpos(const eng::Object& parent);
  // The exit point of `parent`'s letter, in its own frame.
  eng::Vec2 getExitPos(const eng::Object& parent);

  // ===== end of a run, pause and the ways out (heart_script_end.cpp defines these) =====
  void endInfLvl(bool showEnemyExplode, bool normal);
  void endInfLvlCustom(bool showEnemyExplode, bool normal);
  void endInfLvlNotCustom(bool showEnemyExplode, bool normal);
  void tryToShowFullAd(bool isHighScore, bool showEnemyExplode);
  void normalEndInfLvlv(bool showEnemyExplode);
  void checkToLoadFullScreenAd();
  void pauseClicked(eng::ui::RectTransform* rect);
  void hidePauseMenu();
  void RestartLevel(eng::ui::RectTransform* rect);
  void uloadInfAndLoadAllLevels(eng::ui::RectTransform* rect);
  void loadMainMenu(bool openRocketFactory);
  void activeAstroStatus();
  void endAdListener();
  void chekToUnlockRocket(int astronauts);
  // The back key of the frame, after the spikes warning.
  void backKey();

 private:
  // What the rocket sees of this controller while it lives.
  class Link final : public EndlessLink {
   public:
    explicit Link(HeartScript& h) : h_(h) {}
    eng::Vec2 containerVelocity() const override;
    float velocityUp() const override;
    eng::Vec2 getXYpos(eng::Object* letter) const override;
    void increaseHeart() override;
    void decreaseHeart() override;
    void endInfLvl(bool a, bool b) override;
    void checkForNextPortal() override;

   private:
    HeartScript& h_;
  };
  std::shared_ptr<Link> link_;
  // Finds the overlay objects by name under LevelUI and wires their clicks.
  void wireOverlay();
};

// A trigger zone that reports letters leaving it: the top one hides them, the bottom one places
// the next letter, the middle one sets up the portals.
class ColliderScript final : public eng::Behaviour {
  NIMBRA_COMPONENT(ColliderScript)
 public:
  static constexpr std::int32_t COL_TOP = 0;
  static constexpr std::int32_t COL_DOWN = 1;
  static constexpr std::int32_t COL_INF_MIDDLE = 2;

  std::int32_t colliderIndex = -1;
  bool allow0 = true, allow1 = true, allow2 = true;

  void onTriggerExit2D(eng::Collider2D& other) override;
  // The zone's reaction to letter `letter` leaving it (what the contact calls).
  void letterLeft(eng::Object& letter);

 private:
  eng::Routine reopen(std::int32_t zone);
};
