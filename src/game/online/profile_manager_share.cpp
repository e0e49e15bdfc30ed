// Sharing the statistics: the screen in its sharing layout (no buttons, the game's promotional
// picture, the statistics moved up into the frame) read back after it was drawn, written as a PNG
// into the cache folder and handed to the share sheet.
#include "engine/http.h"
#include "engine/log.h"
#include "engine/render/image.h"
#include "engine/world.h"
#include "game/core/unit_class.h"
#include "game/menu/main_menu_script.h"
#include "game/online/profile_manager.h"
#include "platform/share/share_sheet.h"

namespace {

void setActive(const eng::Ref<eng::Object>& o, bool on) {
  if (o) o->setActive(on);
}

}  // namespace

void ProfileManager::onClickScreenCaptureButton() {
  playClick();
  // One picture at a time: a second tap while one is being taken would leave the layout wrong.
  if (isRunning(captureCo_)) return;
  captureCo_ = startRoutine(CaptureScreen());
}

eng::Routine ProfileManager::CaptureScreen() {
  co_await eng::endOfFrame();
  toggleWhenSharing(false);
  co_await eng::nextFrame();
  co_await eng::endOfFrame();

  GameState& state = GameState::current();
  std::string problem;
  std::filesystem::path file;
  if (!state.readScreen) {
    problem = "The screen cannot be read here";
  } else {
    eng::Image picture = state.readScreen();
    const std::filesystem::path folder = eng::temporaryCachePath();
    if (picture.width <= 0 || picture.height <= 0) {
      problem = "The screen cannot be read here";
    } else if (folder.empty()) {
      problem = "The picture could not be saved";
    } else {
      file = folder / SHARE_FILE_NAME;
      std::string why;
      if (!eng::savePng(picture, file, false, &why)) {
        eng::logError("share: " + file.string() + ": " + why);
        problem = "The picture could not be saved";
      }
    }
  }
  if (problem.empty()) {
    if (state.shareSheet)
      state.shareSheet->shareFile(file);
    else
      problem = "Sharing is not available here";
  }

  co_await eng::endOfFrame();
  toggleWhenSharing(true);
  if (!problem.empty())
    if (MainMenuScript* m = MainMenuScript::instance.get()) m->turnOnErrorMsgDialog(problem);
}

void ProfileManager::toggleWhenSharing(bool visible) {
  setActive(backBtn, visible);
  setActive(giftsBtn, visible);
  setActive(leaderboardBtn, visible);
  setActive(menuProfileBtn, visible);
  setActive(hideableElements, visible);
  setActive(nimbraPromoImg, !visible);
  if (statHolder) {
    const eng::Vec2 anchor = visible ? eng::Vec2{0.5f, 0} : eng::Vec2{0.5f, 1};
    statHolder->setAnchors(anchor, anchor);
    statHolder->anchoredPosition = {0, visible ? 820.0f : -1550.0f};
  }
  const UserClass* u = user();
  if (u && u->isLoggedIn == 0) {
    if (nicknameTxt) nicknameTxt->text = visible ? LOG_IN_TEXT : std::string();
    if (profImg)
      if (eng::Object* frame = profImg->object().parent()) frame->setActive(false);
  }
}
