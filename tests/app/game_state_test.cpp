// One game per process: whatever a game leaves in its class-wide state goes with it, so the next
// game starts as the first one did and plays the same with the same seed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <stdlib.h>

#include "app/app.h"
#include "engine/input.h"
#include "engine/ui/ui.h"
#include "engine/world.h"
#include "game/ads/ad_full_screen.h"
#include "game/ads/ad_reward.h"
#include "game/ads/ads_platform.h"
#include "game/core/deployment_settings.h"
#include "game/core/game_state.h"
#include "game/core/menu_hooks.h"
#include "game/core/prefs_x.h"
#include "game/core/unit_class.h"
#include "game/core/user_class.h"
#include "game/gameplay/endless_link.h"
#include "game/gameplay/enemy_script.h"
#include "game/gameplay/magic_0_script.h"
#include "game/gameplay/move_ellipse_path.h"
#include "game/gameplay/move_letter_token.h"
#include "game/gameplay/player.h"
#include "game/gameplay/ufo_script.h"
#include "game/levels/fade_in_out_script.h"
#include "game/levels/game_manager.h"
#include "game/menu/main_menu_script.h"
#include "platform/ads/fake_ads.h"
#include "temp_dir.h"

namespace {

constexpr double FRAME = 1.0 / 60.0;
constexpr int LOAD_FRAMES = 600;
// A UFO and an ellipse mover besides the comets and the magics.
constexpr int BUSY_LEVEL = 35;

template <class Done>
bool stepUntil(eng::World& world, Done done) {
  for (int i = 0; i < LOAD_FRAMES && !done(); ++i) world.step(FRAME);
  return done();
}

// A headless game on a fresh data folder with `level` open, played from the menu's play button
// and the map, as a player gets there.
class Game {
 public:
  explicit Game(std::optional<std::uint64_t> seed) : app_(options(dir_.path, seed)) {
    app_.world().camera().setScreenSize(app::HEADLESS_SCREEN_WIDTH, app::HEADLESS_SCREEN_HEIGHT);
    input_ = std::make_shared<eng::ScriptedInput>();
    app_.world().input().setBackend(input_);
  }

  eng::World& world() { return app_.world(); }

  void openLevel(int level) {
    level_ = level;
    UserClass user;
    user.askToLogin = 1;  // the sign-in question is behind this player
    user.unlockedLvl = level;
    app_.prefs().setString(PrefsX::playerPrefKey, user.toUserString());
    app_.requestFirstScene();
    ASSERT_TRUE(stepUntil(world(), [] { return static_cast<bool>(MainMenuScript::instance); }));
    world().step(FRAME);
    ASSERT_TRUE(eng::ui::click(world(), "PlayBtn").ok);
    ASSERT_TRUE(stepUntil(world(), [] { return static_cast<bool>(GameManager::instance); }));
    GameManager::instance->ButtonClicked(level, true);
    ASSERT_TRUE(stepUntil(
        world(), [&] { return world().sceneByBuildIndex(level) != nullptr && Player::instance; }));
    // Opened the way of the first start, the level asks to sign in (and waits under the
    // question): not now.
    ASSERT_TRUE(stepUntil(world(), [&] { return world().find("LocalIdentityDialog") != nullptr; }));
    ASSERT_TRUE(eng::ui::click(world(), "LocalIdentityCancelBtn").ok);
    world().step(FRAME);
  }

