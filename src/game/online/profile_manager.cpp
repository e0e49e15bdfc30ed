// The profile screen's set-up, tabs, dialogs, statistics, back key and sign-in entry points.
#include "game/online/profile_manager.h"

#include <map>
#include <string_view>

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

// A field of type Ref<eng::Object> takes the object itself; any other takes the component of its
// type, and ends up null when the object has none.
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

// Points into the menu's own userMain instead of copying it, so a change made through it, such as
// the askToLogin count in start, lands in the shared record.
UserClass* ProfileManager::user() const {
  MainMenuScript* m = menuScript();
  return m ? &m->userMain : nullptr;
}

void ProfileManager::awake() {
  instance = this;
  // The function captures nothing and looks the screen up on each call, so it never holds a
  // pointer to a destroyed one. False tells the caller that no profile screen took the request.
  MainMenuScript::profileOpenFactory = [] {
    ProfileManager* p = ProfileManager::instance.get();
    if (!p) return false;
    p->loadMainMenu(true);
    return true;
  };
  // The menu's sign-in side refreshes the open screen after a sign-in, a sign-out or a new
  // picture.
  MenuHooks::refreshProfile = [] {
    // Passing false refreshes the texts and picture without switching tabs, so a sign-in that
    // finishes while another tab is open leaves that tab in place.
    if (ProfileManager* p = ProfileManager::instance.get()) p->openProfileContent(false);
  };
  MenuHooks::refreshWheel = [] {
    if (ProfileManager* p = ProfileManager::instance.get()) p->checkWheelStatus();
  };
}

void ProfileManager::onDestroy() {
  // The hooks below are shared by the whole program, so they are cleared only if this object gives
  // up the instance; otherwise they stay as they are.
  if (!instance.release(this)) return;
  MainMenuScript::profileOpenFactory = nullptr;
  MenuHooks::refreshProfile = nullptr;
  MenuHooks::refreshWheel = nullptr;
  Zod::getInstance().imageDelegate = nullptr;
  // A request abandoned with the screen must not leave the menu's loading dialog up for good.
  if (!enableChangeNick || !enableChangeProgImg)
    if (MainMenuScript* m = menuScript()) m->setLoadingDialogActive(false);
}

