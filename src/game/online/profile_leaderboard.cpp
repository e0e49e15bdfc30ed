// The leaderboard tab: the best users as the server lists them, one row each (picture, nickname,
// high score), fetched once per visit and again after the player's own nickname or picture
// changed; a single row says so when the device is offline or the request fails.
#include "engine/log.h"
#include "engine/ui/layout.h"
#include "engine/world.h"
#include "game/core/unit_class.h"
#include "game/menu/main_menu_script.h"
#include "game/online/profile_manager.h"
#include "game/online/server_requests.h"

namespace {

void setActive(const eng::Ref<eng::Object>& o, bool on) {
  if (o) o->setActive(on);
}

// The first object with the name decides: if it lacks the component the result is null, and the
// search does not go on to a later object of the same name.
template <class T>
T* partOfRow(eng::Object& row, std::string_view name) {
  for (auto* rt : row.getComponentsInChildren<eng::ui::RectTransform>(true))
    if (rt->object().name == name) return rt->object().getComponent<T>();
  return nullptr;
}

}  // namespace

void ProfileManager::openLeaderboard() {
  playClick();
  getAllBestUsers();
  markTab(leaderboardBtn);
  setActive(leaderboardContent, true);
  setActive(profileContent, false);
  setActive(giftsContent, false);
  setActive(giftsObject, false);
}

// The flag goes down before the request starts, so opening the tab again does not send a second
// one. offlineMsgInLeaderboard raises it, which lets the next visit try again.
void ProfileManager::getAllBestUsers() {
  if (!allowGetBestUsers) return;
  MainMenuScript* m = MainMenuScript::instance.get();
  if (!m || !m->isOnline) {
    offlineMsgInLeaderboard();
    return;
  }
  allowGetBestUsers = false;
  startRoutine(getBestUsers());
}

// Not a coroutine itself: it hands back the request's routine for the caller to start. The hooks
// hold a Ref and test it, because the answer may come after the screen is gone.
eng::Routine ProfileManager::getBestUsers() {
  eng::Ref<ProfileManager> self(this);
  online::ServerScreenHooks hooks;
  hooks.rebuildLeaderboard = [self](const UserClassList& list) {
    UnitClass::logMessage("tagTesttt getBestUsers complete!");
    if (self) self->fillRows(list);
  };
  hooks.showOfflineRow = [self] {
    if (self) self->offlineMsgInLeaderboard();
  };
  return online::getBestUsers(std::move(hooks));
}

std::vector<eng::Object*> ProfileManager::rows() const {
  std::vector<eng::Object*> out;
  if (!contentListUsers) return out;
  // A row on its way out is hidden at once; its object goes at the end of the frame.
  for (const auto& c : contentListUsers->children())
    if (c->activeSelf()) out.push_back(c.get());
  return out;
}

// Callers must have checked contentListUsers and profRowTemplate, as both are used here untested.
// The row is activated before the fitting because rows() counts active children only.
eng::Object& ProfileManager::newRow() {
  eng::Object& row = instantiate(*profRowTemplate, contentListUsers.get());
  row.setActive(true);
  fitListToRows();
  return row;
}

void ProfileManager::fitListToRows() {
  if (!contentListUsers) return;
  auto* rt = contentListUsers->getComponent<eng::ui::RectTransform>();
  auto* grid = contentListUsers->getComponent<eng::ui::GridLayoutGroup>();
  if (!rt || !grid) return;
  const auto n = static_cast<float>(rows().size());
  // Gaps lie between rows, hence n - 1 of them. With padding 10 and 10, cells 100 high and spacing
  // 5, three rows give 20 + 300 + 10 = 330; an empty list keeps the padding alone.
  rt->sizeDelta.y = grid->padding.top + grid->padding.bottom + n * grid->cellSize.y +
                    (n > 0 ? (n - 1) * grid->spacing.y : 0);
}

void ProfileManager::fillRows(const UserClassList& list) {
  if (!contentListUsers || !profRowTemplate) return;
  // rows() returns a separate vector, so destroying objects does not disturb this loop. Hiding
  // each one first keeps it out of the later counts.
  for (eng::Object* r : rows()) {
    r->setActive(false);
    world().destroy(*r);
  }
  fitListToRows();
  for (const UserClass& u : list.users) {
    eng::Object& row = newRow();
    if (auto* img = partOfRow<eng::ui::Image>(row, "profImgRow")) {
      if (std::optional<std::string> address = u.getProfileImg()) {
        // The texts below are set without waiting for the picture. The routine gets a Ref because
        // a refill can destroy the row before the picture arrives.
        startRoutine(SetSpriteFromUrl(false, *address, eng::Ref<eng::ui::Image>(img)));
      } else {
        MainMenuScript::applySprite(*img, defProfSprite);
        if (auto* f = img->object().getComponent<eng::ui::AspectRatioFitter>()) f->aspectRatio = 1;
      }
    }
    if (auto* t = partOfRow<eng::ui::Text>(row, "nicknameRowTxt")) t->text = u.nickname;
    if (auto* t = partOfRow<eng::ui::Text>(row, "highScoreRowTxt"))
      t->text = std::to_string(u.highScore);
  }
}

void ProfileManager::offlineMsgInLeaderboard() {
  // Raised ahead of the early returns, so a later visit may fetch again even when no message row
  // is made.
  allowGetBestUsers = true;
  if (!contentListUsers || !profRowTemplate) return;
  std::vector<eng::Object*> current = rows();
  // Two or more rows can only be a fetched list, which stays on view instead of the message. A
  // single row may be an earlier message and is replaced.
  if (current.size() > 1) return;
  if (current.size() == 1) {
    current[0]->setActive(false);
    world().destroy(*current[0]);
  }
  eng::Object& row = newRow();
  if (auto* img = partOfRow<eng::ui::Image>(row, "profImgRow")) img->object().setActive(false);
  if (auto* t = partOfRow<eng::ui::Text>(row, "nicknameRowTxt")) t->text = OFFLINE_LINE_1;
  if (auto* t = partOfRow<eng::ui::Text>(row, "highScoreRowTxt")) t->text = OFFLINE_LINE_2;
}
