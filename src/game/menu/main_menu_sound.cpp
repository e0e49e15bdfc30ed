// The sound board every screen plays through, and the settings panel with the two volumes.
#include <string>

#include "engine/prefs.h"
#include "engine/world.h"
#include "game/levels/bg_music.h"
#include "game/menu/main_menu_script.h"

namespace {

// Used by setVolume when no value is stored yet or no Prefs object exists.
constexpr float DEFAULT_VOLUME = 0.5f;
// Slider values at or below this count as off.
constexpr float MUTE_AT = 0.01f;
// Above this the handle shows the loud picture.
constexpr float LOUD_FROM = 0.2f;

}  // namespace

// Gives null for an index outside audioComponentArray and for an empty slot alike, so callers need
// just one null test.
eng::AudioSource* MainMenuScript::source(int pos) const {
  if (pos < 0 || pos >= static_cast<int>(audioComponentArray.size())) return nullptr;
  return audioComponentArray[static_cast<std::size_t>(pos)].get();
}

void MainMenuScript::startStopBtnClickedSound(int pos) {
  if (soundVolume == 0) return;
  if (eng::AudioSource* s = source(pos)) s->play();
}

// The number picks a clip in audioClips, not a source: every clip goes through the one
// SOUND_TYPE_ONESHOT source, with soundVolume handed over at the moment of playing.
void MainMenuScript::playSoundOnce(int soundConstInt) {
  if (soundVolume == 0) return;
  eng::AudioSource* s = source(SOUND_TYPE_ONESHOT);
  if (!s || soundConstInt < 0 || soundConstInt >= static_cast<int>(audioClips.size())) return;
  if (auto& clip = audioClips[static_cast<std::size_t>(soundConstInt)])
    s->playOneShot(clip, soundVolume);
}

void MainMenuScript::startStopLongSounds(int soundConstInt, int action, bool reduceMusic) {
  if (soundVolume == 0) return;
  eng::AudioSource* s = source(soundConstInt);
  if (!s) return;
  // Play and resume leave the switch by break and reach the music reduction below; stop, pause and
  // unknown actions return before it.
  switch (action) {
    case ACTION_SOUND_PLAY:
      s->play();
      break;
    case ACTION_SOUND_STOP:
      s->stop();
      return;
    case ACTION_SOUND_PAUSE:
      s->pause();
      return;
    case ACTION_SOUND_RESUME:
      s->unPause();
      break;
    default:
      return;
  }
  if (reduceMusic && BgMusic::instance) BgMusic::instance->reduceBgMusic(s, musicVolume);
}

void MainMenuScript::playPingPongSound() {
  if (soundVolume == 0 || !allowPong) return;
  eng::AudioSource* s = source(pingPongSwitch ? SOUND_TYPE_PP1 : SOUND_TYPE_PP2);
  // Flipped even when the chosen source is missing or still busy, so the next call tries the other
  // one.
  pingPongSwitch = !pingPongSwitch;
  if (s && !s->isPlaying()) s->play();
}

// Gates playPingPongSound: open for two seconds at first, then open and shut in turns of 0.1 s.
// The scene count is tested once per round, and any count but 3 ends the routine.
eng::Routine MainMenuScript::allowDisalow() {
  allowPong = true;
  co_await eng::waitSeconds(2);
  while (true) {
    if (world().sceneCount() != 3) co_return;
    allowPong = true;
    co_await eng::waitSeconds(0.1);
    allowPong = false;
    co_await eng::waitSeconds(0.1);
  }
}

void MainMenuScript::setVolume() {
  eng::Prefs* p = eng::Prefs::current();
  musicVolume = p ? static_cast<float>(p->getFloat("musicVolume", DEFAULT_VOLUME)) : DEFAULT_VOLUME;
  soundVolume = p ? static_cast<float>(p->getFloat("soundVolume", DEFAULT_VOLUME)) : DEFAULT_VOLUME;
  for (auto& s : audioComponentArray)
    if (s) s->setVolume(soundVolume);
  // Four fifths of the sound volume: 0.5 + 0.5 / -5 = 0.4. It has to follow the loop, which gives
  // every source the full volume.
  const float pingPong = soundVolume + soundVolume / -5.0f;
  if (eng::AudioSource* s = source(SOUND_TYPE_PP1)) s->setVolume(pingPong);
  if (eng::AudioSource* s = source(SOUND_TYPE_PP2)) s->setVolume(pingPong);
  // Copies: the handlers write the members they are given.
  const float music = musicVolume, sound = soundVolume;
  // The loop above also put the sound volume on the music source; changeMusic gives it back its
  // own. Both handlers also apply the mute limit and pick the handle pictures for the stored
  // values.
  changeMusic(music);
  changeSound(sound);
  if (slider) slider->setValueWithoutNotify(music);
  if (slider2) slider2->setValueWithoutNotify(sound);
}

// Just the upper bound is tested, so the index must not be negative; the callers here pass 0
// (off), 1 (low) or 2 (loud).
void MainMenuScript::setHandleSprite(eng::ui::Image* handle, int spriteIndex) {
  if (!handle || spriteIndex >= static_cast<int>(spritesVolume.size())) return;
  applySprite(*handle, spritesVolume[static_cast<std::size_t>(spriteIndex)]);
}

// A value of 0.01 still mutes, 0.2 shows picture 1 and 0.21 picture 2. Muting pauses the source
// instead of stopping it, and a value above the limit lets it go on.
void MainMenuScript::changeMusic(float value) {
  eng::AudioSource* music = source(SOUND_TYPE_BG_MUSIC);
  if (value > MUTE_AT) {
    musicVolume = value;
    setHandleSprite(handleRectImg.get(), value > LOUD_FROM ? 2 : 1);
    if (music) music->unPause();
  } else {
    musicVolume = 0;
    setHandleSprite(handleRectImg.get(), 0);
    if (music) music->pause();
  }
  if (music) music->setVolume(musicVolume);
}

// Changes the member and the picture but no source: playSoundOnce uses the new value at once,
// while the sources get it when setVolume next runs.
void MainMenuScript::changeSound(float value) {
  if (value > MUTE_AT) {
    soundVolume = value;
    setHandleSprite(handleRectImg2.get(), value > LOUD_FROM ? 2 : 1);
  } else {
    soundVolume = 0;
    setHandleSprite(handleRectImg2.get(), 0);
  }
}

void MainMenuScript::openSettings() {
  startStopBtnClickedSound(SOUND_TYPE_BTN_CLICK);
  triggerMenu("openSettings");
  whatIsShowing = SHOWING_SETTINGS;
}

void MainMenuScript::saveAndCloseBtnClicked() {
  startStopBtnClickedSound(SOUND_TYPE_BTN_CLICK);
  triggerMenu("backToNormal");
  // The values must be stored before setVolume below, which reads them back from Prefs and would
  // otherwise bring the old ones back.
  if (eng::Prefs* p = eng::Prefs::current()) {
    p->setFloat("soundVolume", soundVolume);
    p->setFloat("musicVolume", musicVolume);
  }
  whatIsShowing = SHOWING_MAIN_MENU;
  setVolume();
}
