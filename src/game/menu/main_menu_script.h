// The main menu controller: the one object that outlives every other screen. It holds the live
// user record, the connectivity flag, the loading and error dialogs, the sound board every screen
// plays through, the scene loading from and back to the menu, the backgrounds and the rocket
// factory with its toasts and the new-rocket message.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/animator.h"
#include "engine/audio_clip.h"
#include "engine/audio_source.h"
#include "engine/behaviour.h"
#include "engine/camera.h"
#include "engine/ref.h"
#include "engine/render/sprite_renderer.h"
#include "engine/render/texture.h"
#include "engine/scene.h"
#include "engine/ui/graphic.h"
#include "engine/ui/input_field.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/slider.h"
#include "game/core/menu_hooks.h"
#include "game/core/user_class.h"
#include "game/online/server_requests.h"
#include "platform/signin/signin_sdk.h"

class Player;

class MainMenuScript final : public eng::Behaviour {
  NIMBRA_COMPONENT(MainMenuScript)
 public:
  using SpriteRef = std::shared_ptr<const eng::Sprite>;
  using ClipRef = std::shared_ptr<const eng::AudioClip>;

  // --- the one controller and the menu's scene numbers ---
  static inline Currenton<&GameState::mainMenu> instance{GAME_STATE};
  static constexpr int profileIndex = 1;
  static constexpr int infIndex = 2;
  static constexpr int allLvlsIndex = 3;
  static inline GameField<&GameState::rocketPosMultiplier> rocketPosMultiplier{GAME_STATE};

  // --- panel states ---
  static constexpr std::int32_t SHOWING_NOTHING = -1;
  static constexpr std::int32_t SHOWING_MAIN_MENU = 0;
  static constexpr std::int32_t SHOWING_SETTINGS = 1;
  static constexpr std::int32_t SHOWING_CUSTOM_INF_EDIT = 2;
  static constexpr std::int32_t SHOWING_ROCKET_FACTORY = 3;

  // --- sound board: sources (entries of audioComponentArray) ---
  static constexpr int SOUND_7SEC_SHIELD = 0;
  static constexpr int SOUND_7SEC_FIRE = 1;
  static constexpr int SOUND_HIGH_SCORE = 2;
  static constexpr int SOUND_INFINITY_WARNING = 3;
  static constexpr int SOUND_TYPE_ONESHOT = 4;
  static constexpr int SOUND_TYPE_BG_MUSIC = 5;
  static constexpr int SOUND_TYPE_PP1 = 6;
  static constexpr int SOUND_TYPE_PP2 = 7;
  static constexpr int SOUND_TYPE_BTN_CLICK = 8;
  static constexpr int SOUND_TYPE_BTN_CLICK_ERROR = 9;
  static constexpr int SOURCE_COUNT = 10;

  // --- sound board: one-shot clips (entries of audioClips) ---
  static constexpr int SOUND_PICK_UP_ASTRO = 0;
  static constexpr int SOUND_ROCKET_CHOOSEN = 1;
  static constexpr int SOUND_SWITCH_DAY_NIGHT = 2;
  static constexpr int SOUND_DESTROY_ENEMIES = 3;
  static constexpr int SOUND_HEART_ON = 4;
  static constexpr int SOUND_HEART_OFF = 5;
  static constexpr int SOUND_ICE = 6;
  static constexpr int SOUND_SPIKE_BALL = 7;
  static constexpr int SOUND_NEW_ROCKET_UNLOCKED = 8;
  static constexpr int SOUND_REVERSE = 9;
  static constexpr int SOUND_SLOW_DOWN = 10;
  static constexpr int SOUND_TELEPORT = 11;
  static constexpr int SOUND_UFO_ENTER = 12;
  static constexpr int SOUND_SHIELD_IMPACT = 13;
  static constexpr int SOUND_LEVEL_COMPLETED = 14;
  static constexpr int SOUND_NEAR_ENEMY_BONUS = 15;
  static constexpr int SOUND_UFO_DESTROY_COMET = 16;
  static constexpr int SOUND_BLACK_HOLE = 17;
  static constexpr int SOUND_GAME_OVER = 18;
  static constexpr int SOUND_WIN_GIFTS = 19;
  static constexpr int CLIP_COUNT = 20;

