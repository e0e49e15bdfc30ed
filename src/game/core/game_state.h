// Everything the game keeps class-wide, in one place per game. The controllers' `instance` fields,
// the game-running flags, the hooks one part installs for another and the class-wide random
// generators all live in a `GameState`, which belongs to the world the game runs in: the game
// (`app::App`) makes it with its world and drops it with it, so a second game in the same process
// starts exactly as the first one did. Nothing here is keyed or ordered by memory addresses.
//
// The classes keep their own spellings (`Player::runGame`, `GameManager::instance`,
// `UfoScript::instances` ...): each is a small accessor object (`GameField`, `Currenton`) that
// reads and writes the current game's value. Only data that never changes after start-up (the
// deployment settings in `UnitClass`, constants, caches of letter shapes) stays static.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/random.h"
#include "engine/ref.h"
#include "engine/world.h"

namespace eng {
class Object;
}
namespace ads {
class AdsSdk;
}
namespace eng {
struct Image;
}
namespace gallery {
class GalleryPlugin;
}
namespace share {
class ShareSheet;
}
namespace signin {
class FacebookSdk;
class GoogleSignIn;
}  // namespace signin
class BgMusic;
class DefaultScene;
class EndlessLink;
class GameManager;
class HeartScript;
class LaserOnOff;
class MainMenuScript;
class MoveEllipsePath;
class ParticleSystemCelebration;
class ProfileManager;
class Player;
class ProfileAdLink;
class UfoScript;
class Zod;
class adBanner;
class adFullScreen;
class adReward;

// What the rocket's magics do to the other hazards of the level. The hazards fill these in when
// they exist; unset, a magic has nothing to act on.
struct MagicHazards {
  std::function<void(bool freeze)> ufoFreezeAll;
  std::function<void(bool slow)> ufoSlowOrNot;
  std::function<void()> ufoChangeGravityAll;
  std::function<void()> ufoRemoveLasersAll;
  std::function<void(bool move)> moveEllipsePathAll;
  // A laser mover's behaviour on `o`, if it carries one.
  std::function<bool(eng::Object& o)> isLaserMover;
  std::function<void(eng::Object& mover, bool slow, float value)> laserSlowOrNot;
  std::function<void(eng::Object& mover)> laserChangeDirection;
};

class GameState {
 public:
  GameState() = default;
  GameState(const GameState&) = delete;
  GameState& operator=(const GameState&) = delete;

  // The state of the game whose world is current; made with that world on first use. Code that
  // runs with no world at all (tests of the plain records) gets a state of its own.
  // Read many times a frame (every `Player::runGame`), so it is inlined.
  static GameState& current() {
    if (eng::World::hasCurrent()) return eng::World::current().attachment<GameState>();
    return outsideAnyGame();
  }
  static GameState& outsideAnyGame();

  // ----- the live controller of each kind (`X::instance`, through Currenton) -----
  eng::Ref<Player> player;
  eng::Ref<GameManager> gameManager;
  eng::Ref<MainMenuScript> mainMenu;
  eng::Ref<BgMusic> bgMusic;
  eng::Ref<DefaultScene> defaultScene;
  eng::Ref<ParticleSystemCelebration> celebration;
  // The first and the second ellipse mover created.
  eng::Ref<MoveEllipsePath> ellipseMover;
  eng::Ref<MoveEllipsePath> ellipseMover2;
  // The endless scene's blinking beam, the last one created.
  eng::Ref<LaserOnOff> laserOnOff;
  // The endless run's controller while scene 2 is loaded.
  eng::Ref<HeartScript> heartScript;
  // The advertising controllers.
  eng::Ref<adBanner> banner;
  eng::Ref<adFullScreen> fullScreen;
  eng::Ref<adReward> reward;
  // The profile screen's controller while scene 1 is loaded.
  eng::Ref<ProfileManager> profileManager;
  // The gallery bridge, made on first use (`Zod::getInstance`).
  std::shared_ptr<Zod> zod;
  // Registered by the controllers themselves while they live; none in level mode / outside the
  // profile screen.
  EndlessLink* endlessLink = nullptr;
  ProfileAdLink* profileAdLink = nullptr;

  // ----- the platform packages this game was given (by the app, or a test) -----
  // None: no advertising in this build.
  ads::AdsSdk* adsSdk = nullptr;
  // None: pictures cannot be picked / shared here (the screen says so).
  gallery::GalleryPlugin* gallery = nullptr;
  share::ShareSheet* shareSheet = nullptr;
  // The picture on the screen now (drawn for the purpose when the run draws only on request);
  // unset: nothing can be read back.
  std::function<eng::Image()> readScreen;
  // None: that way of signing in is not offered (its flow ends at once, as a cancel would).
  signin::FacebookSdk* facebookSdk = nullptr;
  signin::GoogleSignIn* googleSignIn = nullptr;

  // ----- flags -----
  // The game-running flag every moving thing obeys (`Player::runGame`).
  bool runGame = true;
  // The letter art may animate (`Player::infAllow`).
  bool infAllow = true;
  // Astronauts per rocket position: rocket p costs p * rocketPosMultiplier.
  int rocketPosMultiplier = 20;

