// The server requests as timed routines. The screen that sends one starts it on itself
// (`startRoutine(online::updateNickname(...))`), so it is abandoned when that screen goes away.
// Each routine builds its form from the live record, posts it to `UnitClass::urlServer` + the
// endpoint, waits without blocking the frame loop, then applies its outcome once: what the main
// menu does itself (loading and error dialogs, the live record, the play scene's astronaut count)
// is done here, and what belongs to other screens goes through the hooks the caller passes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/routine.h"
#include "game/online/server_protocol.h"

namespace eng {
class Texture;
}

namespace online {

// What other screens do with an outcome; any of them may be left unset.
struct ServerScreenHooks {
  // After a sign-in: load the menu's picture afresh (confProfImg(true)).
  std::function<void()> reloadMenuPicture;
  // The profile screen's wheel state and contents, when it is open.
  std::function<void()> refreshWheel;
  std::function<void()> refreshProfile;
  // After sign-out, and when a picture was removed: the menu shows no picture.
  std::function<void()> hideMenuPicture;
  std::function<void()> signOutGoogle;
  // After sign-out: the Facebook package forgets its login and token too, so the next sign-in
  // asks the player again.
  std::function<void()> signOutFacebook;
  // Nickname changed: show it on the profile screen.
  std::function<void(const std::string& nickname)> showNickname;
  std::function<void()> markLeaderboardReload;
  // Picture changed and there is one to show: download it into the profile screen and the menu,
  // hiding the loading dialog when done. Unset: the loading dialog is hidden at once.
  std::function<void(const std::string& url)> downloadPicture;
  // Picture changed to none: the profile screen's default picture.
  std::function<void()> showDefaultPicture;
  // After any outcome of a nickname or picture request: the controls take input again.
  std::function<void()> enableNicknameControls;
  std::function<void()> enablePictureControls;
  // The leaderboard's rows, or its offline row.
  std::function<void(const UserClassList& list)> rebuildLeaderboard;
  std::function<void()> showOfflineRow;
};

// "registerUser.php" with the live record.
eng::Routine signInUserNotSet(ServerScreenHooks hooks = {});
// "loginUserSet.php" with the live record for purpose 1, 0 or -1.
eng::Routine signInUserSet(int whatToDoAfter, ServerScreenHooks hooks = {});
// "updateNickname.php"; the profile screen has already turned `nickname` to lower case.
eng::Routine updateNickname(std::string nickname, ServerScreenHooks hooks = {});
// One of the three picture endpoints; `imageBytes` is the request's value as pictureImageBytes
// makes it (the file's Base64 text for an upload), sent as it is.
eng::Routine changePicture(PictureAction action, std::string imageBytes,
                           ServerScreenHooks hooks = {});
// "getBestUsers.php" for the live record's id.
eng::Routine getBestUsers(ServerScreenHooks hooks = {});

// Downloads a picture. `accessToken` (the sign-in provider's, for its picture address) is added to
// the address for this download only. `done` gets the texture, or null after the failure was
// logged ("tagTESTTTT error: " + error).
eng::Routine downloadPicture(std::string url, std::string accessToken,
                             std::function<void(std::shared_ptr<eng::Texture>)> done);

}  // namespace online
