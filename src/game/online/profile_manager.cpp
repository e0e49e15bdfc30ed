// The profile screen's set-up, tabs, dialogs, statistics, back key and sign-in entry points.
#include "game/online/profile_manager.h"

#include "engine/log.h"
#include "engine/ui/layout.h"
#include "engine/ui/selectable.h"
#include "engine/world.h"
#include "game/core/menu_hooks.h"
#include "game/core/unit_class.h"
#include "game/menu/main_menu_script.h"
#include "game/online/zod.h"

namespace {

void setActive(const eng::Ref<eng::Object>& o, bool on) {
  if (o) o->setActive(on);
}

template <class T>
void store(eng::Ref<T>& field, eng::Object& o) {
  if constexpr (std::is_same_v<T, eng::Object>)
    field = &o;
  else
    field = o.getComponent<T>();
}

void setAspect(eng::ui::Image& img, float ratio) {
  if (auto* f = img.object().getComponent<eng::ui::AspectRatioFitter>()) f->aspectRatio = ratio;
}

MainMenuScript* menuScript() {
  return MainMenuScript::instance.get();
}

}  // namespace

UserClass* ProfileManager::user() const {
  MainMenuScript* m = menuScript();
  return m ? &m->userMain : nullptr;
}

void ProfileManager::awake() {
  instance = this;
  MainMenuScript::profileOpenFactory = [] {
    ProfileManager* p = ProfileManager::instance.get();
    if (!p) return false;
    p->loadMainMenu(true);
    return true;
  };
  // The menu's sign-in side refreshes the open screen after a sign-in, a sign-out or a new
  // picture.
  MenuHooks::refreshProfile = [] {
    if (ProfileManager* p = ProfileManager::instance.get()) p->openProfileContent(false);
  };
  MenuHooks::refreshWheel = [] {
    if (ProfileManager* p = ProfileManager::instance.get()) p->checkWheelStatus();
  };
}

void ProfileManager::onDestroy() {
  if (!instance.release(this)) return;
  MainMenuScript::profileOpenFactory = nullptr;
  MenuHooks::refreshProfile = nullptr;
  MenuHooks::refreshWheel = nullptr;
  Zod::getInstance().imageDelegate = nullptr;
  // A request abandoned with the screen must not leave the menu's loading dialog up for good.
  if (!enableChangeNick || !enableChangeProgImg)
    if (MainMenuScript* m = menuScript()) m->setLoadingDialogActive(false);
}

void ProfileManager::start() {
  eng::Ref<ProfileManager> self(this);
  Zod::getInstance().imageDelegate = [self](const std::string& message,
                                            const std::vector<std::uint8_t>& data) {
    if (self) self->imageHandle(message, data);
  };
  findNamedObjects();
  if (wheel) wheel->setUp(wheelParts);
  openGifts();
  UserClass* u = user();
  if (UnitClass::isAndroid() && u && u->isLoggedIn != 1 && u->askToLogin < 2) {
    u->askToLogin += 1;
    u->saveToPref(false);
    if (wheel) {
      wheel->stopTimer();
      if (wheel->pointer) wheel->pointer->setActive(false);
    }
    manageDialogs(DIALOG_LOG_IN);
  } else {
    manageDialogs(DIALOG_NONE);
    checkWheelStatus();
  }
  if (MainMenuScript* m = menuScript()) m->setAstroNumBefore();
}

