// Signing in with Facebook or Google, the server request that follows, the silent update of a
// signed-in record, the sign-out, and the signed-in user's picture in the menu.
#include <utility>

#include "engine/http.h"
#include "engine/log.h"
#include "engine/render/texture.h"
#include "engine/world.h"
#include "game/core/menu_hooks.h"
#include "game/core/unit_class.h"
#include "game/menu/main_menu_script.h"
#include "game/online/round_picture.h"
#include "game/online/server_protocol.h"
#include "game/online/signin_platform.h"
#include "platform/signin/identity.h"

namespace {

const char* trueFalse(bool b) {
  return b ? "True" : "False";
}

// Null when the key is missing. Otherwise the pointer leads into the map itself, so it is good
// only while the reply that owns the map is alive.
const std::string* entry(const std::map<std::string, std::string>& dict, const char* key) {
  auto it = dict.find(key);
  return it == dict.end() ? nullptr : &it->second;
}

}  // namespace

// ----- Facebook -----

void MainMenuScript::loginWithFacebook() {
  signin::FacebookSdk* sdk = SignInPlatform::facebook;
  if (!sdk) {
    setLoadingDialogActive(false);
    eng::logWarning("sign-in: no Facebook login in this build");
    return;
  }
  // An SDK that is already initialized goes straight to the login. The first time, init runs and
  // the login goes on from InitCallback.
  if (sdk->isInitialized()) {
    sdk->activateApp();
    logInFacebook();
    return;
  }
  // Both callbacks capture a reference and test it before use, because init may answer after the
  // menu object is gone.
  eng::Ref<MainMenuScript> self = this;
  sdk->init(
      [self] {
        if (self) self->InitCallback();
      },
      [self](bool isGameShown) {
        if (self) self->OnHideGame(isGameShown);
      });
}

void MainMenuScript::logInFacebook() {
  signin::FacebookSdk* sdk = SignInPlatform::facebook;
  if (!sdk) return;
  eng::Ref<MainMenuScript> self = this;
  sdk->logInWithReadPermissions({"public_profile", "email"},
                                [self](const signin::LoginResult& result) {
                                  if (self) self->AuthCallback(result);
                                });
}

void MainMenuScript::InitCallback() {
  signin::FacebookSdk* sdk = SignInPlatform::facebook;
  // Being called back does not prove that the initialization worked, so the SDK's own state
  // decides between the login and hiding the loading dialog.
  if (sdk && sdk->isInitialized()) {
    logInFacebook();
  } else {
    setLoadingDialogActive(false);
    UnitClass::logMessage("Failed to Initialize the Facebook SDK");
  }
}

void MainMenuScript::OnHideGame(bool isGameShown) {
  // Hiding sets the time scale to 0, so everything that runs on scaled time stands still until the
  // SDK reports the game as shown again.
  eng::Time::setTimeScale(isGameShown ? 1.0f : 0.0f);
}

void MainMenuScript::AuthCallback(const signin::LoginResult& result) {
  signin::FacebookSdk* sdk = SignInPlatform::facebook;
  // The SDK's login state decides here, not the result: a cancel and an error end the same way,
  // and the error text only adds a log line.
  if (!sdk || !sdk->isLoggedIn()) {
    setLoadingDialogActive(false);
    if (!result.error.empty()) UnitClass::logMessage("Facebook login error: " + result.error);
    UnitClass::logMessage("User cancelled login");
    return;
  }
  eng::Ref<MainMenuScript> self = this;
  sdk->api("/me?fields=name,email", signin::HttpMethod::GET, {},
           [self](const signin::GraphResult& r) {
             if (self) self->FetchProfileCallback(r);
           });
}

