/*
 * Lets a component play one main clip plus overlapping one-shots, holding just the voice ids while
 * the mixer owns the voices. Calls reach those voices through mixer(), which gives null when the
 * mixer they started on is no longer the current one. runStage() advances the mixer's clocks and
 * then has the live sources forget voices that are over. A source that stops being live stops all
 * its voices.
 */
#include "engine/audio_source.h"

#include <algorithm>
#include <cmath>

#include "engine/anim_stage.h"
#include "engine/log.h"
#include "engine/world.h"

namespace eng {

// Voice ids, the mixer link and the paused flag are left out, so stopping or pausing a copy does
// not touch the original's voices.
AudioSource::AudioSource(const AudioSource& o)
    : Component(o),
      clip(o.clip),
      playOnAwake(o.playOnAwake),
      ignoreTimeScale(o.ignoreTimeScale),
      volume_(o.volume_),
      loop_(o.loop_) {}

// The raw pointer outlives the local lock because the current slot also holds the mixer; do not
// keep it across a setCurrent().
AudioMixer* AudioSource::mixer() const {
  auto m = mixer_.lock();
  // Voices started on a mixer that is no longer the current one are gone with it.
  return m && m == AudioMixer::currentShared() ? m.get() : nullptr;
}

VoiceOptions AudioSource::options(float scale) const {
  VoiceOptions o;
  // The product is capped, not the scale: volume 0.8 with scale 1.5 gives 1.2 and plays at 1.
  o.volume = std::clamp(volume_ * scale, 0.0f, 1.0f);
  o.loop = loop_;
  o.ignoreTimeScale = ignoreTimeScale;
  return o;
}

void AudioSource::prune() {
  AudioMixer* m = mixer();
  if (!m) {
    main_ = 0;
    oneShots_.clear();
    return;
  }
  // Paused voices are kept: they are waiting, not over.
  auto over = [&](VoiceId id) { return !m->isPlaying(id) && !m->isPaused(id); };
  if (main_ && over(main_)) main_ = 0;
  oneShots_.erase(std::remove_if(oneShots_.begin(), oneShots_.end(),
                                 [&](const OneShot& s) { return over(s.id); }),
                  oneShots_.end());
}

void AudioSource::setVolume(float volume) {
  volume_ = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 0.0f;
  if (AudioMixer* m = mixer()) {
    if (main_) m->setVolume(main_, volume_);
    // Each one-shot keeps its own scale, so at volume 0.5 one started with scale 0.5 moves to
    // 0.25.
    for (auto& s : oneShots_) m->setVolume(s.id, std::clamp(volume_ * s.scale, 0.0f, 1.0f));
  }
}

void AudioSource::setLoop(bool loop) {
  loop_ = loop;
  if (AudioMixer* m = mixer(); m && main_) m->setLoop(main_, loop);
}

void AudioSource::play() {
  if (!isLive()) {
    logWarning("AudioSource on '" + object().name + "': cannot play while hidden or disabled");
    return;
  }
  if (!clip) {
    logWarning("AudioSource on '" + object().name + "': play() without a clip");
    return;
  }
  auto m = AudioMixer::currentShared();
  // Must come before mixer_ is reassigned below, since mixer() finds the old voice through it.
  // Only the main voice restarts; one-shots are not stopped here.
  if (AudioMixer* old = mixer(); old && main_) old->stop(main_);
  main_ = 0;
  // Play resumes the one-shots of a paused source as well, as unPause would.
  if (paused_) unPause();
  mixer_ = m;
  main_ = m->play(clip, options(1));
}

void AudioSource::stop() {
  paused_ = false;
  if (AudioMixer* m = mixer()) {
    if (main_) m->stop(main_);
    for (auto& s : oneShots_) m->stop(s.id);
  }
  main_ = 0;
  oneShots_.clear();
}

void AudioSource::pause() {
  if (paused_) return;
  // Set even when nothing is playing, because playOneShot() reads it to start new voices paused.
  paused_ = true;
  if (AudioMixer* m = mixer()) {
    if (main_) m->setPaused(main_, true);
    for (auto& s : oneShots_) m->setPaused(s.id, true);
  }
}

void AudioSource::unPause() {
  if (!paused_) return;
  paused_ = false;
  if (AudioMixer* m = mixer()) {
    if (main_) m->setPaused(main_, false);
    for (auto& s : oneShots_) m->setPaused(s.id, false);
  }
}

bool AudioSource::isPlaying() const {
  AudioMixer* m = mixer();
  if (!m) return false;
  if (main_ && m->isPlaying(main_)) return true;
  return std::any_of(oneShots_.begin(), oneShots_.end(),
                     [&](const OneShot& s) { return m->isPlaying(s.id); });
}

double AudioSource::time() const {
  AudioMixer* m = mixer();
  return m && main_ ? m->time(main_) : 0.0;
}

void AudioSource::playOneShot(std::shared_ptr<const AudioClip> shot, float volumeScale) {
  if (!isLive()) {
    logWarning("AudioSource on '" + object().name + "': cannot play while hidden or disabled");
    return;
  }
  if (!shot) {
    logWarning("AudioSource on '" + object().name + "': playOneShot() without a clip");
    return;
  }
  float scale = std::isfinite(volumeScale) ? std::max(volumeScale, 0.0f) : 0.0f;
  auto m = AudioMixer::currentShared();
  if (mixer_.lock() != m) {
    // Whatever played on an earlier mixer is gone with it.
    main_ = 0;
    oneShots_.clear();
    mixer_ = m;
  }
  VoiceOptions o = options(scale);
  // options() copies the source's loop flag, and a looping one-shot would never run out and be
  // pruned.
  o.loop = false;
  VoiceId id = m->play(std::move(shot), o);
  if (!id) return;
  if (paused_) m->setPaused(id, true);
  oneShots_.push_back({id, scale});
}

void AudioSource::runStage(World& world, const std::vector<Ref<AudioSource>>& live) {
  const TimeState& t = world.time();
  // The clocks move first, so prune() sees the voices that ended in this very frame.
  AudioMixer::current().update(t.deltaTime, t.unscaledDeltaTime, t.timeScale);
  for (auto& r : live)
    if (AudioSource* s = r.get()) s->prune();
}

void AudioSource::onLiveChanged(bool live) {
  if (live) {
    AnimateStageList<AudioSource>::add(*this);
    // Starts the clip whenever the source becomes live, not just the first time, and from its
    // beginning, as going out of live dropped the old voice.
    if (playOnAwake && clip) play();
  } else {
    stop();
  }
}

void AudioSource::onDestroyInWorld() {
  stop();
  AnimateStageList<AudioSource>::remove(*this);
}

}  // namespace eng
