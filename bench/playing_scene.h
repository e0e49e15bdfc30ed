// A scene played the way a returning player gets it: a store that has seen the game before (the
// sign-in question answered, every level open), so that nothing opens the map or the first level
// by itself, and exactly the scenes asked for loaded.
#pragma once

#include <benchmark/benchmark.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "content/scenes.h"
#include "engine/prefs.h"
#include "engine/world.h"
#include "game/core/prefs_x.h"
#include "game/core/user_class.h"

namespace bench {

constexpr int LAST_LEVEL = 86;

inline void returningPlayer(eng::Prefs& prefs) {
  UserClass user;
  user.askToLogin = 1;
  user.unlockedLvl = LAST_LEVEL;
  prefs.setString(PrefsX::playerPrefKey, user.toUserString());
}

// Loads the scenes one after the other, each done before the next.
inline void loadScenes(eng::World& w, std::initializer_list<int> scenes) {
  content::registerScenes(w);
  for (int s : scenes) {
    auto op = w.loadSceneAsync(s);
    while (!op->isDone) w.step();
  }
}

inline std::string sceneList(const std::vector<int>& scenes) {
  std::string out;
  for (int s : scenes) out += (out.empty() ? "" : " ") + std::to_string(s);
  return out;
}

// Labels the run with the scenes loaded; an error when they are not exactly `expected`.
inline bool checkScenes(benchmark::State& state, const eng::World& w, std::vector<int> expected) {
  const std::vector<int> loaded = w.loadedBuildIndices();
  if (loaded != expected) {
    state.SkipWithError(
        ("scenes " + sceneList(loaded) + " loaded, not " + sceneList(expected)).c_str());
    return false;
  }
  state.SetLabel("scenes " + sceneList(loaded));
  return true;
}

}  // namespace bench
