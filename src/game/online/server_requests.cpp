/*
 * Runs each server request as a coroutine that posts a form, suspends until the answer is there
 * and then applies the sorted outcome. The account, nickname and picture routines change the
 * menu's live record, save it and then call hooks for the other screens. They look the menu up
 * again after the wait, because it may have gone or been replaced meanwhile. Parameters are taken
 * by value, since a coroutine goes on after the caller's expression has ended. downloadPicture
 * stands apart: it uses no menu and hands its texture to a callback.
 */
#include "game/online/server_requests.h"

#include "engine/log.h"
#include "engine/world.h"
#include "game/core/unit_class.h"
#include "game/gameplay/player.h"
#include "game/menu/main_menu_script.h"

namespace online {

namespace {

using Kind = ServerOutcome::Kind;

// Callers keep the returned pointer in a local across the wait, because the result is read from
// the request afterwards.
std::shared_ptr<eng::HttpRequest> send(const char* endpoint, const eng::FormFields& fields) {
  return eng::Http::of(eng::World::current()).post(UnitClass::urlServer + endpoint, fields);
}

void call(const std::function<void()>& hook) {
  // Hooks may be left unset, and calling an empty std::function is an error, so hooks without
  // arguments go through here.
  if (hook) hook();
}

// A reply the game cannot use ends like a failure, so the player sees the default dialog rather
// than a loading dialog that never goes; the reason goes to the log.
void noteBadReply(const char* endpoint, const ServerOutcome& o) {
  if (o.kind == Kind::BadReply)
    eng::logWarning(std::string("server: unusable reply from ") + endpoint + ": " + o.why);
}

// The error dialog of a user-started request: the server's "msg" on a refusal, the default text
// on anything else.
void showProblem(MainMenuScript& menu, const ServerOutcome& o) {
  menu.turnOnErrorMsgDialog(o.kind == Kind::Refusal ? o.msg : MainMenuScript::DEFAULT_ERROR_TEXT);
}

// A successful sign-in: the server's record replaces the live one. The server does not keep the
// device's own counters (it answers askToLogin 2 and no deaths), so those stay as they were.
void adoptUser(MainMenuScript& menu, const ServerOutcome& o, const ServerScreenHooks& hooks,
               bool refreshProfile) {
  // Copied before the assignment below overwrites the whole record; the three device counters are
  // then put back from it. The save comes after that, or the server's values for them would be
  // stored.
  const UserClass before = menu.userMain;
  menu.userMain = *o.user;
  menu.userMain.askToLogin = before.askToLogin;
  menu.userMain.diedOnWhatLvl = before.diedOnWhatLvl;
  menu.userMain.numOfDeathOnLvl = before.numOfDeathOnLvl;
  menu.userMain.saveToPref(false);
  // The hooks run once the record is complete and saved, so a screen that reads it sees the new
  // user.
  call(hooks.reloadMenuPicture);
  call(hooks.refreshWheel);
  if (refreshProfile) call(hooks.refreshProfile);
  if (Player::instance) Player::instance->confPartPlayer();
}

}  // namespace

eng::Routine signInUserNotSet(ServerScreenHooks hooks) {
  MainMenuScript* menu = MainMenuScript::instance.get();
  if (!menu) co_return;
  auto request = send(REGISTER_USER,
                      registerUserForm(menu->userMain, currentTimeMillis(), UnitClass::isPremium));
  co_await eng::waitHttp(*request);
  const ServerOutcome o = readServerReply(REGISTER_USER, request->result());
  noteBadReply(REGISTER_USER, o);
  // The earlier pointer may dangle after the wait, so it is fetched anew before any use.
  menu = MainMenuScript::instance.get();
  if (!menu) co_return;
  menu->setLoadingDialogActive(false);
  if (o.kind == Kind::Success)
    adoptUser(*menu, o, hooks, false);
  else
    showProblem(*menu, o);
}

// One routine for three purposes. The loading dialog is hidden for all of them, and an unusable
// reply is logged even for the silent update, which then stops before any dialog or change to the
// record.
eng::Routine signInUserSet(int whatToDoAfter, ServerScreenHooks hooks) {
  MainMenuScript* menu = MainMenuScript::instance.get();
  if (!menu) co_return;
  auto request = send(LOGIN_USER_SET, loginUserSetForm(menu->userMain, whatToDoAfter,
                                                       currentTimeMillis(), UnitClass::isPremium));
  co_await eng::waitHttp(*request);
  const ServerOutcome o = readServerReply(LOGIN_USER_SET, request->result(), whatToDoAfter);
  noteBadReply(LOGIN_USER_SET, o);
  menu = MainMenuScript::instance.get();
  if (!menu) co_return;
  menu->setLoadingDialogActive(false);
  if (whatToDoAfter == PURPOSE_SILENT_UPDATE) co_return;  // silent whatever happened
  if (o.kind != Kind::Success) {
    showProblem(*menu, o);
    co_return;
  }
  if (whatToDoAfter == PURPOSE_SIGN_IN) {
    adoptUser(*menu, o, hooks, true);
  } else if (whatToDoAfter == PURPOSE_SIGN_OUT) {
    // The local record is reset only after the server has accepted the sign-out; on a refusal or
    // failure the player's data stays. The blank record is in place and saved before the hooks
    // redraw the screens and sign out of the providers.
    UserClass fresh(true);
    fresh.askToLogin = 2;
    menu->userMain = fresh;
    menu->userMain.saveToPref(false);
    call(hooks.hideMenuPicture);
    call(hooks.refreshProfile);
    call(hooks.refreshWheel);
    call(hooks.signOutGoogle);
    call(hooks.signOutFacebook);
  }
}

eng::Routine updateNickname(std::string nickname, ServerScreenHooks hooks) {
  MainMenuScript* menu = MainMenuScript::instance.get();
  if (!menu) co_return;
  auto request = send(UPDATE_NICKNAME, updateNicknameForm(menu->userMain.id, nickname));
  co_await eng::waitHttp(*request);
  const ServerOutcome o = readServerReply(UPDATE_NICKNAME, request->result());
  noteBadReply(UPDATE_NICKNAME, o);
  menu = MainMenuScript::instance.get();
  if (menu) {
    menu->setLoadingDialogActive(false);
    if (o.kind == Kind::Success) {
      // The outcome of this endpoint carries no nickname, so the one that was sent is stored. That
      // is why `nickname` must live across the wait.
      menu->userMain.nickname = nickname;
      menu->userMain.saveToPref(false);
      if (hooks.showNickname) hooks.showNickname(nickname);
      call(hooks.markLeaderboardReload);
    } else {
      showProblem(*menu, o);
    }
  }
  // Outside the menu test, so once the request has finished the controls come back on success, on
  // error and when the menu has gone.
  call(hooks.enableNicknameControls);
}

eng::Routine changePicture(PictureAction action, std::string imageBytes, ServerScreenHooks hooks) {
  MainMenuScript* menu = MainMenuScript::instance.get();
  if (!menu) co_return;
  const char* endpoint = pictureEndpoint(action);
  auto request = send(endpoint, pictureForm(menu->userMain.id, std::move(imageBytes)));
  co_await eng::waitHttp(*request);
  const ServerOutcome o = readServerReply(endpoint, request->result());
  noteBadReply(endpoint, o);
  menu = MainMenuScript::instance.get();
  if (menu) {
    if (o.kind == Kind::Success) {
      UnitClass::logMessage("tagTesttt customImgName: " + o.customImgName + " msg: " + o.msg);
      menu->userMain.customImg = o.customImgName;
      menu->userMain.saveToPref(false);
      call(hooks.markLeaderboardReload);
      // Asked only after customImg holds the name from the reply. No address means that there is
      // no picture to show.
      const std::optional<std::string> url = menu->userMain.getProfileImg();
      if (url && hooks.downloadPicture) {
        // The loading dialog is left up on this path; the hook has to hide it when its download
        // ends.
        hooks.downloadPicture(*url);
      } else {
        // Two cases meet here: without an address both screens drop the picture, while with an
        // address but no download hook just the dialog goes.
        if (!url) {
          call(hooks.showDefaultPicture);
          call(hooks.hideMenuPicture);
        }
        menu->setLoadingDialogActive(false);
      }
    } else {
      showProblem(*menu, o);
      menu->setLoadingDialogActive(false);
    }
  }
  call(hooks.enablePictureControls);
}

// The menu is needed only for the id, so it is not looked up again after the wait. A refusal, a
// network failure and an unusable reply all lead to the offline row, with no error dialog.
eng::Routine getBestUsers(ServerScreenHooks hooks) {
  MainMenuScript* menu = MainMenuScript::instance.get();
  if (!menu) co_return;
  auto request = send(GET_BEST_USERS, getBestUsersForm(menu->userMain.id));
  co_await eng::waitHttp(*request);
  const ServerOutcome o = readServerReply(GET_BEST_USERS, request->result());
  noteBadReply(GET_BEST_USERS, o);
  if (o.kind == Kind::Success) {
    // readObject fills `users` whenever it reports Success for this endpoint, so the dereference
    // holds.
    if (hooks.rebuildLeaderboard) hooks.rebuildLeaderboard(*o.users);
  } else {
    call(hooks.showOfflineRow);
  }
}

eng::Routine downloadPicture(std::string url, std::string accessToken,
                             std::function<void(std::shared_ptr<eng::Texture>)> done) {
  auto request = eng::Http::of(eng::World::current()).getPicture(withAccessToken(url, accessToken));
  // The address is already built, so this copy of the token need not stay in the coroutine during
  // the wait.
  accessToken.clear();
  co_await eng::waitHttp(*request);
  const eng::HttpResult& r = request->result();
  if (r.failed()) UnitClass::logMessage("tagTESTTTT error: " + r.error);
  // Called on success and failure alike, so the receiver must accept null. `r` refers into the
  // request, which the local pointer keeps alive.
  if (done) done(r.failed() ? nullptr : r.texture);
}

}  // namespace online
