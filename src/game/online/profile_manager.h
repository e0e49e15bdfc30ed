// The profile screen (scene 1): three tabs (the profile with picture, nickname, statistics and
// sharing; the leaderboard; the gifts tab with the wheel of fortune) and the screen's dialogs
// (sign in, sign out, picture options, new nickname). Code split by concern:
// profile_manager.cpp (set-up, tabs, dialogs, back), profile_manager_edit.cpp (nickname and
// picture), profile_manager_share.cpp (sharing), profile_leaderboard.cpp (the leaderboard).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/behaviour.h"
#include "engine/ref.h"
#include "engine/render/texture.h"
#include "engine/ui/graphic.h"
#include "engine/ui/input_field.h"
#include "engine/ui/rect_transform.h"
#include "game/core/game_state.h"
#include "game/core/user_class.h"
#include "game/online/profile_wheel.h"

class ProfileManager final : public eng::Behaviour {
  NIMBRA_COMPONENT(ProfileManager)
 public:
  using SpriteRef = std::shared_ptr<const eng::Sprite>;

  static inline Currenton<&GameState::profileManager> instance{GAME_STATE};

  // --- dialog states ---
  static constexpr int DIALOG_NONE = -1;
  static constexpr int DIALOG_OPTIONS_NORMAL = 0;
  static constexpr int DIALOG_OPTIONS_REMOVED_IMAGE = 1;
  static constexpr int DIALOG_LOG_OUT = 2;
  static constexpr int DIALOG_LOG_IN = 3;
  static constexpr int DIALOG_CHANGE_NICKNAME = 4;

  // The screen's texts.
  static inline const std::string LOG_IN_TEXT = "Log in";
  static inline const std::string OFFLINE_LINE_1 = "You're offline.";
  static inline const std::string OFFLINE_LINE_2 = "Check your internet connection.";
  static inline const std::string SHARE_FILE_NAME = "nimbra_kesh_score.png";
  static inline const char* NICKNAME_PATTERN = "^[a-zA-Z0-9._]*$";

  // ===== state =====
  float rotConst = 70;
  bool allowLoadingScene = true;
  bool allowGetBestUsers = true;
  bool enableChangeNick = true;
  bool enableChangeProgImg = true;
  std::string dataCustomImgString;
  int dialogShowing = DIALOG_NONE;

  // ===== scene objects (assigned by the scene) =====
  SpriteRef defProfSprite;
  eng::Ref<eng::Object> canvas;
  eng::Ref<eng::Object> giftsObject;
  eng::Ref<eng::Object> profRowTemplate;
  eng::Ref<eng::Object> contentListUsers;
  std::vector<eng::Ref<eng::ui::RectTransform>> menuRbs;
  // The wheel of fortune (on an object of its own, so a spin goes on behind another tab) and what
  // the gifts tab's builder made for it: the shower, the prizes, the easing curves; the scan by
  // name adds the canvas objects it needs.
  eng::Ref<ProfileWheel> wheel;
  ProfileWheelParts wheelParts;

  // ===== found under the canvas by name at start =====
  eng::Ref<eng::Object> profileContent, leaderboardContent, giftsContent;
  eng::Ref<eng::Object> menuProfileBtn, leaderboardBtn, giftsBtn, backBtn;
  eng::Ref<eng::Object> profOptionsParent1, profOptionsParent2, logOutParent, logInParent,
      newNicknameParent, loginOptions;
  eng::Ref<eng::ui::Image> profImg;
  eng::Ref<eng::ui::Text> nicknameTxt;
  eng::Ref<eng::Object> descTxt, editBtn, editTxt;
  eng::Ref<eng::ui::InputField> nickEditText;
  eng::Ref<eng::Object> descTxtNick;
  eng::Ref<eng::ui::Text> highScoreTxtNum, lvlsCompletedTxtNum, rocketsTxtNum, astroTxtNum,
      numAstroProfileTxt;
  eng::Ref<eng::ui::RectTransform> statHolder;
  eng::Ref<eng::Object> hideableElements, nimbraPromoImg;
  eng::Ref<eng::Object> astroNum;
  eng::Ref<eng::ui::Text> astroNumTxt;
  eng::Ref<eng::Object> astroImg, spinAgain, getPremiumObject;
  eng::Ref<eng::ui::Text> statusDesc;
  // The sign-in and sign-out buttons of the profile tab (one of them shows).
  eng::Ref<eng::Object> logInBtn, logOutBtn;

  // ===== hooks =====
  void awake() override;
  void start() override;
  void update() override;
  void onDestroy() override;

  // ===== tabs and dialogs =====
  void openProfileContent(bool actuallyOpen);
  void manageDialogs(int activateWhat);
  void openGifts();
  void checkWheelStatus();
  // The gifts tab's premium offer: the premium edition's page, when there is one.
  void openPremiumPage();
  void loadMainMenu() { loadMainMenu(false); }
  void loadMainMenu(bool openRocketFactory);
  void openWebUrl(const std::string& url);

  // ===== sign-in entry points =====
  void loginWithFacebook();
  void loginWithGoogle();
  void showLogOutDialog();
  void logOutBtnClick();
  void cancelLogInDialog();

  // ===== nickname and picture =====
  void clickOnImgInProfile();
  void changeNicknameDialog();
  void clickSaveNewNickname();
  static bool nicknameAllowed(const std::string& nickname);
  void openGallery();
  void openCamera() {}
  void activateProfileImage();
  void removeProfileImage();
  void imageHandle(const std::string& message, const std::vector<std::uint8_t>& data);
  void ZodCamera_PickDone(const std::string& param);
  void ZodGallery_PickDone(const std::string& param);
  eng::Routine UploadNewCustomImg(std::string url);
  eng::Routine UpdateNickname(std::string nickname);
  eng::Routine SetSpriteFromUrl(bool isMain, std::string url, eng::Ref<eng::ui::Image> imageView);

  // ===== sharing =====
  void onClickScreenCaptureButton();
  eng::Routine CaptureScreen();
  void toggleWhenSharing(bool visible);

  // ===== leaderboard =====
  void openLeaderboard();
  void getAllBestUsers();
  eng::Routine getBestUsers();
  void offlineMsgInLeaderboard();

  // A sentence for the player in the menu's error dialog.
  void showNotice(const std::string& notice);

 private:
  void findNamedObjects();
  void markTab(const eng::Ref<eng::Object>& open);
  void playClick();
  void playErrorClick();
  void showDefaultPicture();
  void fillRows(const UserClassList& list);
  eng::Object& newRow();
  // Gives the list the height of its rows, so the strip scrolls over all of them.
  void fitListToRows();
  std::vector<eng::Object*> rows() const;
  // The live record (the menu's); none without a menu.
  UserClass* user() const;

  eng::RoutineHandle captureCo_;
};
