// The music player of the menu scene: plays the tunes on its own source and ducks them while a
// long sound effect plays.
#pragma once

#include <memory>
#include <vector>

#include "engine/audio_clip.h"
#include "engine/audio_source.h"
#include "engine/behaviour.h"
#include "engine/ref.h"
#include "game/core/game_state.h"

class BgMusic final : public eng::Behaviour {
  NIMBRA_COMPONENT(BgMusic)
 public:
  static constexpr int SOUND_LOOP_MUSIC_FIRST_PLANET = 0;
  static constexpr int SOUND_LOOP_MUSIC_SECOND_PLANET = 1;

  static inline Currenton<&GameState::bgMusic> instance{GAME_STATE};

  std::vector<std::shared_ptr<const eng::AudioClip>> musicArray;
  eng::Ref<eng::AudioSource> bgMusic;
  // Volume change a frame while ducking.
  float sConst = 0.01f;
  eng::RoutineHandle coReduce;

  void awake() override;
  void start() override;
  void onDestroy() override;

  void playBgMusic(bool first);
  void changeMusicClip(int pos);
  // Lowers the music to half of `musicVolume` while `temp` plays, then brings it back.
  void reduceBgMusic(eng::AudioSource* temp, float musicVolume);

 private:
  eng::Routine reduceCo(eng::Ref<eng::AudioSource> temp, float floor, float ceiling);
};
