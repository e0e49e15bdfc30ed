// The sound mixer the sources play through: one process-wide current mixer (set by the app),
// an SDL_mixer backend for a real sound device and a simulated one for tests and headless runs.
// Both keep a clock per voice, so "is it still playing" means the same on each.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio_clip.h"

namespace eng {

using VoiceId = std::uint64_t;  // 0: no voice

struct VoiceOptions {
  float volume = 1;  // 0..1
  bool loop = false;
  // Real time instead of game time: keeps going while the game is paused (menu music).
  bool ignoreTimeScale = false;
};

// What a mixer can tell about one voice (what tests and ducking checks look at).
struct VoiceInfo {
  VoiceId id = 0;
  std::string clip;
  float volume = 0;  // as set, before the master volume
  bool loop = false;
  bool ignoreTimeScale = false;
  bool paused = false;
  bool playing = false;
  double time = 0;  // seconds into the clip
};

class AudioMixer {
 public:
  virtual ~AudioMixer() = default;

  virtual std::string_view backendName() const = 0;
  virtual bool isSimulated() const = 0;

  // Starts a voice at the clip's start; 0 when it cannot (no clip, backend failure - logged).
  virtual VoiceId play(std::shared_ptr<const AudioClip> clip, const VoiceOptions& options) = 0;
  virtual void stop(VoiceId id) = 0;
  virtual void setPaused(VoiceId id, bool paused) = 0;
  virtual void setVolume(VoiceId id, float volume) = 0;
  virtual void setLoop(VoiceId id, bool loop) = 0;
  // Started, not stopped, not paused and not run out (a looping voice never runs out).
  virtual bool isPlaying(VoiceId id) const = 0;
  virtual bool isPaused(VoiceId id) const = 0;
  // Seconds into the clip (within one pass for a looping voice); 0 for a voice that is gone.
  virtual double time(VoiceId id) const = 0;
  virtual std::vector<VoiceInfo> voices() const = 0;

  // Once a frame: game-time voices move on by the scaled frame time (and hold still while the
  // time scale is 0), the others by the real frame time. Voices that ran out are let go.
  virtual void update(double gameDt, double realDt, double timeScale) = 0;

  virtual void setMasterVolume(float volume) = 0;
  virtual float masterVolume() const = 0;

  // The mixer sources play through. When the app has set none, a simulated one.
  static AudioMixer& current();
  static std::shared_ptr<AudioMixer> currentShared();
  // Returns the previous one so a test can put it back.
  static std::shared_ptr<AudioMixer> setCurrent(std::shared_ptr<AudioMixer> mixer);
};

// Keeps every voice's clock; the backends add (or leave out) the actual sound.
class ClockedMixer : public AudioMixer {
 public:
  VoiceId play(std::shared_ptr<const AudioClip> clip, const VoiceOptions& options) override;
  void stop(VoiceId id) override;
  void setPaused(VoiceId id, bool paused) override;
  void setVolume(VoiceId id, float volume) override;
  void setLoop(VoiceId id, bool loop) override;
  bool isPlaying(VoiceId id) const override;
  bool isPaused(VoiceId id) const override;
  double time(VoiceId id) const override;
  std::vector<VoiceInfo> voices() const override;
  void update(double gameDt, double realDt, double timeScale) override;
  void setMasterVolume(float volume) override;
  float masterVolume() const override { return master_; }

 protected:
  struct Voice {
    VoiceId id = 0;
    std::shared_ptr<const AudioClip> clip;
    VoiceOptions options;
    bool paused = false;      // by the caller
    bool timeFrozen = false;  // a game-time voice while the time scale is 0
    double elapsed = 0;
    int channel = -1;  // the backend's
  };
  // The sound side of each event; a backend that cannot start a voice returns false.
  virtual bool startSound(Voice&) { return true; }
  virtual void stopSound(Voice&) {}
  virtual void pauseSound(Voice&, bool /*paused*/) {}
  virtual void volumeChanged(Voice&) {}
  virtual void loopChanged(Voice&) {}
  // Whether the sound is still going as far as the backend knows.
  virtual bool soundGoing(const Voice&) const { return true; }

  float gain(const Voice& v) const;
  bool runOut(const Voice& v) const;
  bool playing(const Voice& v) const;
  const Voice* find(VoiceId id) const;
  Voice* find(VoiceId id);
  void release(std::size_t index);

  std::vector<Voice> voices_;
  VoiceId nextId_ = 1;
  float master_ = 1;
  bool frozen_ = false;  // the time scale is 0
};

// No sound at all: only the clocks, for tests and headless runs.
class SimulatedMixer final : public ClockedMixer {
 public:
  std::string_view backendName() const override { return "simulated"; }
  bool isSimulated() const override { return true; }
};

enum class AudioBackend {
  Auto,  // the sound device through SDL_mixer, else (no device, the dummy driver) simulated
  Simulated,
};

// Never fails: without a usable sound device it says so in one info line and simulates.
std::shared_ptr<AudioMixer> createAudioMixer(AudioBackend backend = AudioBackend::Auto);

}  // namespace eng