void MainMenuScript::FetchProfileCallback(const signin::GraphResult& result) {
  // The reply of the profile query names the user, never the token.
  UnitClass::logMessage(result.rawResult);
  const auto& dict = result.resultDictionary;
  signin::FacebookSdk* sdk = SignInPlatform::facebook;
  // With id 42 the address is the base followed by /42/picture?height=300&width=300. GetTexture
  // later compares against this stored address and its base before it adds the token.
  const std::string* id = entry(dict, "id");
  // The picture address is kept without the access token: the token is a secret and is added
  // only for the download itself.
  userMain.profileImg = (sdk ? sdk->graphBaseUrl() : std::string()) + "/" + (id ? *id : "") +
                        "/picture?height=300&width=300";
  const std::string* email = entry(dict, "email");
  // Facebook can leave the email out, for example when the user declined that permission. Without
  // it the sign-in stops here, before loginMethod is set and before any server request.
  if (!email) {
    turnOnErrorMsgDialog("Please enable Email address to log in");
    return;
  }
  userMain.mail = *email;
  const std::string* name = entry(dict, "name");
  if (!name) {
    turnOnErrorMsgDialog("Something went wrong\nTry again later");
    return;
  }
  userMain.nickname = *name;
  // The record has to be filled in before signInComplete, which asks it whether anything has
  // changed and picks the server request from the answer.
  userMain.loginMethod = UnitClass::LMETHOD_FACEBOOK;
  signInComplete(UnitClass::LMETHOD_FACEBOOK);
}

// ----- Google -----

void MainMenuScript::installGoogleConfiguration() {
  signin::GoogleSignIn* google = SignInPlatform::google;
  if (!google) return;
  signin::GoogleSignInConfiguration conf;
  // Google issues the ID token for the server client named in webClientId, so the two settings
  // belong together.
  conf.requestIdToken = true;
  conf.requestEmail = true;
  conf.webClientId = UnitClass::getGoogleSignInString();
  google->setConfiguration(conf);
}

void MainMenuScript::loginWithGoogle() {
  signin::GoogleSignIn* google = SignInPlatform::google;
  if (!google) {
    setLoadingDialogActive(false);
    eng::logWarning("sign-in: no Google sign-in in this build");
    return;
  }
  installGoogleConfiguration();
  google->enableDebugLogging(true);
  eng::Ref<MainMenuScript> self = this;
  google->signIn([self](const signin::SignInTask& task) {
    MainMenuScript* menu = self.get();
    if (!menu) return;
    // Cancelled, faulted and finished without a user all end alike: the Google session is dropped,
    // the loading dialog goes and the user record stays untouched. The platform pointer is read
    // again because this runs later than the check at the top.
    if (task.isCanceled || task.isFaulted || !task.result) {
      if (task.isFaulted) UnitClass::logMessage("Google sign-in failed: " + task.error);
      if (signin::GoogleSignIn* g = SignInPlatform::google) g->signOut();
      menu->setLoadingDialogActive(false);
      return;
    }
    const signin::GoogleSignInUser& user = *task.result;
    menu->userMain.loginMethod = UnitClass::LMETHOD_GOOGLE;
    menu->userMain.mail = user.email;
    menu->userMain.nickname = user.displayName;
    if (user.imageUrl) menu->userMain.profileImg = *user.imageUrl;
    menu->signInComplete(UnitClass::LMETHOD_GOOGLE);
  });
}

void MainMenuScript::logOutUserGoogle() {
  signin::GoogleSignIn* google = SignInPlatform::google;
  if (!google) return;
  // A sign-out can come in a run in which loginWithGoogle was not called, so the configuration may
  // still have to be installed first.
  if (!google->configuration()) installGoogleConfiguration();
  google->signOut();
  // Signing out ends the session on this device; disconnecting also withdraws the access the user
  // granted to the game.
  google->disconnect();
}

// ----- completion, update and sign-out -----

void MainMenuScript::signInComplete(int provider) {
  UnitClass::logMessage(std::string("isOnline: ") + trueFalse(isOnline));
  if (isOnline) {
    setLoadingDialogActive(true);
    // A changed record is sent with signInUserSet; an unchanged one takes the signInUserNotSet
    // route instead.
    const bool changed = userMain.hasAnythingChanged();
    UnitClass::logMessage("signInComplete provider: " + std::to_string(provider) +
                          " changed: " + trueFalse(changed));
    if (changed)
      startRoutine(signInUserSet(online::PURPOSE_SIGN_IN));
    else
      startRoutine(signInUserNotSet());
    return;
  }
  // Offline no server request can follow, so the session the provider has just opened is closed
  // again instead of leaving its SDK logged in.
  setLoadingDialogActive(false);
  turnOnErrorMsgDialog(DEFAULT_ERROR_TEXT);
  if (provider == UnitClass::LMETHOD_FACEBOOK) {
    if (signin::FacebookSdk* sdk = SignInPlatform::facebook) sdk->logOut();
  } else if (provider == UnitClass::LMETHOD_GOOGLE) {
    logOutUserGoogle();
  }
}

