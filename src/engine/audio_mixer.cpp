/*
 * Chooses the mixer that sounds go through and keeps a clock for every voice, so position and end
 * are worked out the same way with or without a sound device. play() stores a voice once the
 * backend's startSound() accepts it, and callers reach it later by the returned id. update()
 * advances the clocks by frame time, holds or resumes voices as the time scale changes, and drops
 * finished ones. Backends follow along through hooks such as pauseSound() and volumeChanged().
 */
#include "engine/audio_mixer.h"

#include <algorithm>
#include <cmath>

#include "engine/audio_sdl.h"
#include "engine/log.h"

namespace eng {
namespace {

// The slot is allocated once and never deleted, so static destruction at exit does not tear down
// the mixer in it.
std::shared_ptr<AudioMixer>& currentSlot() {
  static auto* slot = new std::shared_ptr<AudioMixer>();
  return *slot;
}

// NaN and both infinities become 0, so an infinite volume is silent, not full.
float clamp01(float v) {
  return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
}

}  // namespace

// ---------------------------------------------------------------- the current mixer

AudioMixer& AudioMixer::current() {
  return *currentShared();
}

std::shared_ptr<AudioMixer> AudioMixer::currentShared() {
  auto& slot = currentSlot();
  if (!slot) slot = std::make_shared<SimulatedMixer>();
  return slot;
}

std::shared_ptr<AudioMixer> AudioMixer::setCurrent(std::shared_ptr<AudioMixer> mixer) {
  // Moving out empties the slot; if `mixer` is null it stays empty and the next currentShared()
  // makes a new simulated mixer.
  auto previous = std::move(currentSlot());
  currentSlot() = std::move(mixer);
  return previous;
}

std::shared_ptr<AudioMixer> createAudioMixer(AudioBackend backend) {
  if (backend == AudioBackend::Auto) {
    std::string why;
    if (auto m = makeSdlMixer(why)) return m;
    logInfo("sound: " + why + "; sounds are simulated");
  }
  return std::make_shared<SimulatedMixer>();
}

// ---------------------------------------------------------------- voices and their clocks

float ClockedMixer::gain(const Voice& v) const {
  return clamp01(v.options.volume) * master_;
}

// The tolerance absorbs rounding in summed frame times: ten steps of 0.1 add up to just under 1.0,
// yet must end a 1 s clip.
bool ClockedMixer::runOut(const Voice& v) const {
  return !v.options.loop && v.elapsed >= v.clip->length() - 1e-9;
}

bool ClockedMixer::playing(const Voice& v) const {
  return !v.paused && !runOut(v) && soundGoing(v);
}

const ClockedMixer::Voice* ClockedMixer::find(VoiceId id) const {
  for (auto& v : voices_)
    if (v.id == id) return &v;
  return nullptr;
}

ClockedMixer::Voice* ClockedMixer::find(VoiceId id) {
  for (auto& v : voices_)
    if (v.id == id) return &v;
  return nullptr;
}

void ClockedMixer::release(std::size_t index) {
  stopSound(voices_[index]);
  voices_.erase(voices_.begin() + static_cast<std::ptrdiff_t>(index));
}

VoiceId ClockedMixer::play(std::shared_ptr<const AudioClip> clip, const VoiceOptions& options) {
  if (!clip) return 0;
  Voice v;
  v.id = nextId_++;
  v.clip = std::move(clip);
  v.options = options;
  v.options.volume = clamp01(options.volume);
  v.timeFrozen = frozen_ && !options.ignoreTimeScale;
  if (!startSound(v)) return 0;
  if (v.timeFrozen) pauseSound(v, true);
  voices_.push_back(std::move(v));
  return voices_.back().id;
}

void ClockedMixer::stop(VoiceId id) {
  for (std::size_t i = 0; i < voices_.size(); ++i)
    if (voices_[i].id == id) {
      release(i);
      return;
    }
}

void ClockedMixer::setPaused(VoiceId id, bool paused) {
  Voice* v = find(id);
  if (!v || v->paused == paused) return;
  // A voice is held for either of two reasons, and the backend is told only when the combined
  // state changes: unpausing a voice that is still time-frozen keeps it silent.
  bool wasHeld = v->paused || v->timeFrozen;
  v->paused = paused;
  bool held = v->paused || v->timeFrozen;
  if (held != wasHeld) pauseSound(*v, held);
}

void ClockedMixer::setVolume(VoiceId id, float volume) {
  if (Voice* v = find(id)) {
    v->options.volume = clamp01(volume);
    volumeChanged(*v);
  }
}

void ClockedMixer::setLoop(VoiceId id, bool loop) {
  Voice* v = find(id);
  if (!v || v->options.loop == loop) return;
  // Turning a loop off mid-way lets the current pass finish.
  if (!loop && v->clip->length() > 0) v->elapsed = std::fmod(v->elapsed, v->clip->length());
  // A 2 s clip at 5 s elapsed now stands at 1 s, with 1 s left to play. The flag must change
  // before loopChanged(), because the hook reads it.
  v->options.loop = loop;
  loopChanged(*v);
}

bool ClockedMixer::isPlaying(VoiceId id) const {
  const Voice* v = find(id);
  return v && playing(*v);
}

bool ClockedMixer::isPaused(VoiceId id) const {
  const Voice* v = find(id);
  return v && v->paused;
}

double ClockedMixer::time(VoiceId id) const {
  const Voice* v = find(id);
  if (!v) return 0;
  double len = v->clip->length();
  if (len <= 0) return 0;
  return v->options.loop ? std::fmod(v->elapsed, len) : std::min(v->elapsed, len);
}

std::vector<VoiceInfo> ClockedMixer::voices() const {
  std::vector<VoiceInfo> out;
  for (auto& v : voices_)
    out.push_back({v.id, v.clip->name(), v.options.volume, v.options.loop,
                   v.options.ignoreTimeScale, v.paused, playing(v), time(v.id)});
  return out;
}

void ClockedMixer::update(double gameDt, double realDt, double timeScale) {
  frozen_ = timeScale <= 0;
  for (auto& v : voices_) {
    bool frozen = frozen_ && !v.options.ignoreTimeScale;
    if (frozen != v.timeFrozen) {
      bool wasHeld = v.paused || v.timeFrozen;
      v.timeFrozen = frozen;
      bool held = v.paused || v.timeFrozen;
      if (held != wasHeld) pauseSound(v, held);
    }
    if (!v.paused && !v.timeFrozen)
      v.elapsed += std::max(0.0, v.options.ignoreTimeScale ? realDt : gameDt);
  }
  // Runs backwards because release() erases from the vector, which shifts only entries already
  // visited. Held voices are exempt from the soundGoing() test, but not from runOut().
  for (std::size_t i = voices_.size(); i-- > 0;) {
    const Voice& v = voices_[i];
    if (runOut(v) || (!v.paused && !v.timeFrozen && !soundGoing(v))) release(i);
  }
}

void ClockedMixer::setMasterVolume(float volume) {
  master_ = clamp01(volume);
  for (auto& v : voices_) volumeChanged(v);
}

}  // namespace eng
