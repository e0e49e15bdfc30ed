#include "engine/audio_sdl.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <cmath>
#include <unordered_map>
#include <vector>

#include "engine/audio_mixer.h"
#include "engine/log.h"

namespace eng {
namespace {

bool g_deviceTaken = false;

class SdlMixer final : public ClockedMixer {
 public:
  SdlMixer() {
    g_deviceTaken = true;
    owner_.assign(static_cast<std::size_t>(Mix_AllocateChannels(-1)), 0);
  }
  ~SdlMixer() override {
    Mix_HaltChannel(-1);
    voices_.clear();
    for (auto& [id, c] : chunks_) Mix_FreeChunk(c.chunk);
    chunks_.clear();
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    g_deviceTaken = false;
  }
  SdlMixer(const SdlMixer&) = delete;
  SdlMixer& operator=(const SdlMixer&) = delete;

  std::string_view backendName() const override { return "sdl_mixer"; }
  bool isSimulated() const override { return false; }

  void update(double gameDt, double realDt, double timeScale) override {
    ClockedMixer::update(gameDt, realDt, timeScale);
    // Decoded sound of clips nobody holds any more (their voices are gone, so it is silent).
    for (auto it = chunks_.begin(); it != chunks_.end();) {
      if (it->second.clip.expired()) {
        Mix_FreeChunk(it->second.chunk);
        it = chunks_.erase(it);
      } else {
        ++it;
      }
    }
  }

 protected:
  bool startSound(Voice& v) override {
    Mix_Chunk* chunk = chunkFor(v.clip);
    if (!chunk) return false;
    int ch = freeChannel();
    Mix_Volume(ch, volume128(v));
    if (Mix_PlayChannel(ch, chunk, v.options.loop ? -1 : 0) < 0) {
      logWarning("sound: cannot play '" + v.clip->name() + "': " + Mix_GetError());
      return false;
    }
    owner_[static_cast<std::size_t>(ch)] = v.id;
    v.channel = ch;
    return true;
  }

  void stopSound(Voice& v) override {
    if (!owns(v)) return;
    Mix_HaltChannel(v.channel);
    owner_[static_cast<std::size_t>(v.channel)] = 0;
  }

  void pauseSound(Voice& v, bool paused) override {
    if (!owns(v)) return;
    if (paused)
      Mix_Pause(v.channel);
    else
      Mix_Resume(v.channel);
  }

  void volumeChanged(Voice& v) override {
    if (owns(v)) Mix_Volume(v.channel, volume128(v));
  }

  void loopChanged(Voice& v) override {
    // SDL_mixer cannot make a chunk that is playing loop; what it can do is end a loop after
    // the current pass, which is the case that matters (music that should stop at its end).
    if (!owns(v) || v.options.loop) return;
    double left = v.clip->length() - v.elapsed;
    Mix_ExpireChannel(v.channel, std::max(1, static_cast<int>(std::lround(left * 1000))));
  }

  bool soundGoing(const Voice& v) const override { return owns(v) && Mix_Playing(v.channel); }

 private:
  struct Cached {
    std::weak_ptr<const AudioClip> clip;
    Mix_Chunk* chunk = nullptr;
  };

  bool owns(const Voice& v) const {
    return v.channel >= 0 && static_cast<std::size_t>(v.channel) < owner_.size() &&
           owner_[static_cast<std::size_t>(v.channel)] == v.id;
  }

  int volume128(const Voice& v) const {
    return static_cast<int>(std::lround(gain(v) * MIX_MAX_VOLUME));
  }

  Mix_Chunk* chunkFor(const std::shared_ptr<const AudioClip>& clip) {
    auto it = chunks_.find(clip->id());
    if (it != chunks_.end()) return it->second.chunk;
    const auto& b = clip->bytes();
    Mix_Chunk* chunk = Mix_LoadWAV_RW(SDL_RWFromConstMem(b.data(), static_cast<int>(b.size())), 1);
    if (!chunk) {
      logWarning("sound: cannot decode '" + clip->name() + "': " + Mix_GetError());
      return nullptr;
    }
    chunks_[clip->id()] = {clip, chunk};
    // The chunk is the sound from now on (SDL_mixer converted it to the device's format).
    clip->releaseBytes();
    return chunk;
  }

  // A channel no voice holds; more channels when all are taken (one-shots overlap freely).
  int freeChannel() {
    for (std::size_t i = 0; i < owner_.size(); ++i)
      if (owner_[i] == 0 && !Mix_Playing(static_cast<int>(i))) return static_cast<int>(i);
    int before = static_cast<int>(owner_.size());
    int now = Mix_AllocateChannels(std::max(8, before * 2));
    owner_.resize(static_cast<std::size_t>(now), 0);
    return before;
  }

  std::vector<VoiceId> owner_;  // the voice on each channel, 0 for none
  std::unordered_map<std::uint64_t, Cached> chunks_;
};

}  // namespace

std::shared_ptr<AudioMixer> makeSdlMixer(std::string& why) {
  if (g_deviceTaken) {
    why = "the sound device is already open";
    return nullptr;
  }
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    why = std::string("no sound device (") + SDL_GetError() + ")";
    return nullptr;
  }
  const char* driver = SDL_GetCurrentAudioDriver();
  if (!driver || SDL_strcasecmp(driver, "dummy") == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    why = "no sound device (the dummy driver)";
    return nullptr;
  }
  // WAV always works; OGG and Opus only where the codecs are there.
  int codecs = Mix_Init(MIX_INIT_OGG | MIX_INIT_OPUS);
  if (!(codecs & MIX_INIT_OGG)) logDebug("sound: no OGG decoder; only WAV clips will play");
  if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
    why = std::string("no sound device (") + Mix_GetError() + ")";
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  logInfo(std::string("sound: playing through SDL_mixer on the '") + driver + "' driver");
  return std::make_shared<SdlMixer>();
}

}  // namespace eng
