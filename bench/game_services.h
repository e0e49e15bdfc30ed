// The process-wide services a game run installs before its first scene (a quiet log, a store
// in memory, the simulated mixer), for the benchmarks that play real scenes.
#pragma once

#include <memory>
#include <string_view>

#include "engine/audio_mixer.h"
#include "engine/log.h"
#include "engine/prefs.h"

namespace bench {

struct GameServices {
  GameServices() {
    eng::setLogSink([](eng::LogLevel, std::string_view) {});
    eng::Prefs::setCurrent(prefs.get());
    previous = eng::AudioMixer::setCurrent(std::make_shared<eng::SimulatedMixer>());
  }
  ~GameServices() {
    eng::AudioMixer::setCurrent(previous);
    eng::Prefs::setCurrent(nullptr);
  }
  GameServices(const GameServices&) = delete;
  GameServices& operator=(const GameServices&) = delete;

  std::unique_ptr<eng::Prefs> prefs = eng::Prefs::inMemory();
  std::shared_ptr<eng::AudioMixer> previous;
};

}  // namespace bench
