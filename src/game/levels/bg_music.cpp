/*
 * Plays clips from a list on the object's own audio source and lowers that source while another
 * one sounds. A change of tune goes through changeMusicClip(), which checks the index, while a
 * routine moves the volume by one small step a frame.
 */
#include "game/levels/bg_music.h"

#include <string>

#include "engine/log.h"
#include "engine/random.h"

void BgMusic::awake() {
  // Published as soon as the menu scene is made: the menu may ask for music in its own start,
  // whichever start runs first.
  instance = this;
  if (!bgMusic) bgMusic = object().getComponent<eng::AudioSource>();
}

void BgMusic::start() {
  instance = this;
  bgMusic = object().getComponent<eng::AudioSource>();
}

void BgMusic::onDestroy() {
  instance.release(this);
}

void BgMusic::playBgMusic(bool first) {
  if (first) {
    changeMusicClip(0);
  } else {
    // With an empty list no index can pass the bounds check in changeMusicClip(), so the request
    // ends as a warning.
    changeMusicClip(eng::Random::range(0, static_cast<int>(musicArray.size())));
  }
}

void BgMusic::changeMusicClip(int pos) {
  if (!bgMusic || pos < 0 || pos >= static_cast<int>(musicArray.size())) {
    eng::logWarning("music: no tune " + std::to_string(pos) + " to play");
    return;
  }
  bgMusic->clip = musicArray[static_cast<std::size_t>(pos)];
  bgMusic->play();
}

void BgMusic::reduceBgMusic(eng::AudioSource* temp, float musicVolume) {
  if (musicVolume <= 0) return;
  // An earlier ramp must end first, or two routines would step the same volume in one frame.
  stopRoutine(coReduce);
  coReduce = startRoutine(reduceCo(temp, musicVolume * 0.5f, musicVolume));
}

eng::Routine BgMusic::reduceCo(eng::Ref<eng::AudioSource> temp, float floor, float ceiling) {
  while (true) {
    co_await eng::endOfFrame();
    if (!bgMusic) co_return;
    float v = bgMusic->volume();
    if (temp && temp->isPlaying()) {
      // For a musicVolume of 0.8 the floor is 0.4. The test comes before the step, so the last
      // step may land slightly under it.
      if (v > floor) bgMusic->setVolume(v - sConst);
    } else if (v < ceiling) {
      v += sConst;
      if (v >= ceiling) {
        bgMusic->setVolume(ceiling);
        co_return;
      }
      bgMusic->setVolume(v);
    } else {
      bgMusic->setVolume(ceiling);
      co_return;
    }
  }
}