void ProfileManager::findNamedObjects() {
  if (!canvas) return;
  eng::Ref<ProfileManager> self(this);
  auto listen = [](eng::Object& o, std::function<void()> fn) {
    if (auto* b = o.getComponent<eng::ui::Button>()) b->onClick.addListener(std::move(fn));
  };
  const std::vector<eng::Object*> all = [&] {
    std::vector<eng::Object*> out;
    std::vector<eng::Object*> todo{canvas.get()};
    while (!todo.empty()) {
      eng::Object* o = todo.back();
      todo.pop_back();
      out.push_back(o);
      for (auto it = o->children().rbegin(); it != o->children().rend(); ++it)
        todo.push_back(it->get());
    }
    return out;
  }();
  for (eng::Object* op : all) {
    eng::Object& o = *op;
    const std::string& n = o.name;
    wheelParts.take(n, o);
    if (n == "profileContent") store(profileContent, o);
    else if (n == "leaderboardContent") store(leaderboardContent, o);
    else if (n == "giftsContent") store(giftsContent, o);
    else if (n == "menuProfileBtn") {
      store(menuProfileBtn, o);
      listen(o, [self] {
        if (self) self->openProfileContent(true);
      });
    } else if (n == "leaderboardBtn") {
      store(leaderboardBtn, o);
      listen(o, [self] {
        if (self) self->openLeaderboard();
      });
    } else if (n == "giftsBtn") {
      store(giftsBtn, o);
      listen(o, [self] {
        if (self) self->openGifts();
      });
    } else if (n == "backBtn") store(backBtn, o);
    else if (n == "profOptionsParent1") store(profOptionsParent1, o);
    else if (n == "profOptionsParent2") store(profOptionsParent2, o);
    else if (n == "logOutParent") store(logOutParent, o);
    else if (n == "logInParent") store(logInParent, o);
    else if (n == "newNicknameParent") store(newNicknameParent, o);
    else if (n == "loginOptions") store(loginOptions, o);
    else if (n == "profImg") store(profImg, o);
    else if (n == "nicknameTxt") store(nicknameTxt, o);
    else if (n == "descTxt") store(descTxt, o);
    else if (n == "editBtn") store(editBtn, o);
    else if (n == "editTxt") store(editTxt, o);
    else if (n == "nickEditText") store(nickEditText, o);
    else if (n == "descTxtNick") store(descTxtNick, o);
    else if (n == "highScoreTxtNum") store(highScoreTxtNum, o);
    else if (n == "lvlsCompletedTxtNum") store(lvlsCompletedTxtNum, o);
    else if (n == "rocketsTxtNum") store(rocketsTxtNum, o);
    else if (n == "astroTxtNum") store(astroTxtNum, o);
    else if (n == "numAstroProfileTxt") store(numAstroProfileTxt, o);
    else if (n == "statHolder") store(statHolder, o);
    else if (n == "hideableElements") store(hideableElements, o);
    else if (n == "nimbraPromoImg") store(nimbraPromoImg, o);
    else if (n == "astroNum") {
      store(astroNum, o);
      store(astroNumTxt, o);
    } else if (n == "astroImg") store(astroImg, o);
    else if (n == "spinAgain") store(spinAgain, o);
    else if (n == "statusDesc") store(statusDesc, o);
    else if (n == "getPremiumObject") store(getPremiumObject, o);
    else if (n == "LogInBtn") store(logInBtn, o);
    else if (n == "LogOutBtn") store(logOutBtn, o);
    else if (n == "premiumAppImg" || n == "premiumAppImg2a" || n == "premiumAppImg2b" ||
             n == "premiumAppTxt")
      o.setActive(UnitClass::isPremium);
  }
}

void ProfileManager::update() {
  const float step = rotConst * eng::Time::deltaTime();
  for (std::size_t i = 0; i < 4 && i < menuRbs.size(); ++i)
    if (menuRbs[i]) menuRbs[i]->transform().rotateZ(step);
  if (world().input().backKeyDown() && allowLoadingScene) {
    allowLoadingScene = false;
    loadMainMenu(false);
  }
}

void ProfileManager::playClick() {
  if (MainMenuScript* m = menuScript())
    m->startStopBtnClickedSound(MainMenuScript::SOUND_TYPE_BTN_CLICK);
}

void ProfileManager::playErrorClick() {
  if (MainMenuScript* m = menuScript())
    m->startStopBtnClickedSound(MainMenuScript::SOUND_TYPE_BTN_CLICK_ERROR);
}

void ProfileManager::loadMainMenu(bool openRocketFactory) {
  playClick();
  if (MainMenuScript* m = menuScript())
    m->loadMainMenu(MainMenuScript::profileIndex, openRocketFactory);
}

void ProfileManager::showNotice(const std::string& notice) {
  if (MainMenuScript* m = menuScript()) m->turnOnErrorMsgDialog(notice);
}

void ProfileManager::openWebUrl(const std::string& url) {
  UnitClass::openWebUrl(url);
}

// ----- tabs -----

void ProfileManager::showDefaultPicture() {
  if (!profImg) return;
  profImg->texture.reset();
  MainMenuScript::applySprite(*profImg, defProfSprite);
  setAspect(*profImg, 1);
}