  struct Played {
    std::uint64_t hash = 0;
    int deaths = 0;
    int catches = 0;
  };
  // Chases the token with one finger for `frames` frames; a hash of every frame's rocket
  // position with the deaths and catches so far.
  Played play(int frames) {
    int catches = 0;
    std::uint64_t h = 0xcbf29ce484222325ull;
    auto mix = [&h](std::uint64_t v) { h = (h ^ v) * 0x100000001b3ull; };
    // The rocket the finger is on, by reference: a restarted level's rocket may be made where the
    // old one was, and must still be told apart.
    eng::Ref<Player> rocket;
    bool wiggle = false;
    int lastBr = 0;
    for (int f = 0; f < frames; ++f) {
      Player* p = Player::instance.get();
      if (!p || !p->object().activeInHierarchy()) {
        if (input_->fingerDown()) input_->touchEnd();
        rocket = nullptr;
        world().step(FRAME);
        mix(0);
        continue;
      }
      const eng::Vec3 pos = p->object().transform().position();
      if (rocket != p) {
        rocket = p;
        if (input_->fingerDown()) input_->touchEnd();
        input_->touchBegin(world().camera().worldToScreen({pos.x, pos.y - 0.5f}));
      } else {
        eng::Vec2 aim{pos.x, pos.y};
        if (eng::Object* token = world().find("LetterTokenMain")) {
          const eng::Vec3 t = token->transform().position();
          aim = {pos.x + (t.x - pos.x) * 0.3f, pos.y + (t.y - pos.y) * 0.3f};
        }
        wiggle = !wiggle;
        input_->touchMove(
            world().camera().worldToScreen({aim.x + (wiggle ? 0.002f : -0.002f), aim.y - 0.5f}));
      }
      world().step(FRAME);
      // The rocket may be gone after the frame (a crash restarts the level): read what is there.
      Player* now = Player::instance.get();
      const eng::Vec3 after = now ? now->object().transform().position() : eng::Vec3{};
      std::uint32_t bits[2];
      std::memcpy(&bits[0], &after.x, 4);
      std::memcpy(&bits[1], &after.y, 4);
      mix(bits[0]);
      mix(bits[1]);
      const int br = now ? now->letterBr : -1;
      if (br > 0 && br != lastBr) ++catches;
      lastBr = br;
      mix(static_cast<std::uint64_t>(br));
      mix(static_cast<std::uint64_t>(deaths()));
    }
    if (input_->fingerDown()) input_->touchEnd();
    return {h, deaths(), catches};
  }

  int deaths() const {
    if (!MainMenuScript::instance) return 0;
    const UserClass& u = MainMenuScript::instance->userMain;
    return u.diedOnWhatLvl == level_ ? u.numOfDeathOnLvl : 0;
  }

 private:
  static app::Options options(const std::filesystem::path& dir, std::optional<std::uint64_t> seed) {
    app::Options o;
    o.headless = true;
    o.dataDir = dir;
    o.seed = seed;
    return o;
  }