void MainMenuScript::updateDB(int whatToDoAfter) {
  if (whatToDoAfter == online::PURPOSE_SILENT_UPDATE) {
    // Offline or signed out, a silent update does nothing at all and touches no dialog.
    if (isOnline && userMain.isLoggedIn == 1)
      startRoutine(signInUserSet(online::PURPOSE_SILENT_UPDATE));
  } else if (whatToDoAfter == online::PURPOSE_SIGN_OUT) {
    // Signing out needs the server too: offline the player gets the error and no request is
    // started.
    if (!isOnline) {
      setLoadingDialogActive(false);
      turnOnErrorMsgDialog(DEFAULT_ERROR_TEXT);
    } else {
      startRoutine(signInUserSet(online::PURPOSE_SIGN_OUT));
    }
  } else {
    setLoadingDialogActive(false);
  }
}

online::ServerScreenHooks MainMenuScript::signInHooks() {
  // The server routine calls these hooks after waiting, so those that use the menu test the
  // reference first.
  eng::Ref<MainMenuScript> self = this;
  online::ServerScreenHooks hooks;
  // Forced, because the account may have changed while mainImgLoaded still speaks for the previous
  // picture.
  hooks.reloadMenuPicture = [self] {
    if (self) self->confProfImg(true);
  };
  hooks.refreshWheel = [] {
    if (MenuHooks::refreshWheel) MenuHooks::refreshWheel();
  };
  hooks.refreshProfile = [self] {
    if (self) self->setProfTabElem();
  };
  hooks.hideMenuPicture = [self] {
    if (self) self->removeProfImgMainMenu();
  };
  hooks.signOutGoogle = [self] {
    if (self) self->logOutUserGoogle();
  };
  hooks.signOutFacebook = [] {
    if (signin::FacebookSdk* sdk = SignInPlatform::facebook; sdk && sdk->isLoggedIn())
      sdk->logOut();
  };
  return hooks;
}

eng::Routine MainMenuScript::signInUserNotSet() {
  // A plain function, not a coroutine: it hands back the server routine itself, with hooks bound
  // to this menu.
  return online::signInUserNotSet(signInHooks());
}

eng::Routine MainMenuScript::signInUserSet(int whatToDoAfter) {
  return online::signInUserSet(whatToDoAfter, signInHooks());
}

// ----- the menu picture -----

void MainMenuScript::confProfImg(bool forceLoad) {
  // Unforced calls stop when a picture is already loaded or the game is offline; a forced one
  // passes both checks.
  if (!forceLoad && (mainImgLoaded || !isOnline)) return;
  const std::optional<std::string> url = userMain.getProfileImg();
  if (url) {
    // An earlier download is stopped first, so a slow old picture cannot arrive later and replace
    // the new one.
    stopRoutine(pictureCo_);
    pictureCo_ = startRoutine(GetTexture(*url));
  } else {
    setProfTabElem();
  }
}

// The address is taken by value because the coroutine suspends and outlives the caller's local
// string.
eng::Routine MainMenuScript::GetTexture(std::string url) {
  mainImgLoaded = false;
  // Only the provider's own picture address gets the provider's token, never another server.
  std::string token;
  // The slash after the base matters: without it, a host whose name merely begins with the same
  // text would match too.
  if (signin::FacebookSdk* sdk = SignInPlatform::facebook;
      sdk && userMain.loginMethod == UnitClass::LMETHOD_FACEBOOK && url == userMain.profileImg &&
      url.rfind(sdk->graphBaseUrl() + "/", 0) == 0) {
    if (auto t = sdk->currentAccessToken()) token = t->tokenString;
  }
  auto request = eng::Http::of(world()).getPicture(online::withAccessToken(url, token));
  // The token has done its work once the request is made, so it is not kept in the coroutine
  // during the wait.
  token.clear();
  co_await eng::waitHttp(*request);
  const eng::HttpResult& r = request->result();
  // Shown round in the menu's round frame.
  std::shared_ptr<eng::Texture> texture = r.failed() ? nullptr : online::roundPicture(r.texture);
  if (r.failed()) UnitClass::logMessage("tagTESTTTT error: " + r.error);
  SpriteRef sprite = UnitClass::SpriteFromTexture(texture);
  // mainImgLoaded turns true only here. After a failure it stays false, so the next unforced
  // confProfImg tries again when online.
  if (sprite && texture) {
    mainImgLoaded = true;
    setProfImgMainMenu(sprite, texture);
    setProfTabElem();
    co_return;
  }
  setProfTabElem();
  if (profImg) UnitClass::confAspectRatioFitter(*profImg, nullptr);
}