void ProfileManager::openProfileContent(bool actuallyOpen) {
  if (actuallyOpen) {
    playClick();
    setActive(profileContent, true);
    setActive(leaderboardContent, false);
    setActive(giftsContent, false);
    setActive(giftsObject, false);
  }
  const UserClass* signedIn = user();
  if (!signedIn) return;
  const UserClass& u = *signedIn;
  if (u.isLoggedIn == 1) {
    setActive(descTxt, false);
    setActive(editBtn, true);
    setActive(editTxt, true);
    if (profImg) {
      profImg->color = eng::Color::white();
      MainMenuScript* m = menuScript();
      if (u.getProfileImg() && m && m->profImg) {
        profImg->sprite = m->profImg->sprite;
        profImg->region = m->profImg->region;
        profImg->texture = m->profImg->texture;
        const auto* fitter = m->profImg->object().getComponent<eng::ui::AspectRatioFitter>();
        setAspect(*profImg, fitter ? fitter->aspectRatio : 1);
      } else {
        showDefaultPicture();
      }
    }
    if (nicknameTxt) nicknameTxt->text = u.nickname;
  } else {
    showDefaultPicture();
    if (profImg) profImg->color = {1, 1, 1, 0.1f};
    setActive(descTxt, true);
    setActive(editBtn, false);
    setActive(editTxt, false);
    if (nicknameTxt) nicknameTxt->text = LOG_IN_TEXT;
  }
  setActive(logInBtn, u.isLoggedIn != 1);
  setActive(logOutBtn, u.isLoggedIn == 1);
  const std::string summary = u.getUnlockedRocketSizeAndAstro();
  const std::size_t cut = summary.find('_');
  const std::string count = summary.substr(0, cut);
  std::int64_t spent = 0;
  if (cut != std::string::npos) spent = std::stoll(summary.substr(cut + 1));
  if (highScoreTxtNum) highScoreTxtNum->text = std::to_string(u.highScore);
  if (lvlsCompletedTxtNum) lvlsCompletedTxtNum->text = std::to_string(u.unlockedLvl - 4);
  if (rocketsTxtNum) rocketsTxtNum->text = count;
  if (astroTxtNum) {
    const std::int64_t all = static_cast<std::int64_t>(u.astroNum) + spent;
    astroTxtNum->text = UnitClass::formatNumber(
        static_cast<std::int32_t>(std::min<std::int64_t>(all, INT32_MAX)));
  }
  if (numAstroProfileTxt) numAstroProfileTxt->text = std::to_string(u.astroNum);
}

void ProfileManager::openGifts() {
  if (wheel) wheel->openGifts();
}

void ProfileManager::checkWheelStatus() {
  if (wheel) wheel->checkWheelStatus();
}

void ProfileManager::openPremiumPage() {
  if (UnitClass::urlPremium.empty()) {
    showNotice("The premium edition is not offered here");
    return;
  }
  openWebUrl(UnitClass::urlPremium);
}

void ProfileManager::manageDialogs(int activateWhat) {
  playClick();
  dialogShowing = activateWhat < 0 ? DIALOG_NONE : activateWhat;
  setActive(profOptionsParent1, activateWhat == DIALOG_OPTIONS_NORMAL);
  setActive(profOptionsParent2, activateWhat == DIALOG_OPTIONS_REMOVED_IMAGE);
  setActive(logOutParent, activateWhat == DIALOG_LOG_OUT);
  setActive(logInParent, activateWhat == DIALOG_LOG_IN);
  setActive(newNicknameParent, activateWhat == DIALOG_CHANGE_NICKNAME);
  setActive(loginOptions, activateWhat >= 0);
}

// ----- sign-in entry points -----

void ProfileManager::loginWithFacebook() {
  MainMenuScript* m = menuScript();
  if (!m) return;
  m->setLoadingDialogActive(true);
  manageDialogs(DIALOG_NONE);
  m->loginWithFacebook();
}

void ProfileManager::loginWithGoogle() {
  MainMenuScript* m = menuScript();
  if (!m) return;
  m->setLoadingDialogActive(true);
  manageDialogs(DIALOG_NONE);
  m->loginWithGoogle();
}

void ProfileManager::showLogOutDialog() {
  manageDialogs(DIALOG_LOG_OUT);
}

void ProfileManager::logOutBtnClick() {
  playClick();
  manageDialogs(DIALOG_NONE);
  MainMenuScript* m = menuScript();
  if (!m) return;
  m->setLoadingDialogActive(true);
  m->updateDB(-1);
}

void ProfileManager::cancelLogInDialog() {
  manageDialogs(DIALOG_NONE);
  checkWheelStatus();
}
