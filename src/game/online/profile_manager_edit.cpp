// The profile screen's nickname change and its picture: options, the picked picture's upload,
// activating and removing it, and downloading a picture into an image.
#include <regex>

#include "engine/log.h"
#include "engine/ui/layout.h"
#include "engine/world.h"
#include "game/core/unit_class.h"
#include "game/menu/main_menu_script.h"
#include "game/online/profile_manager.h"
#include "game/online/round_picture.h"
#include "game/online/server_requests.h"
#include "game/online/signin_platform.h"
#include "game/online/zod.h"

namespace {

MainMenuScript* menuScript() {
  return MainMenuScript::instance.get();
}

std::string toLowerAscii(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// The sign-in provider's token goes only with the provider's own picture address of the player.
std::string providerToken(const std::string& url) {
  MainMenuScript* m = menuScript();
  signin::FacebookSdk* sdk = SignInPlatform::facebook;
  if (!m || !sdk || m->userMain.loginMethod != UnitClass::LMETHOD_FACEBOOK ||
      url != m->userMain.profileImg || url.rfind(sdk->graphBaseUrl() + "/", 0) != 0)
    return {};
  if (auto t = sdk->currentAccessToken()) return t->tokenString;
  return {};
}

}  // namespace

// ----- the picture frame -----

void ProfileManager::clickOnImgInProfile() {
  const UserClass* u = user();
  if (!u) return;
  if (u->isLoggedIn == 1)
    manageDialogs(u->getProfileImg() ? DIALOG_OPTIONS_NORMAL : DIALOG_OPTIONS_REMOVED_IMAGE);
  else
    manageDialogs(DIALOG_LOG_IN);
}

// ----- nickname -----

bool ProfileManager::nicknameAllowed(const std::string& nickname) {
  static const std::regex pattern(NICKNAME_PATTERN);
  return !nickname.empty() && std::regex_match(nickname, pattern);
}

void ProfileManager::changeNicknameDialog() {
  if (const UserClass* u = user(); u && nickEditText)
    nickEditText->setTextWithoutNotify(u->nickname);
  if (descTxtNick) descTxtNick->setActive(false);
  manageDialogs(DIALOG_CHANGE_NICKNAME);
}

void ProfileManager::clickSaveNewNickname() {
  const std::string typed = nickEditText ? nickEditText->text() : std::string();
  if (enableChangeNick && nicknameAllowed(typed)) {
    if (descTxtNick) descTxtNick->setActive(false);
    enableChangeNick = false;
    manageDialogs(DIALOG_NONE);
    if (MainMenuScript* m = menuScript()) m->setLoadingDialogActive(true);
    startRoutine(UpdateNickname(toLowerAscii(typed)));
    return;
  }
  if (enableChangeNick && descTxtNick) descTxtNick->setActive(true);
  playErrorClick();
}

eng::Routine ProfileManager::UpdateNickname(std::string nickname) {
  eng::Ref<ProfileManager> self(this);
  online::ServerScreenHooks hooks;
  hooks.showNickname = [self](const std::string& n) {
    if (self && self->nicknameTxt) self->nicknameTxt->text = n;
  };
  hooks.markLeaderboardReload = [self] {
    if (self) self->allowGetBestUsers = true;
  };
  hooks.enableNicknameControls = [self] {
    if (self) self->enableChangeNick = true;
  };
  return online::updateNickname(std::move(nickname), std::move(hooks));
}

// ----- picture options -----

void ProfileManager::openGallery() {
  if (!enableChangeProgImg) {
    playErrorClick();
    return;
  }
  manageDialogs(DIALOG_NONE);
  checkWheelStatus();
  Zod& zod = Zod::getInstance();
  if (!zod.androidObject) {
    if (MainMenuScript* m = menuScript()) m->turnOnErrorMsgDialog("Pictures cannot be picked here");
    return;
  }
  zod.openGallery();
}

void ProfileManager::activateProfileImage() {
  if (!enableChangeProgImg) {
    playErrorClick();
    return;
  }
  manageDialogs(DIALOG_NONE);
  checkWheelStatus();
  dataCustomImgString = online::pictureImageBytes(online::PictureAction::Activate, {});
  startRoutine(UploadNewCustomImg(online::pictureEndpoint(online::PictureAction::Activate)));
}

void ProfileManager::removeProfileImage() {
  if (!enableChangeProgImg) {
    playErrorClick();
    return;
  }
  if (MainMenuScript* m = menuScript()) m->removeProfImgMainMenu();
  manageDialogs(DIALOG_NONE);
  checkWheelStatus();
  dataCustomImgString = online::pictureImageBytes(online::PictureAction::Remove, {});
  startRoutine(UploadNewCustomImg(online::pictureEndpoint(online::PictureAction::Remove)));
}

void ProfileManager::ZodCamera_PickDone(const std::string& param) {
  Zod::getInstance().handleImage(param);
}

void ProfileManager::ZodGallery_PickDone(const std::string& param) {
  eng::logDebug("tagTest ZodGallery_PickDone");
  Zod::getInstance().handleImage(param);
}

void ProfileManager::imageHandle(const std::string& /*message*/,
                                 const std::vector<std::uint8_t>& data) {
  if (data.empty()) return;
  // On the desktop a picture also arrives as a file dropped on the window, whatever the screen
  // shows: only a signed-in player has a picture to change (the sign-in is offered instead), and
  // one change goes to the server at a time.
  const UserClass* u = user();
  if (!u || u->isLoggedIn != 1) {
    manageDialogs(DIALOG_LOG_IN);
    return;
  }
  if (!enableChangeProgImg) {
    playErrorClick();
    return;
  }
  // The file's Base64 text, once: the request sends this value as it is.
  dataCustomImgString = online::pictureImageBytes(online::PictureAction::Upload, data);
  startRoutine(UploadNewCustomImg(online::pictureEndpoint(online::PictureAction::Upload)));
}

eng::Routine ProfileManager::UploadNewCustomImg(std::string url) {
  enableChangeProgImg = false;
  if (MainMenuScript* m = menuScript()) m->setLoadingDialogActive(true);
  online::PictureAction action = online::PictureAction::Upload;
  for (auto a : {online::PictureAction::Activate, online::PictureAction::Remove})
    if (url == online::pictureEndpoint(a)) action = a;
  eng::Ref<ProfileManager> self(this);
  online::ServerScreenHooks hooks;
  hooks.markLeaderboardReload = [self] {
    if (self) self->allowGetBestUsers = true;
  };
  hooks.downloadPicture = [self](const std::string& address) {
    if (self) self->startRoutine(self->SetSpriteFromUrl(true, address, self->profImg));
  };
  hooks.showDefaultPicture = [self] {
    if (self) self->showDefaultPicture();
  };
  hooks.hideMenuPicture = [] {
    if (MainMenuScript* m = menuScript()) m->removeProfImgMainMenu();
  };
  hooks.enablePictureControls = [self] {
    if (self) self->enableChangeProgImg = true;
  };
  return online::changePicture(action, dataCustomImgString, std::move(hooks));
}

eng::Routine ProfileManager::SetSpriteFromUrl(bool isMain, std::string url,
                                              eng::Ref<eng::ui::Image> imageView) {
  // The address may carry a sign-in provider's token: only where it points goes to the log.
  UnitClass::logMessage("tagTESTTTT SetSpriteFromUrl url: " + url.substr(0, url.find('?')));
  struct Arrival {
    bool done = false;
    std::shared_ptr<eng::Texture> texture;
  };
  auto arrival = std::make_shared<Arrival>();
  std::string token = providerToken(url);
  const eng::RoutineHandle h = startRoutine(online::downloadPicture(
      std::move(url), std::move(token), [arrival](std::shared_ptr<eng::Texture> t) {
        arrival->texture = std::move(t);
        arrival->done = true;
      }));
  // The wait holds only plain pointers: the arrival itself lives in this routine's frame.
  const Arrival* seen = arrival.get();
  co_await eng::waitUntil([this, h, seen] { return seen->done || !isRunning(h); });
  std::shared_ptr<eng::Texture> texture = arrival->texture;
  if (texture && texture->width() > 10 && imageView) {
    // Every player's picture is shown round in its round frame.
    texture = online::roundPicture(texture);
    MainMenuScript::SpriteRef sprite = UnitClass::SpriteFromTexture(texture);
    imageView->sprite.clear();
    imageView->region = {};
    imageView->texture = texture;
    UnitClass::confAspectRatioFitter(*imageView, texture);
    if (isMain)
      if (MainMenuScript* m = menuScript()) m->setProfImgMainMenu(sprite, texture);
  }
  if (MainMenuScript* m = menuScript()) m->setLoadingDialogActive(false);
}