  // ----- lists -----
  // Every UFO created since the level controller last reset the list; none before the first.
  std::optional<std::vector<eng::Ref<UfoScript>>> ufoInstances;

  // ----- hooks one part installs for another (unset: nothing to do) -----
  std::function<void(eng::Object& enemy)> stopEnemy;
  MagicHazards magicHazards;
  std::function<void()> clearUfoInstances;
  std::function<void()> ufoLvlDoneStopAll;
  std::function<void()> resetLiquid;
  std::function<void()> startGoogleSignIn;
  std::function<bool()> profileOpenFactory;
  std::function<bool()> endlessOpenFactory;
  std::function<bool()> levelsOpenFactory;
  std::function<void(int)> updateDB;
  // The open profile screen's contents and its wheel state, refreshed after a sign-in change.
  std::function<void()> refreshProfile;
  std::function<void()> refreshWheel;
  // The device clock the wheel of fortune reads, Unix seconds; unset: the system clock.
  std::function<std::int64_t()> wheelClock;
  bool (*gameRunning)() = nullptr;

  // ----- the class-wide general generators, made afresh (and seeded, when the run is) per game
  eng::Rng enemyRnd{"EnemyScript"};
  eng::Rng letterTokenRnd{"MoveLetterToken"};
  eng::Rng magicRnd{"Magic_0Script"};
  eng::Rng heartRnd{"HeartScript"};
};

// Passed to the accessors' constructors so that `X::field = {}` can only mean "reset the value".
struct GameStateKey {
  explicit constexpr GameStateKey() = default;
};
inline constexpr GameStateKey GAME_STATE{};

namespace game_state_detail {
template <class M>
struct MemberOf;
template <class T>
struct MemberOf<T GameState::*> {
  using type = T;
};
template <class T>
concept Arrow = requires(T& t) {
  t.operator->();
};
template <class T>
concept Deref = requires(T& t) {
  *t;
};
}  // namespace game_state_detail

// A class-wide value of the current game: reads as the value, assigns into it, calls it when it
// is a hook, and reaches its members with `->`. The accessor itself is never copied: keeping a
// hook for later is `X::hook.get()`, a copy of the current game's value.
template <auto Member>
class GameField {
 public:
  using T = typename game_state_detail::MemberOf<decltype(Member)>::type;

  explicit constexpr GameField(GameStateKey) {}
  GameField(const GameField&) = delete;
  GameField& operator=(const GameField&) = delete;

  T& get() const { return GameState::current().*Member; }
  operator T&() const { return get(); }

  const GameField& operator=(const T& v) const {
    get() = v;
    return *this;
  }
  template <class U>
  requires(!std::same_as<std::remove_cvref_t<U>, T> &&
           std::is_assignable_v<T&, U&&>) const GameField&
  operator=(U&& v) const {
    get() = std::forward<U>(v);
    return *this;
  }

  // Hooks and lists test as set / not set; plain values read as themselves.
  explicit operator bool() const
      requires(!std::is_convertible_v<T, bool> && std::is_constructible_v<bool, T&>) {
    return static_cast<bool>(get());
  }
  template <class... A>
  requires std::invocable<T&, A...>
  decltype(auto) operator()(A&&... a) const { return get()(std::forward<A>(a)...); }
  decltype(auto) operator->() const {
    if constexpr (std::is_pointer_v<T> || game_state_detail::Arrow<T>)
      return get();
    else
      return &get();
  }
  decltype(auto) operator*() const requires game_state_detail::Deref<T> { return *get(); }
};

// "The current instance" of a controller: set by the controller when it is created, read by
// everybody else, and cleared by its owner only while it is still the current one (a newer
// controller of the same kind is never cleared by an older one going away). A controller that no
// longer exists reads as none.
template <auto Member>
class Currenton {
 public:
  using RefT = typename game_state_detail::MemberOf<decltype(Member)>::type;
  using T = std::remove_pointer_t<decltype(std::declval<RefT&>().get())>;

  explicit constexpr Currenton(GameStateKey) {}
  Currenton(const Currenton&) = delete;
  Currenton& operator=(const Currenton&) = delete;

  T* get() const { return slot().get(); }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  operator eng::Ref<T>() const { return slot(); }
  bool operator==(std::nullptr_t) const { return get() == nullptr; }
  bool operator==(const T* p) const { return get() == p; }
  friend bool operator==(const Currenton& c, const eng::Ref<T>& r) { return c.get() == r.get(); }

  const Currenton& operator=(T* p) const {
    slot() = p;
    return *this;
  }
  const Currenton& operator=(std::nullptr_t) const {
    slot().reset();
    return *this;
  }
  const Currenton& operator=(const eng::Ref<T>& r) const {
    slot() = r;
    return *this;
  }
  void reset() const { slot().reset(); }
  // Clears the field when `p` is still the current instance; says whether it was.
  bool release(const T* p) const {
    if (get() != p || p == nullptr) return false;
    slot().reset();
    return true;
  }

 private:
  static RefT& slot() { return GameState::current().*Member; }
};