  // --- sound board: what to do with a long sound ---
  static constexpr int ACTION_SOUND_PLAY = 0;
  static constexpr int ACTION_SOUND_STOP = 1;
  static constexpr int ACTION_SOUND_PAUSE = 2;
  static constexpr int ACTION_SOUND_RESUME = 3;

  // --- rockets: the identifier is the position, the price identifier x rocketPosMultiplier ---
  static constexpr int ROCKET_NORMAL = 0;
  static constexpr int ROCKET_BLUE_YELLOW = 1;
  static constexpr int ROCKET_LIGHT = 2;
  static constexpr int ROCKET_DARK = 3;
  static constexpr int ROCKET_BLUE = 4;
  static constexpr int ROCKET_GREEN = 5;
  static constexpr int ROCKET_RED = 6;
  static constexpr int ROCKET_GOLD = 7;
  static constexpr int ROCKET_NORMAL_V2 = 8;
  static constexpr int ROCKET_BLUE_V2 = 9;
  static constexpr int ROCKET_RED_V2 = 10;
  static constexpr int ROCKET_GREEN_V2 = 11;
  static constexpr int ROCKET_BLUE_YELLOW_V2 = 12;
  static constexpr int ROCKET_LIGHT_V2 = 13;
  static constexpr int ROCKET_DARK_V2 = 14;
  static constexpr int ROCKET_MAGENTA_V2 = 15;
  static constexpr int ROCKET_DARK_BLUE_V2 = 16;
  static constexpr int ROCKET_YELLOW_V2 = 17;
  static constexpr int ROCKET_BLEAK_V2 = 18;
  static constexpr int ROCKET_GOLD_V2 = 19;
  static constexpr int ROCKET_COUNT = 20;

  static constexpr float bgVelocity = 1.0f;
  static inline const std::string DEFAULT_ERROR_TEXT = "Connect to the Internet\nTry again later";
  // Said once when the preferences store stops taking writes; the game goes on from memory.
  static inline const std::string SAVE_FAILED_TEXT = "Your progress could not be saved";

  // --- hooks the layers that are not part of the menu fill in ---
  // Each returns the player to the menu with the factory open when its controller is on top, and
  // says whether it did: the profile screen, the endless run, the level mode, tried in this order.
  static inline GameField<&GameState::profileOpenFactory> profileOpenFactory{GAME_STATE};
  static inline GameField<&GameState::endlessOpenFactory> endlessOpenFactory{GAME_STATE};
  static inline GameField<&GameState::levelsOpenFactory> levelsOpenFactory{GAME_STATE};

  // ===== state =====
  UserClass userMain;
  std::int32_t whatIsShowing = SHOWING_NOTHING;
  bool allowLoadingScene = true;
  bool isOnline = true;
  float pingInterval = 2;
  bool mainImgLoaded = false;
  float startImgY = -12;
  float deltaImgY = 26.418f;
  float sImgOffset = 13.209f;
  float changableBgVelocity = 1;
  float rotConst = 70;
  eng::RoutineHandle truningNightDayCo;
  eng::Camera* mainCamera = nullptr;
  eng::Ref<eng::Animator> menuAnim;

  // ===== scene objects =====
  eng::Ref<eng::Object> canvas;
  eng::Ref<eng::Object> bg1, bg2;
  eng::Ref<eng::SpriteRenderer> bg3, bg4;
  eng::Ref<eng::ui::RectTransform> playBtn, infBtn;
  std::vector<eng::Ref<eng::ui::RectTransform>> mainMenuRbs, settingsRbs, customInfRbs,
      rocketFactoryRbs;
  eng::Ref<eng::Object> loadingDialog;
  eng::Ref<eng::Object> errorMsgDialog;
  eng::Ref<eng::ui::Text> errorMsg;
  eng::Ref<eng::Object> startGameImg;
  eng::Ref<eng::Object> NotPremiumObj, PremiumObj;
  eng::Ref<eng::ui::Image> rocketImage;
  eng::Ref<eng::ui::Image> profImg;
  eng::Ref<eng::ui::RectTransform> mainMenuElem;
  eng::Ref<eng::ui::RectTransform> customInfLvl;