  TempDir dir_;
  app::App app_;
  std::shared_ptr<eng::ScriptedInput> input_;
  int level_ = 0;
};

struct StaleWheel final : ProfileAdLink {
  void adIsLoaded() override {}
  void endAdListener(bool) override {}
};

TEST(GameState, ASecondGameStartsWithNoneOfTheFirstOnesState) {
  StaleWheel wheel;
  ads::FakeAds strayAds;
  int firstEnemyDraw = 0;
  {
    Game first(7);
    firstEnemyDraw = EnemyScript::rnd().next();
    first.openLevel(BUSY_LEVEL);
    ASSERT_TRUE(UfoScript::instances);
    ASSERT_FALSE(UfoScript::instances->empty());
    ASSERT_TRUE(MoveEllipsePath::instance);
    ASSERT_TRUE(GameManager::clearUfoInstances);
    ASSERT_TRUE(Player::magicHazards->ufoFreezeAll);
    ASSERT_TRUE(Player::stopEnemy);
    // What a game may leave behind when it ends in the middle of things.
    Player::runGame = false;
    Player::infAllow = false;
    MainMenuScript::levelsOpenFactory = [] { return true; };
    GameManager::resetLiquid = [] {};
    GameManager::startGoogleSignIn = [] {};
    ProfileAdLink::current = &wheel;
    ASSERT_TRUE(adFullScreen::instance);
    AdsPlatform::sdk = &strayAds;
    MenuHooks::rocketPosMultiplier = 35;
    UnitClass::urlServer = "https://stale.example/";  // as a settings file of that game set it
    for (int i = 0; i < 5; ++i) EnemyScript::rnd().next();
  }

  Game second(7);
  EXPECT_TRUE(Player::runGame);
  EXPECT_TRUE(Player::infAllow);
  EXPECT_EQ(MenuHooks::rocketPosMultiplier, 20);
  EXPECT_EQ(MainMenuScript::rocketPosMultiplier, 20);
  EXPECT_FALSE(UfoScript::instances) << "no UFO list before a level makes one";
  EXPECT_FALSE(MoveEllipsePath::instance);
  EXPECT_FALSE(MoveEllipsePath::instance2);
  EXPECT_FALSE(Player::instance);
  EXPECT_FALSE(GameManager::instance);
  EXPECT_FALSE(MainMenuScript::instance);
  EXPECT_EQ(ProfileAdLink::current, nullptr);
  EXPECT_FALSE(adFullScreen::instance);
  EXPECT_FALSE(adReward::instance);
  EXPECT_NE(static_cast<ads::AdsSdk*>(AdsPlatform::sdk), &strayAds) << "each game its own SDK";
  EXPECT_NE(static_cast<ads::AdsSdk*>(AdsPlatform::sdk), nullptr);
  EXPECT_EQ(EndlessLink::current, nullptr);
  EXPECT_FALSE(GameManager::clearUfoInstances);
  EXPECT_FALSE(GameManager::ufoLvlDoneStopAll);
  EXPECT_FALSE(GameManager::resetLiquid);
  EXPECT_FALSE(GameManager::startGoogleSignIn);
  EXPECT_FALSE(MainMenuScript::levelsOpenFactory);
  EXPECT_FALSE(MenuHooks::updateDB);
  EXPECT_FALSE(Player::stopEnemy);
  EXPECT_FALSE(Player::magicHazards->ufoFreezeAll);
  EXPECT_FALSE(Player::magicHazards->moveEllipsePathAll);
  EXPECT_FALSE(Player::magicHazards->isLaserMover);
  EXPECT_EQ(FadeInOutScript::gameRunning, nullptr);
  EXPECT_EQ(EnemyScript::rnd().next(), firstEnemyDraw) << "the generators start over";
  EXPECT_EQ(UnitClass::urlServer, DeploymentSettings{}.urlServer)
      << "a game without a settings file runs on the defaults";
}

TEST(GameState, AnUnseededGameDrawsAfreshAfterASeededOne) {
  auto firstDraws = [](std::optional<std::uint64_t> seed) {
    Game game(seed);
    std::vector<int> draws;
    for (int i = 0; i < 4; ++i) draws.push_back(EnemyScript::rnd().next());
    return draws;
  };
  const std::vector<int> seeded = firstDraws(7);
  EXPECT_EQ(firstDraws(7), seeded);
  EXPECT_NE(firstDraws(std::nullopt), seeded);
}

TEST(GameState, TheSameSeedPlaysTheSameLevelAloneAndAfterOtherGames) {
  constexpr int FRAMES = 900;
  // The games in between end as a won level ends (the bot's next level follows such a game).
  auto playOnce = [](int level, bool completeAtTheEnd) {
    Game game(3);
    game.openLevel(level);
    Game::Played played = game.play(FRAMES);
    if (completeAtTheEnd) {
      GameManager::instance->CompleteLevel();
      for (int i = 0; i < 30; ++i) game.world().step(FRAME);
    }
    return played;
  };
  const Game::Played alone = playOnce(BUSY_LEVEL, false);
  ASSERT_GT(alone.deaths + alone.catches, 0) << "the finger met something on the way";
  playOnce(64, true);  // two UFOs
  playOnce(44, true);  // two ellipse movers
  const Game::Played again = playOnce(BUSY_LEVEL, false);
  EXPECT_EQ(again.hash, alone.hash);
  EXPECT_EQ(again.deaths, alone.deaths);
  EXPECT_EQ(again.catches, alone.catches);
}

TEST(GameState, AWorldOfItsOwnIsAGameOfItsOwn) {
  {
    eng::World world;
    Player::runGame = false;
    UfoScript::instances = std::vector<eng::Ref<UfoScript>>{};
    MainMenuScript::profileOpenFactory = [] { return true; };
  }
  eng::World next;
  EXPECT_TRUE(Player::runGame);
  EXPECT_FALSE(UfoScript::instances);
  EXPECT_FALSE(MainMenuScript::profileOpenFactory);
  // Assigning `{}` resets a value; it never copies one accessor onto another.
  MagicHazards& hooks = Player::magicHazards;
  hooks.ufoChangeGravityAll = [] {};
  Player::magicHazards = {};
  EXPECT_FALSE(Player::magicHazards->ufoChangeGravityAll);
}

}  // namespace
