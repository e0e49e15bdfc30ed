// Progress and a store that fails or holds odd values, played through the real menu and map:
// a disk that refuses writes from the first start on, and stored values out of range.
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <filesystem>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "engine/random.h"
#include "game/core/user_class.h"
#include "level_fixture.h"

namespace {

using leveltest::LevelMode;
using leveltest::tokensByLevel;
namespace fs = std::filesystem;

// While alive, every write to a file fails as on a full disk (the kernel's file-size limit at 0
// holds for root too, so this works wherever the tests run).
class DiskRefusesWrites {
 public:
  DiskRefusesWrites() {
    getrlimit(RLIMIT_FSIZE, &saved_);
    oldHandler_ = signal(SIGXFSZ, SIG_IGN);
    rlimit none = saved_;
    none.rlim_cur = 0;
    setrlimit(RLIMIT_FSIZE, &none);
  }
  ~DiskRefusesWrites() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    signal(SIGXFSZ, oldHandler_);
  }

 private:
  rlimit saved_{};
  sighandler_t oldHandler_;
};

class StoredProgress : public LevelMode {
 protected:
  StoredProgress() {
    std::string pattern = (fs::temp_directory_path() / "nimbra-progress-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    dir = pattern;
    prefs = std::make_unique<eng::Prefs>(dir);
    eng::Prefs::setCurrent(prefs.get());
  }
  ~StoredProgress() override {
    world.reset();
    eng::Prefs::setCurrent(nullptr);
    prefs.reset();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  // What a fresh run of the game would read from the folder.
  UserClass storedUser() const {
    eng::Prefs again(dir);
    return *UserClass::fromJsonText(again.getString(PrefsX::playerPrefKey));
  }
  bool errorDialogShows() { return obj("ErrorDialog").activeInHierarchy(); }

  fs::path dir;
};

TEST_F(StoredProgress, ADiskThatRefusesWritesIsToldOnceAndPlayGoesOnFromMemory) {
  tokensByLevel()[4] = 2;
  {
    DiskRefusesWrites full;
    start(false);  // the first start: straight into level 4, which needs the store's help
    frames(10);
    ASSERT_TRUE(GameManager::instance);
    EXPECT_TRUE(loaded(4)) << "the first level opens even though nothing could be saved";
    EXPECT_FALSE(obj("StartGameHolder").activeSelf()) << "no screen that never ends";
    EXPECT_TRUE(errorDialogShows());
    EXPECT_EQ(MainMenuScript::instance->errorMsg->text, "Your progress could not be saved");
    seconds(0.6);  // the level's white flash is over
    click("ErrorDialogOkBtn");
    catchToken();
    frames(3);
    EXPECT_EQ(user().astroNum, 1);
    EXPECT_FALSE(errorDialogShows()) << "a second refused save is not told again";
    EXPECT_TRUE(prefs->hasUnsaved());
  }
  // The disk takes writes again: the level's completion saves, and all of it lands at once.
  catchToken();
  frames(2);
  EXPECT_FALSE(prefs->hasUnsaved());
  const UserClass stored = storedUser();
  EXPECT_EQ(stored.astroNum, 2);
  EXPECT_EQ(stored.unlockedLvl, 5);
  EXPECT_EQ(stored.askToLogin, 1);
  EXPECT_EQ(eng::Prefs(dir).getInt("autoLoadLvl", -1), 0);
  EXPECT_FALSE(errorDialogShows());
}

// The message over a level holds it. The disk stops taking writes in the middle of level 7 (two
// tokens): the first catch cannot be saved and the message comes up. While it is up no game time
// passes, the comets stay where they are, nobody dies and a finger steers nothing; the back key
// closes it as its OK does (not the level's pause under it), and play goes on where it was.
TEST_F(StoredProgress, TheSaveFailedMessageHoldsTheLevelUntilItCloses) {
  eng::seedAll(5);
  storeUser(7);
  start(true, true);
  click("LevelBtn3");
  // Until the token and some comets fly (a comet that hits the rocket starts the level again).
  const auto flying = [&] {
    if (!Player::instance || !Player::runGame || !player().letterObj || !player().collideToken)
      return false;
    for (const auto& e : player().pooledObjects)
      if (e && e->activeInHierarchy()) return true;
    return false;
  };
  for (int f = 0; f < 1200 && !flying(); ++f) frames(1);
  ASSERT_TRUE(loaded(7));
  ASSERT_TRUE(flying());
  {
    DiskRefusesWrites full;
    player().onTriggerWith(*player().letterObj);
  }
  frames(1);
  ASSERT_TRUE(errorDialogShows());
  const eng::Ref<Player> rocket = &player();
  std::vector<std::pair<eng::Ref<eng::Object>, eng::Vec3>> held;
  for (const auto& e : player().pooledObjects)
    if (e && e->activeInHierarchy()) held.emplace_back(e, e->transform().position());
  const double gameTime = eng::Time::time();
  const eng::Vec3 start = player().transform().position();
  seconds(1);
  const eng::Vec2 finger = world->camera().worldToScreen({start.x, start.y - 0.5f});
  input->touchBegin(finger);
  frames(2);
  input->touchMove({finger.x + 150, finger.y + 150});
  frames(6);
  input->touchEnd();
  seconds(2);
  EXPECT_EQ(eng::Time::time(), gameTime);
  EXPECT_FALSE(Player::runGame);
  EXPECT_EQ(Player::instance, rocket) << "nobody died under the message";
  EXPECT_EQ(player().transform().position().x, start.x);
  EXPECT_EQ(player().transform().position().y, start.y);
  for (const auto& [comet, at] : held) {
    ASSERT_TRUE(comet && comet->activeInHierarchy());
    EXPECT_EQ(comet->transform().position().x, at.x);
    EXPECT_EQ(comet->transform().position().y, at.y);
  }
  EXPECT_TRUE(errorDialogShows()) << "a finger on the backdrop does not close it";

  input->pressBack();
  frames(2);
  EXPECT_FALSE(errorDialogShows());
  EXPECT_TRUE(Player::runGame) << "the back key was the message's, not the level's pause";
  EXPECT_FALSE(obj("PauseMenu").activeSelf());
  EXPECT_EQ(player().letterBr, 1);
  seconds(1);
  EXPECT_NEAR(eng::Time::time(), gameTime + 1.0, 0.1);
  bool moved = false;
  for (const auto& [comet, at] : held)
    moved = moved || !comet || comet->transform().position().y != at.y ||
            comet->transform().position().x != at.x;
  EXPECT_TRUE(moved) << "the comets fly on";
}

TEST_F(StoredProgress, StoredValuesOutOfRangeAreReadIntoRange) {
  prefs->setString(PrefsX::playerPrefKey,
                   R"({"askToLogin":1,"unlockedLvl":2,"chosenRocket":99,"rockets":"999_-5"})");
  tokensByLevel()[4] = 2;
  start();
  MainMenuScript& menu = *MainMenuScript::instance;
  ASSERT_FALSE(menu.spritesPlayer.empty());
  EXPECT_EQ(menu.rocketImage->sprite, menu.spritesPlayer[0]->texture()->name())
      << "an unknown rocket shows as rocket 0, not as a white rectangle";
  EXPECT_TRUE(user().isAllowedRocket(0));
  play(4);  // locked for ever while the stored level stood below the first one
}

TEST_F(StoredProgress, ACatchAtTheTopCountNeverWrapsIntoADebt) {
  constexpr std::int32_t MOST = std::numeric_limits<std::int32_t>::max();
  prefs->setString(PrefsX::playerPrefKey,
                   R"({"askToLogin":1,"astroNum":)" + std::to_string(MOST) + "}");
  tokensByLevel()[4] = 2;
  start();
  play(4);
  catchToken();
  EXPECT_EQ(user().astroNum, MOST);
  EXPECT_EQ(storedUser().astroNum, MOST);
}

}  // namespace