  // ===== custom words =====
  // The most letters a custom word holds.
  static constexpr int CUSTOM_WORD_MAX_LETTERS = 32;
  // The panel's top edge offset at rest and raised out of the keyboard's way.
  static constexpr float CUSTOM_INF_REST = 0;
  static constexpr float CUSTOM_INF_RAISED = 400;
  std::vector<eng::Ref<eng::ui::InputField>> inputFieldList;
  std::vector<eng::Ref<eng::ui::Text>> customHighScoreList;
  std::vector<std::string> customWordsArray;
  std::vector<char> allLetters = lettersAtoZ();
  bool activateListeners = true;
  eng::RoutineHandle lerpCustomInfCo;

  // ===== sound board and settings =====
  std::vector<eng::Ref<eng::AudioSource>> audioComponentArray;
  std::vector<ClipRef> audioClips;
  float musicVolume = 1;
  float soundVolume = 1;
  eng::Ref<eng::ui::Slider> slider, slider2;
  eng::Ref<eng::ui::Image> handleRectImg, handleRectImg2;
  std::vector<SpriteRef> spritesVolume;
  bool pingPongSwitch = true;
  bool allowPong = true;

  // ===== rocket factory, toast and new-rocket message =====
  std::int32_t clickedLockedRocketPos = -1;
  eng::RoutineHandle msgCo;
  std::int32_t astroNumBefore = 0;
  std::vector<eng::Ref<eng::ui::Image>> rocketsImages;
  eng::Ref<eng::ui::RectTransform> playBtnToastMsg;
  std::vector<SpriteRef> spritesPlayer;
  std::vector<SpriteRef> spriteRocketLocked;
  eng::Ref<eng::Object> rocketsParent;
  eng::Ref<eng::ui::Text> numAstroFactoryTxt;
  eng::Ref<eng::Object> msgImg;
  eng::Ref<eng::ui::Image> rocketNew;

  // ===== hooks =====
  void awake() override;
  void start() override;
  void update() override;
  void onDestroy() override;

  // ===== shell =====
  void changeShowable(bool show);
  void getElements();
  void loadCustomScene(int x);
  void reloadInfLvl();
  void loadMainMenu(int currentLevel, bool openRocketFactory);
  void setStartGameObjVisibility(bool visible);
  void setLoadingDialogActive(bool active);
  void turnOnErrorMsgDialog(const std::string& msg);
  void turnOffErrorMsgDialog();
  // One of the menu's dialogs (loading, error, local identity) is up over whatever screen shows.
  // It holds the play below it: a running rocket is paused while a dialog is up and goes on
  // where it was when the last one closes (unless somebody else paused or resumed it meanwhile).
  bool modalDialogShowing() const;
  // The back key for the screens under the dialogs: false while the error or the local identity
  // dialog is up (the key answers them), and in the frame in which one of them took it.
  bool backKeyForScreens() const;
  void turnNightDay(bool lightOn);
  std::vector<eng::Object*> getBgImages() const;
  void setBgVelocity(float velocity) { changableBgVelocity = velocity; }
  bool CheckInternetConnection() const;
  void openWebUrl(const std::string& url);
  eng::Routine Ping();

  // ===== sound board and settings =====
  void startStopBtnClickedSound(int pos);
  void playSoundOnce(int soundConstInt);
  void startStopLongSounds(int soundConstInt, int action, bool reduceMusic);
  void playPingPongSound();
  eng::Routine allowDisalow();
  void setVolume();
  void changeMusic(float value);
  void changeSound(float value);
  void openSettings();
  void saveAndCloseBtnClicked();

  // ===== custom words =====
  void openCustomInf();
  // Filters a typed character: the capital it stands for, or 0 to refuse it.
  char32_t ValidateChar(char32_t charToValidate, int index, int i);
  void onValueChangedInput(int i);
  void onEnd(int i);
  void onClickInputField();
  eng::Routine upCustomInf();
  eng::Routine normalCustomInf();
  std::string saveInputListView(int pos);
  void openInfLvlWithCustomString(int pos);
  eng::Routine LoadInfCustom();
  void onBackCustomInf();

