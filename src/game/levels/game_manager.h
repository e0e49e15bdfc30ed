// The level controller: lives in the level-map scene and runs level mode — the map with its
// planets and level buttons, starting, restarting and completing levels, the skip offer, the
// interstitial between levels, the in-level overlay with its pause menu, the back key, and the
// dark look of some levels.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/animator.h"
#include "engine/behaviour.h"
#include "engine/ref.h"
#include "engine/render/sprite_renderer.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout.h"
#include "engine/ui/rect_transform.h"
#include "game/core/game_state.h"

class GameManager final : public eng::Behaviour {
  NIMBRA_COMPONENT(GameManager)
 public:
  using SpriteRef = std::shared_ptr<const eng::Sprite>;

  static inline Currenton<&GameState::gameManager> instance{GAME_STATE};

  // Hooks of the parts that arrive with the hazards and platform packages. Unset: nothing.
  // UfoScript.instances = none
  static inline GameField<&GameState::clearUfoInstances> clearUfoInstances{GAME_STATE};
  // The level's UFOs stop.
  static inline GameField<&GameState::ufoLvlDoneStopAll> ufoLvlDoneStopAll{GAME_STATE};
  // The liquid effect restores all.
  static inline GameField<&GameState::resetLiquid> resetLiquid{GAME_STATE};
  // The sign-in after the first start.
  static inline GameField<&GameState::startGoogleSignIn> startGoogleSignIn{GAME_STATE};

  static constexpr int MAP_SCENE = 3;
  static constexpr int AD_LVLS[] = {11, 15, 19, 23, 27, 33, 37, 41, 45,
                                    49, 53, 60, 64, 68, 72, 76, 80, 84};
  static bool isDarkLevel(int level);
  static bool isDarkAndLightLevel(int level);

  // ===== lifecycle =====
  std::int32_t currentLevel = 3;
  std::int32_t selectedPlanet = 2;
  bool allowBack = true;
  bool allowLoadingScene = true;
  bool enableLvls = false;
  std::int32_t skipLvlAfterHowMany = 3;
  std::int32_t deadWOTouch = 0;
  bool turnOnPause = false;
  bool normal = true;
  bool userUnlockedNewLvl = false;

  eng::Ref<eng::Object> LevelUI;
  eng::Ref<eng::Object> ScrollArea;
  eng::Ref<eng::Object> WImgMenu;
  eng::Ref<eng::Object> PauseMenu;
  eng::Ref<eng::ui::RectTransform> Settings;
  eng::Ref<eng::ui::RectTransform> StartButton;
  eng::Ref<eng::ui::RectTransform> restartButton;
  eng::Ref<eng::Object> AstroImg;
  eng::Ref<eng::ui::Text> AstroNumTxt;
  eng::Ref<eng::ui::Text> AstroNumTxt2;
  eng::Ref<eng::ui::Text> AstroNumTxt2Dark;
  eng::Ref<eng::Object> SkipLvlImg;
  eng::Ref<eng::Object> SkipLvlImgExist;

  // ===== map =====
  eng::Ref<eng::Object> gridView;
  eng::Ref<eng::Object> buttonTemplate;
  eng::Ref<eng::ui::RectTransform> ContHorRect;
  eng::Ref<eng::ui::RectTransform> backBtn;
  eng::Ref<eng::Object> CoomingSoonTxt;
  std::vector<SpriteRef> spriteLvl;
  std::vector<SpriteRef> sprites;
  bool numOrLetter = false;
  std::int32_t fontSize = 85;
  bool shouldAutoLoadLvl = false;
  std::int32_t autoLoadLvlBuildIndex = 2;
  std::int32_t autoLoadLvlWhenHitPlanet = 2;
  float bgVelocity = 1;
  eng::Vec2 firstPressPos, secondPressPos, currentSwipe;
  bool allowDrag = true;
  bool doBtnSound = true;
  eng::Ref<eng::Object> nextLetterImg1, nextLetterImg2, nextLetterImg3;

  static const std::vector<std::string>& allLetters();
  static const std::vector<std::string>& allLettersGreek();
  static const std::vector<std::string>& allLettersSrb();
  static const std::vector<std::string>& allLettersNum();
  static const std::vector<std::string>& allLettersGreekNum();
  static const std::vector<std::string>& allLettersSrbNum();

  // ===== hooks =====
  void awake() override;
  void start() override;
  void update() override;
  void onDestroy() override;

  // ===== lifecycle (game_manager.cpp) =====
  void ButtonClicked(int n, bool autoLoad);
  void RestartLevel(bool btnClicked);
  void againDead(bool yes);
  void CompleteLevel();
  void endAdListener();
  void adIsLoaded();
  void endAdListenerSkipLvl(bool hasWonPrice);
  void loadAllLevels(bool buttonClicked);
  void loadMainMenu(bool openRocketFactory);
  void pauseClicked(eng::ui::RectTransform* rect);
  void hidePauseMenu();
  void activeAstroStatus();
  void refreshBanners();
  void openWebUrl(const std::string& url);
  void backKey();

  eng::Routine loadSceneAndCheckLvl(bool autoLoad);
  eng::Routine hideWImgMenu();
  eng::Routine ReloadLevel(bool btnClicked);
  eng::Routine WaitForWhiteScreen(bool unlockedNew);
  eng::Routine LoadNextLevel();
  eng::Routine loadAllLevelsCo();
  eng::Routine pauseClickedCo(eng::Ref<eng::ui::RectTransform> rect);
  eng::Routine waitToHide();

  // ===== map (game_manager_map.cpp) =====
  void mapStart();
  void changePlanet(int planet, bool force);
  void buildSkipBtn(eng::Object& t);
  void centerHorScrollRect(int i);
  eng::Routine LerpObject(float left, float right);
  void onValueChange();
  void SwipeCheck();
  void checkLevel(bool forceDark);
  void setNextLetterColor(eng::Color color);
  // The planet a strip left offset stands for.
  static int planetOfOffset(float left);
  // The skip candidate level of the user record, or 0.
  int skipCandidate() const;
  // The gradient colour of the k-th coloured button (1-based) of a pass.
  static eng::Color gradientColor(int k);
  // The label list of a planet in the current mode.
  const std::vector<std::string>& labelsOf(int planet) const;

 private:
  void mapState();
  void stopPowerUpLoops();
  void resetLiquidEffect();
  void click();
  void errorClick();
  // The running colour of the open buttons, advanced once per coloured button.
  struct Gradient {
    float r = 0, g = 1, b = 0;
    bool flag = false;
    eng::Color next();
  };
  // From a level's completion until the next level is asked for (after the white screen and
  // the interstitial): the closing advertisement may move on only then.
  bool levelCompleting_ = false;
  Gradient gradient_;
  float lastStripLeft_ = -1e9f;
  std::vector<eng::Ref<eng::Object>> buttons_;
  eng::RoutineHandle lerpCo_;
};