// The order matters: findNamedObjects fills wheelParts, setUp hands them to the wheel, and only
// then can openGifts use it. The dialogs come last because their objects are found by the same
// scan.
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
  // Offers the sign-in dialog at most twice to a signed-out player on Android: askToLogin goes
  // from 0 to 1, then to 2, and from there the else branch runs. The count is saved before the
  // dialog shows, so dismissing it still uses up one offer.
  if (UnitClass::isAndroid() && u && u->isLoggedIn != 1 && u->askToLogin < 2) {
    u->askToLogin += 1;
    u->saveToPref(false);
    // The wheel rests while the dialog is up; cancelLogInDialog calls checkWheelStatus to bring
    // its state up to date again.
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

namespace {

// Where each named object of the canvas goes: its object, or one of its components, into the
// field of the same name.
using Slot = std::function<void(ProfileManager&, eng::Object&)>;
// Wraps a pointer to a member in a function that fills that member. T comes from the field's type,
// so store picks the object or the right component without the table having to say which.
template <class T>
Slot slot(eng::Ref<T> ProfileManager::*field) {
  return [field](ProfileManager& p, eng::Object& o) { store(p.*field, o); };
}

const std::map<std::string_view, Slot>& namedSlots() {
  using P = ProfileManager;
  // Built on the first call and kept. The entries hold member pointers, not a screen, so one table
  // serves each new ProfileManager; the keys view string literals, which live as long as the
  // program.
  static const std::map<std::string_view, Slot> table = {
      {"profileContent", slot(&P::profileContent)},
      {"leaderboardContent", slot(&P::leaderboardContent)},
      {"giftsContent", slot(&P::giftsContent)},
      {"menuProfileBtn", slot(&P::menuProfileBtn)},
      {"leaderboardBtn", slot(&P::leaderboardBtn)},
      {"giftsBtn", slot(&P::giftsBtn)},
      {"backBtn", slot(&P::backBtn)},
      {"profOptionsParent1", slot(&P::profOptionsParent1)},
      {"profOptionsParent2", slot(&P::profOptionsParent2)},
      {"logOutParent", slot(&P::logOutParent)},
      {"logInParent", slot(&P::logInParent)},
      {"newNicknameParent", slot(&P::newNicknameParent)},
      {"loginOptions", slot(&P::loginOptions)},
      {"profImg", slot(&P::profImg)},
      {"nicknameTxt", slot(&P::nicknameTxt)},
      {"descTxt", slot(&P::descTxt)},
      {"editBtn", slot(&P::editBtn)},
      {"editTxt", slot(&P::editTxt)},
      {"nickEditText", slot(&P::nickEditText)},
      {"descTxtNick", slot(&P::descTxtNick)},
      {"highScoreTxtNum", slot(&P::highScoreTxtNum)},
      {"lvlsCompletedTxtNum", slot(&P::lvlsCompletedTxtNum)},
      {"rocketsTxtNum", slot(&P::rocketsTxtNum)},
      {"astroTxtNum", slot(&P::astroTxtNum)},
      {"numAstroProfileTxt", slot(&P::numAstroProfileTxt)},
      {"statHolder", slot(&P::statHolder)},
      {"hideableElements", slot(&P::hideableElements)},
      {"nimbraPromoImg", slot(&P::nimbraPromoImg)},
      {"astroNum",
       [](P& p, eng::Object& o) {
         // One canvas object fills two fields: the object, for showing and hiding, and its text
         // component, for the number.
         store(p.astroNum, o);
         store(p.astroNumTxt, o);
       }},
      {"astroImg", slot(&P::astroImg)},
      {"spinAgain", slot(&P::spinAgain)},
      {"statusDesc", slot(&P::statusDesc)},
      {"getPremiumObject", slot(&P::getPremiumObject)},
      {"LogInBtn", slot(&P::logInBtn)},
      {"LogOutBtn", slot(&P::logOutBtn)},
  };
  return table;
}

}  // namespace

// Walks the canvas depth first with a stack of its own, a parent before its children. If a name
// occurs twice, the object visited later overwrites the field, even with null when it lacks the
// component.
void ProfileManager::findNamedObjects() {
  if (!canvas) return;
  std::vector<eng::Object*> todo{canvas.get()};
  while (!todo.empty()) {
    eng::Object& o = *todo.back();
    todo.pop_back();
    // Pushed in reverse because the stack gives back the last one first: children A, B, C go in as
    // C, B, A and are visited as A, B, C.
    for (auto it = o.children().rbegin(); it != o.children().rend(); ++it)
      todo.push_back(it->get());
    const std::string& n = o.name;
    wheelParts.take(n, o);
    if (auto it = namedSlots().find(n); it != namedSlots().end()) it->second(*this, o);
    if (n == "premiumAppImg" || n == "premiumAppImg2a" || n == "premiumAppImg2b" ||
        n == "premiumAppTxt")
      o.setActive(UnitClass::isPremium);
  }
  // The three tab buttons.
  eng::Ref<ProfileManager> self(this);
  // A missing object, or one without a Button, is passed over, so a canvas without one of the tabs
  // still starts.
  auto listen = [](const eng::Ref<eng::Object>& o, std::function<void()> fn) {
    if (!o) return;
    if (auto* b = o->getComponent<eng::ui::Button>()) b->onClick.addListener(std::move(fn));
  };
  listen(menuProfileBtn, [self] {
    if (self) self->openProfileContent(true);
  });
  listen(leaderboardBtn, [self] {
    if (self) self->openLeaderboard();
  });
  listen(giftsBtn, [self] {
    if (self) self->openGifts();
  });
}

void ProfileManager::update() {
  // Scaled by the frame time, so the turning speed does not depend on the frame rate. At most the
  // first four entries of menuRbs are turned.
  const float step = rotConst * eng::Time::deltaTime();
  for (std::size_t i = 0; i < 4 && i < menuRbs.size(); ++i)
    if (menuRbs[i]) menuRbs[i]->transform().rotateZ(step);
  // Under one of the menu's dialogs the key is the dialog's.
  MainMenuScript* m = menuScript();
  const bool back = m ? m->backKeyForScreens() : world().input().backKeyDown();
  if (back && allowLoadingScene) {
    // Lowered before the load begins, so a second press while the menu is loading cannot start
    // another load.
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
  // A texture taken over from the menu's picture would otherwise stay set on the image after the
  // default sprite is put in.
  profImg->texture.reset();
  MainMenuScript::applySprite(*profImg, defProfSprite);
  setAspect(*profImg, 1);
}

void ProfileManager::markTab(const eng::Ref<eng::Object>& open) {
  // The open tab's button in full colour, the others dimmed.
  for (const eng::Ref<eng::Object>* b : {&menuProfileBtn, &leaderboardBtn, &giftsBtn}) {
    if (!*b) continue;
    if (auto* img = (*b)->getComponent<eng::ui::Image>())
      img->color = b->get() == open.get() ? eng::Color::white() : eng::Color{0.62f, 0.6f, 0.78f, 1};
  }
}

// With true it also switches to the profile tab; with false it just refreshes what the tab shows,
// visible or not. Without a menu there is no record, and the old contents stay.
void ProfileManager::openProfileContent(bool actuallyOpen) {
  if (actuallyOpen) {
    markTab(menuProfileBtn);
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
      // The signed-out branch leaves the image at an alpha of 0.1, so full colour has to be
      // restored after a sign-in.
      profImg->color = eng::Color::white();
      MainMenuScript* m = menuScript();
      // Takes the picture the menu already holds instead of fetching it again. Sprite, region,
      // texture and aspect ratio are copied together, since a mix of old and new values would show
      // the wrong part or shape.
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
  // The summary reads as a count, an underscore and a sum: "3_1200" gives count "3" and spent
  // 1200. Without an underscore the whole text is the count and spent stays 0. What follows the
  // underscore must start with a number, because std::stoll throws otherwise.
  const std::size_t cut = summary.find('_');
  const std::string count = summary.substr(0, cut);
  std::int64_t spent = 0;
  if (cut != std::string::npos) spent = std::stoll(summary.substr(cut + 1));
  if (highScoreTxtNum) highScoreTxtNum->text = std::to_string(u.highScore);
  // The shown number is four below the stored level: 7 shows as 3, and 4 as 0.
  if (lvlsCompletedTxtNum) lvlsCompletedTxtNum->text = std::to_string(u.unlockedLvl - 4);
  if (rocketsTxtNum) rocketsTxtNum->text = count;
  if (astroTxtNum) {
    // Added in 64 bits and capped at INT32_MAX before the cast, as a larger sum would not fit the
    // 32-bit argument. A balance of 500 with 1200 spent gives 1700 here, while numAstroProfileTxt
    // below shows the 500 alone.
    const std::int64_t all = static_cast<std::int64_t>(u.astroNum) + spent;
    astroTxtNum->text =
        UnitClass::formatNumber(static_cast<std::int32_t>(std::min<std::int64_t>(all, INT32_MAX)));
  }
  if (numAstroProfileTxt) numAstroProfileTxt->text = std::to_string(u.astroNum);
}

// Does no more than mark the button; the rest of the switch is left to the wheel's own openGifts.
// As start calls this too, the screen opens with the gifts tab marked.
void ProfileManager::openGifts() {
  markTab(giftsBtn);
  if (wheel) wheel->openGifts();
}

void ProfileManager::checkWheelStatus() {
  if (wheel) wheel->checkWheelStatus();
}

void ProfileManager::openPremiumPage() {
  // An empty address means there is no page to open, so the player gets a sentence instead.
  if (UnitClass::urlPremium.empty()) {
    showNotice("The premium edition is not offered here");
    return;
  }
  openWebUrl(UnitClass::urlPremium);
}

// At most one dialog shows at a time, since each parent is compared with the same number. For 3,
// logInParent goes on and the other four parents go off. A negative number closes them all and is
// remembered as DIALOG_NONE, so -5 is kept as -1.
void ProfileManager::manageDialogs(int activateWhat) {
  playClick();
  dialogShowing = activateWhat < 0 ? DIALOG_NONE : activateWhat;
  setActive(profOptionsParent1, activateWhat == DIALOG_OPTIONS_NORMAL);
  setActive(profOptionsParent2, activateWhat == DIALOG_OPTIONS_REMOVED_IMAGE);
  setActive(logOutParent, activateWhat == DIALOG_LOG_OUT);
  setActive(logInParent, activateWhat == DIALOG_LOG_IN);
  setActive(newNicknameParent, activateWhat == DIALOG_CHANGE_NICKNAME);
  // Despite its name it is on for every dialog, not just the sign-in one, and off when none is
  // open.
  setActive(loginOptions, activateWhat >= 0);
}

// ----- sign-in entry points -----

void ProfileManager::loginWithFacebook() {
  MainMenuScript* m = menuScript();
  if (!m) return;
  // The loading dialog goes up before the sign-in starts, so an answer that comes at once finds it
  // already showing. loginWithGoogle keeps the same order.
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
  // Closed before the menu is looked up, so the question disappears even when there is no menu to
  // carry out the sign-out.
  manageDialogs(DIALOG_NONE);
  MainMenuScript* m = menuScript();
  if (!m) return;
  m->setLoadingDialogActive(true);
  m->updateDB(-1);
}

void ProfileManager::cancelLogInDialog() {
  manageDialogs(DIALOG_NONE);
  // When start raised the sign-in dialog it stopped the wheel's timer and hid its pointer without
  // checking the wheel's status, so that check is made here.
  checkWheelStatus();
}