  // ===== rocket factory and messages =====
  SpriteRef getPlayerSprite() const;
  void openRocketFactory(bool normal);
  void setRocket(int rocektPos);
  void onMsgToastClick();
  void msgOnOff(bool normalOrOff);
  eng::Routine msgOnOffCo(bool normalOrOff);
  void onMsgPlayBtnClick();
  eng::ui::RectTransform* getPlayBtnInMsgToast();
  void onBackRocketFactory(bool playClick);
  void setAstroNumBefore();
  void tryToShowActivateNewRocketMsg();
  void setNewRocketMsgVisible(bool visible);
  eng::Routine turnOffRocketNew();
  void forceOpenTheFactory();

  // ===== sign-in and the menu picture =====
  void loginWithFacebook();
  void InitCallback();
  void OnHideGame(bool isGameShown);
  void AuthCallback(const signin::LoginResult& result);
  void FetchProfileCallback(const signin::GraphResult& result);
  void loginWithGoogle();
  void logOutUserGoogle();
  void signInComplete(int provider);
  // 0: silent update of a signed-in record; -1: sign-out; anything else hides the loading dialog.
  void updateDB(int whatToDoAfter);
  eng::Routine signInUserNotSet();
  eng::Routine signInUserSet(int whatToDoAfter);
  void confProfImg(bool forceLoad);
  eng::Routine GetTexture(std::string url);
  void setProfImgMainMenu(const SpriteRef& sprite, const std::shared_ptr<eng::Texture>& webTexture);
  void removeProfImgMainMenu();
  void setProfTabElem();
  // The desktop's local identity: shows the dialog; `done` gets what was typed, or false when the
  // player cancelled (a second ask while it shows cancels the first).
  using LocalIdentityDone =
      std::function<void(bool given, const std::string& name, const std::string& email)>;
  void askLocalIdentity(LocalIdentityDone done);
  // The dialog's buttons. Signing in with an empty name or an address that is no address plays
  // the error click and keeps the dialog up.
  void onLocalIdentityAnswer(bool signIn);
  eng::Ref<eng::Object> localIdentityDialog;
  eng::Ref<eng::ui::InputField> localNameField, localEmailField;

  // Shows a sprite in a user-interface image (the image names its texture and region).
  static void applySprite(eng::ui::Image& image, const SpriteRef& sprite);

 private:
  static std::vector<char> lettersAtoZ();
  // Starts loading `scene` on top of the menu; none (the menu stays as it is, and says why in
  // the log) when the scene cannot be opened.
  std::shared_ptr<eng::AsyncOperation> openOnTop(int scene);
  // Shows a word's best score under its field, or hides the label when there is none.
  void showCustomHighScore(int i, const std::string& word);
  eng::Routine loadSceneCo(int x);
  eng::Routine reloadInfLvlCo();
  eng::Routine loadMainMenuCo(int currentLevel, bool openFactory);
  eng::Routine nightCo();
  eng::Routine dayCo();
  // Ends a running fade and shows the day pair, the night tiles hidden at their full grey.
  void showDayAtOnce();
  void dayTiles();
  eng::AudioSource* source(int pos) const;
  void scrollBackgrounds();
  void spinPanelElements();
  void onBackKey();
  void setHandleSprite(eng::ui::Image* handle, int spriteIndex);
  void triggerMenu(const char* trigger);

  // What the server routines do for other screens after a sign-in change.
  online::ServerScreenHooks signInHooks();
  void installGoogleConfiguration();
  void logInFacebook();

  eng::RoutineHandle pingCo_;
  eng::RoutineHandle pictureCo_;
  LocalIdentityDone localIdentityDone_;
  eng::RoutineHandle rocketNewCo_;

  void holdPlayUnderDialogs();
  // The back key closes the dialog on top (the error as OK, the local identity as cancelled);
  // false when no dialog takes it.
  bool backKeyToDialog();
  eng::Ref<Player> heldRocket_;
  std::uint32_t heldPauseCalls_ = 0;
};
