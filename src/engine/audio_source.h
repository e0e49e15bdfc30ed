// Sound sources: a component that plays a clip (and one-shots over it) on the current mixer,
// following its object's life — it plays on its own when shown if playOnAwake and falls silent
// when hidden or destroyed.
#pragma once

#include <memory>
#include <vector>

#include "engine/audio_clip.h"
#include "engine/audio_mixer.h"
#include "engine/object.h"

namespace eng {

class World;

class AudioSource final : public Component {
  NIMBRA_COMPONENT(AudioSource)
 public:
  AudioSource() = default;
  // A copy has the same set-up and plays nothing yet.
  AudioSource(const AudioSource& o);

  std::shared_ptr<const AudioClip> clip;
  bool playOnAwake = true;
  // Plays on in real time while the game is paused (menu music); others hold still then.
  bool ignoreTimeScale = false;

  float volume() const { return volume_; }
  // 0..1; applies at once to what is playing (ducking), one-shots keep their scale.
  void setVolume(float volume);
  bool loop() const { return loop_; }
  void setLoop(bool loop);

  // From the clip's start (again, if it was playing). On a hidden or disabled source: logged,
  // nothing plays.
  void play();
  // Stops the clip and the one-shots.
  void stop();
  void pause();
  void unPause();
  void resume() { unPause(); }
  // The clip or a one-shot is sounding (not paused, not run out).
  bool isPlaying() const;
  bool isPaused() const { return paused_; }
  // Seconds into the clip; 0 when it is not playing.
  double time() const;
  // Plays `clip` over whatever plays, at volume() × volumeScale, without touching the clip.
  void playOneShot(std::shared_ptr<const AudioClip> clip, float volumeScale = 1);

  static void runStage(World& world, const std::vector<Ref<AudioSource>>& live);

 protected:
  void onLiveChanged(bool live) override;
  void onDestroyInWorld() override;

 private:
  struct OneShot {
    VoiceId id;
    float scale;
  };
  AudioMixer* mixer() const;
  VoiceOptions options(float scale) const;
  void prune();

  float volume_ = 1;
  bool loop_ = false;
  bool paused_ = false;
  // The mixer the voices were started on; when the app swaps mixers they are gone with it.
  std::weak_ptr<AudioMixer> mixer_;
  VoiceId main_ = 0;
  std::vector<OneShot> oneShots_;
};

}  // namespace eng