void MainMenuScript::setProfImgMainMenu(const SpriteRef& sprite,
                                        const std::shared_ptr<eng::Texture>& webTexture) {
  if (!profImg) return;
  UnitClass::confAspectRatioFitter(*profImg, webTexture);
  // The sprite's own texture comes first because the region below is measured in its pixels; the
  // downloaded texture is the fallback.
  const std::shared_ptr<const eng::Texture> texture =
      sprite && sprite->texture() ? sprite->texture() : webTexture;
  profImg->sprite.clear();
  profImg->texture = texture;
  if (sprite) {
    const eng::PixelRect r = sprite->rect();
    profImg->region = {r.x, r.y, r.w, r.h};
  } else {
    profImg->region = {};
  }
  if (eng::Object* frame = profImg->object().parent()) frame->setActive(true);
}

void MainMenuScript::removeProfImgMainMenu() {
  if (!profImg) return;
  // Only the frame is hidden. The texture and mainImgLoaded stay as they are, and
  // setProfImgMainMenu shows the frame again.
  if (eng::Object* frame = profImg->object().parent()) frame->setActive(false);
}

void MainMenuScript::setProfTabElem() {
  if (MenuHooks::refreshProfile) MenuHooks::refreshProfile();
}

// ----- the local identity of a desktop player -----

void MainMenuScript::askLocalIdentity(LocalIdentityDone done) {
  if (localIdentityDone_) {
    // The waiting callback is moved out and the field emptied before the call, so a callback that
    // asks again finds no stale request. The explicit null is needed because a moved-from
    // std::function has no guaranteed state.
    LocalIdentityDone previous = std::move(localIdentityDone_);
    localIdentityDone_ = nullptr;
    previous(false, {}, {});
  }
  // Without a dialog the request is answered at once as cancelled, so the caller is not left
  // waiting.
  if (!localIdentityDialog) {
    if (done) done(false, {}, {});
    return;
  }
  localIdentityDone_ = std::move(done);
  if (localNameField) localNameField->setTextWithoutNotify(userMain.nickname);
  if (localEmailField) localEmailField->setTextWithoutNotify(userMain.mail);
  // The holder is switched on as well, since a child of an inactive parent would not show. The
  // answer hides the holder alone.
  if (eng::Object* holder = localIdentityDialog->parent()) holder->setActive(true);
  localIdentityDialog->setActive(true);
  holdPlayUnderDialogs();
}

void MainMenuScript::onLocalIdentityAnswer(bool signIn) {
  const std::string name =
      localNameField ? signin::trimmedText(localNameField->text()) : std::string();
  const std::string email =
      localEmailField ? signin::trimmedText(localEmailField->text()) : std::string();
  // Cancelling skips these checks. The text is already trimmed, so a name of three spaces counts
  // as empty, and the callback stays stored for the next attempt.
  if (signIn && (name.empty() || !signin::plausibleEmail(email))) {
    startStopBtnClickedSound(SOUND_TYPE_BTN_CLICK_ERROR);
    return;
  }
  startStopBtnClickedSound(SOUND_TYPE_BTN_CLICK);
  if (localIdentityDialog) {
    if (eng::Object* holder = localIdentityDialog->parent()) holder->setActive(false);
  }
  // The dialog is hidden and the field emptied before the call, so the callback may open the
  // dialog again without its new request being wiped.
  LocalIdentityDone done = std::move(localIdentityDone_);
  localIdentityDone_ = nullptr;
  // The typed text is passed on a cancel too, so the receiver has to look at the first argument
  // before using it.
  if (done) done(signIn, name, email);
}
