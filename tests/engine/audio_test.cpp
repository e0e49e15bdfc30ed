// Sound: clips from PCM and files, playback on the simulated mixer in game and real time (pause,
// loop, one-shots, ducking), and the SDL backend falling back when there is no sound device.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio_mixer.h"
#include "engine/audio_source.h"
#include "engine/log.h"
#include "engine/world.h"
#include "scoped_env.h"

using namespace eng;

namespace {

// The folder name joins the run's random seed and the running test's name, so two tests of one run
// do not share files. It must be called from inside a test, since current_test_info() is null
// outside one. Removing the folder is left to the caller.
std::filesystem::path tempDir() {
  auto d = std::filesystem::temp_directory_path() /
           ("nimbra_audio_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
            "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
  std::filesystem::create_directories(d);
  return d;
}

// A minimal Ogg page: enough of the container for the length probe (the CRC is not checked).
void oggPage(std::vector<std::uint8_t>& out, std::uint64_t granule, std::uint32_t serial,
             const std::vector<std::uint8_t>& packet) {
  std::vector<std::uint8_t> p = {'O', 'g', 'g', 'S', 0, 0};
  for (int i = 0; i < 8; ++i) p.push_back(static_cast<std::uint8_t>(granule >> (8 * i)));
  for (int i = 0; i < 4; ++i) p.push_back(static_cast<std::uint8_t>(serial >> (8 * i)));
  p.insert(p.end(), 8, 0);  // sequence number, CRC
  p.push_back(1);
  // One segment whose single length byte is the packet's size, so a packet must stay under 255
  // bytes: the cast would wrap a longer one, and 255 itself means that the packet goes on. The
  // page header comes to 28 bytes.
  p.push_back(static_cast<std::uint8_t>(packet.size()));
  p.insert(p.end(), packet.begin(), packet.end());
  out.insert(out.end(), p.begin(), p.end());
}

// The first packet of a Vorbis stream, 30 bytes. The rate goes in low byte first, so 44100 becomes
// 44 AC 00 00; the zeros after it fill fields that no test here looks at.
std::vector<std::uint8_t> vorbisHead(std::uint8_t channels, std::uint32_t rate) {
  std::vector<std::uint8_t> h = {1, 'v', 'o', 'r', 'b', 'i', 's', 0, 0, 0, 0, channels};
  for (int i = 0; i < 4; ++i) h.push_back(static_cast<std::uint8_t>(rate >> (8 * i)));
  h.insert(h.end(), 14, 0);
  return h;
}

// The first packet of an Opus stream, 19 bytes. The pre-skip is split low byte first, so 312
// (0x0138) becomes 38 01. The rate field holds 44100 while the test expects a clip of 48000 Hz, so
// a probe that reported this field would fail.
std::vector<std::uint8_t> opusHead(std::uint8_t channels, std::uint16_t preSkip) {
  std::vector<std::uint8_t> h = {'O',
                                 'p',
                                 'u',
                                 's',
                                 'H',
                                 'e',
                                 'a',
                                 'd',
                                 1,
                                 channels,
                                 static_cast<std::uint8_t>(preSkip),
                                 static_cast<std::uint8_t>(preSkip >> 8),
                                 0x44,
                                 0xAC,
                                 0,
                                 0,
                                 0,
                                 0,
                                 0};
  return h;
}

TEST(AudioClips, PcmClipsHaveTheirLengthAndSurviveAFileRoundTrip) {
  // At 8000 Hz the tone is 2000 frames and the silence another 2000, so 4000 / 8000 gives 0.5 s.
  // Counting samples instead of frames would give 1.0 with these two channels.
  auto clip = PcmBuilder(8000, 2).tone(440, 0.25).silence(0.25).build("beep");
  EXPECT_DOUBLE_EQ(clip->length(), 0.5);
  EXPECT_EQ(clip->channels(), 2);
  EXPECT_EQ(clip->frequency(), 8000);

  auto path = tempDir() / "beep.wav";
  ASSERT_TRUE(clip->save(path.string()));
  std::string error;
  auto back = AudioClip::load(path.string(), &error);
  ASSERT_NE(back, nullptr) << error;
  EXPECT_EQ(back->name(), "beep");
  EXPECT_DOUBLE_EQ(back->length(), 0.5);
  EXPECT_EQ(back->channels(), 2);
  EXPECT_EQ(back->frequency(), 8000);
  EXPECT_EQ(back->bytes(), clip->bytes());
  EXPECT_NE(back->id(), clip->id());
  std::filesystem::remove_all(path.parent_path());
}

TEST(AudioClips, OggLengthComesFromTheContainer) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> head;
    std::uint64_t lastGranule;
    double length;
    int channels, rate;
  };
  // Vorbis counts granules at the stream's own rate: 88200 / 44100 = 2.0 s. Opus counts them at 48
  // kHz whatever the input rate, and the pre-skip comes off first: (144312 - 312) / 48000 = 3.0 s.
  const std::vector<Case> cases = {
      {"vorbis", vorbisHead(2, 44100), 88200, 2.0, 2, 44100},
      {"opus", opusHead(1, 312), 3 * 48000 + 312, 3.0, 1, 48000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint8_t> file;
    // Stream 7 opens the file and is the one measured. Its length has to come from its last page,
    // so the page with granule 1000 must be passed over, and so must the pages of stream 9.
    oggPage(file, 0, 7, c.head);
    oggPage(file, 1000, 7, std::vector<std::uint8_t>(40, 0x55));
    oggPage(file, 5, 9, std::vector<std::uint8_t>(10, 0));  // another stream's page
    oggPage(file, c.lastGranule, 7, std::vector<std::uint8_t>(30, 0x55));
    // The file ends on the other stream's page with its granule bits all set, which Ogg uses when
    // no packet ends on a page. A probe that took the file's last page without checking the serial
    // would get a wildly wrong length.
    oggPage(file, ~0ull, 9, std::vector<std::uint8_t>(3, 0));
    std::string error;
    auto clip = AudioClip::fromMemory("music", file, &error);
    ASSERT_NE(clip, nullptr) << error;
    EXPECT_EQ(clip->format(), AudioClip::Format::Ogg);
    EXPECT_DOUBLE_EQ(clip->length(), c.length);
    EXPECT_EQ(clip->channels(), c.channels);
    EXPECT_EQ(clip->frequency(), c.rate);
  }
}

TEST(AudioClips, BadInputSaysWhy) {
  std::vector<std::uint8_t> truncatedOgg;
  oggPage(truncatedOgg, 0, 1, vorbisHead(1, 22050));
  // Cuts inside the 28-byte page header, two bytes after the serial: the "OggS" mark is intact,
  // but the segment count and the packet are missing.
  truncatedOgg.resize(20);
  std::vector<std::uint8_t> flacInOgg;
  oggPage(flacInOgg, 0, 1, {0x7f, 'F', 'L', 'A', 'C', 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  std::vector<std::uint8_t> badRiff = {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E', 'x'};
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    const char* says;
  };
  const std::vector<Case> cases = {
      {"empty", {}, "empty"},
      {"text", {'h', 'e', 'l', 'l', 'o'}, "neither a WAV nor an OGG"},
      {"broken wav", badRiff, "not a readable WAV"},
      {"cut ogg", truncatedOgg, "not an Ogg stream"},
      {"flac in ogg", flacInOgg, "neither Vorbis nor Opus"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    EXPECT_EQ(AudioClip::fromMemory("x", c.bytes, &error), nullptr);
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
  }

  auto previous = setLogSink([](LogLevel, std::string_view) {});
  std::string error;
  EXPECT_EQ(AudioClip::load("/nonexistent/dir/sound.wav", &error), nullptr);
  EXPECT_NE(error.find("cannot open"), std::string::npos) << error;
  setLogSink(previous);

  // Three samples do not divide into two channels; zero channels and a rate of 10 Hz are refused
  // as well. These calls throw, while bad file contents return null with a message.
  EXPECT_THROW(AudioClip::fromSamples("x", {0, 0, 0}, 2, 22050), std::invalid_argument);
  EXPECT_THROW(AudioClip::fromSamples("x", {0}, 0, 22050), std::invalid_argument);
  EXPECT_THROW(AudioClip::fromSamples("x", {0}, 1, 10), std::invalid_argument);
}

// A world with one scene and a simulated mixer of its own as the current one.
struct AudioFixture : ::testing::Test {
  std::shared_ptr<SimulatedMixer> mixer = std::make_shared<SimulatedMixer>();
  // Members are initialised in the order they are declared, so this must stay below `mixer`, which
  // it installs. It stands above `world`, so the simulated mixer is current before the world is
  // built.
  std::shared_ptr<AudioMixer> previousMixer = AudioMixer::setCurrent(mixer);
  World world;
  Scene* scene = nullptr;
  std::vector<std::string> warnings;
  LogSink previousSink;
  // The tests count in frames of 1/60 s: this clip lasts 0.5 x 60 = 30 of them at normal speed,
  // and `quarter` lasts 0.25 x 60 = 15.
  std::shared_ptr<AudioClip> halfSecond = PcmBuilder(1000).silence(0.5).build("half");
  std::shared_ptr<AudioClip> quarter = PcmBuilder(1000).tone(100, 0.25).build("quarter");

  AudioFixture() {
    previousSink = setLogSink([this](LogLevel l, std::string_view t) {
      if (l >= LogLevel::Warning) warnings.emplace_back(t);
    });
    world.registerScene(0, "sound", [](Scene&) {});
    world.loadSceneAsync(0);
    world.step();
    scene = world.sceneByBuildIndex(0);
  }
  // Runs before the members are destroyed: the sink that points into `warnings` is taken out
  // first, and the world is then torn down with the previous mixer current again. `mixer` is
  // declared above `world`, so it outlives it.
  ~AudioFixture() override {
    setLogSink(previousSink);
    AudioMixer::setCurrent(previousMixer);
  }
  // Hides the object before adding the component, which puts off its waking until the clip and
  // playOnAwake are set. Otherwise it could wake with playOnAwake at its default, which
  // FollowsTheObjectsLife shows to be on.
  AudioSource& source(std::shared_ptr<AudioClip> clip = nullptr, const char* name = "Speaker") {
    Object& o = scene->createObject(name);
    o.setActive(false);
    auto& s = o.addComponent<AudioSource>();
    s.clip = std::move(clip);
    s.playOnAwake = false;
    o.setActive(true);
    return s;
  }
  void steps(int n) {
    for (int i = 0; i < n; ++i) world.step();
  }
};

using AudioPlayback = AudioFixture;

TEST_F(AudioPlayback, EndsWhenTheClipRunsOutInGameOrRealTime) {
  struct Case {
    bool ignoreTimeScale;
    double timeScale;
    int framesToEnd;  // 0: never
  };
  // Half a second is 30 frames. At scale 0.5 a frame brings 1/120 s of game time, hence 60; a
  // source that ignores the scale needs 30 at 0.5 and at 0 alike. In game time at scale 0 the
  // clock stands still.
  const std::vector<Case> cases = {
      {false, 1, 30}, {false, 0.5, 60}, {true, 0.5, 30}, {true, 0, 30}, {false, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.ignoreTimeScale ? "real" : "game") + " time, scale " +
                 std::to_string(c.timeScale));
    world.setTimeScale(c.timeScale);
    auto& s = source(halfSecond);
    s.ignoreTimeScale = c.ignoreTimeScale;
    s.play();
    EXPECT_TRUE(s.isPlaying());
    if (c.framesToEnd == 0) {
      steps(200);
      EXPECT_TRUE(s.isPlaying()) << "a paused game holds its sounds";
      EXPECT_DOUBLE_EQ(s.time(), 0);
      // Stopped by hand, as nothing else would end this voice and the check after the loop wants
      // the mixer empty.
      s.stop();
      continue;
    }
    steps(c.framesToEnd - 1);
    EXPECT_TRUE(s.isPlaying());
    // One frame short of the end. At scale 0.5, 59 frames of 1/120 s give 0.49167, which is 0.5 -
    // 0.5 / 60. After the last frame time() goes back to 0 instead of staying at the clip's
    // length.
    EXPECT_NEAR(s.time(), 0.5 - (c.ignoreTimeScale ? 1.0 : c.timeScale) / 60, 1e-9);
    steps(1);
    EXPECT_FALSE(s.isPlaying());
    EXPECT_DOUBLE_EQ(s.time(), 0);
  }
  EXPECT_TRUE(mixer->voices().empty());
}

TEST_F(AudioPlayback, PauseHaltsTheClock) {
  auto& s = source(halfSecond);
  s.play();
  steps(10);
  s.pause();
  EXPECT_FALSE(s.isPlaying());
  EXPECT_TRUE(s.isPaused());
  // These frames must not count: 10 of the clip's 30 were played before the pause, so 20 are left
  // after unPause(), 19 that still play and one that ends it.
  steps(100);
  EXPECT_NEAR(s.time(), 10 / 60.0, 1e-9);
  s.unPause();
  EXPECT_TRUE(s.isPlaying());
  steps(19);
  EXPECT_TRUE(s.isPlaying());
  steps(1);
  EXPECT_FALSE(s.isPlaying());

  // Play on a paused source starts over.
  s.play();
  steps(5);
  s.pause();
  s.play();
  EXPECT_TRUE(s.isPlaying());
  EXPECT_DOUBLE_EQ(s.time(), 0);
}

TEST_F(AudioPlayback, LoopKeepsPlayingUntilTurnedOff) {
  auto& s = source(halfSecond);
  s.setLoop(true);
  s.play();
  // 100 frames are 1.6667 s: three passes of 0.5 s, then 0.1667 s, or 10 frames, into the fourth.
  steps(100);
  EXPECT_TRUE(s.isPlaying());
  EXPECT_NEAR(s.time(), 100 / 60.0 - 1.5, 1e-9);
  s.setLoop(false);  // this pass still ends: 20 frames left of it
  steps(19);
  EXPECT_TRUE(s.isPlaying());
  steps(1);
  EXPECT_FALSE(s.isPlaying());
}

TEST_F(AudioPlayback, OneShotsOverlapAtTheirVolumeScaleAndFollowDucking) {
  auto& music = source(halfSecond, "Music");
  music.setLoop(true);
  music.setVolume(0.8f);
  music.play();
  music.playOneShot(quarter, 0.5f);
  steps(5);
  music.playOneShot(quarter, 0.5f);
  auto volumes = [&] {
    std::vector<float> v;
    for (auto& info : mixer->voices()) v.push_back(info.volume);
    return v;
  };
  // The source's own voice comes first, then the one-shots in the order they began. A one-shot's
  // volume is the source's times its scale, 0.8 x 0.5 = 0.4. Halving a float is exact here, so the
  // values can be compared with ==.
  EXPECT_EQ(volumes(), (std::vector<float>{0.8f, 0.4f, 0.4f}));
  EXPECT_EQ(mixer->voices()[0].clip, "half") << "one-shots leave the clip alone";

  music.setVolume(0.2f);  // ducked while something else speaks
  EXPECT_EQ(volumes(), (std::vector<float>{0.2f, 0.1f, 0.1f}));
  steps(10);  // the first one-shot ends at 15 frames
  EXPECT_EQ(mixer->voices().size(), 2u);
  // The second one-shot began at frame 5 and so ends at frame 20; the looping clip is what
  // remains.
  steps(5);
  EXPECT_EQ(mixer->voices().size(), 1u);

  auto& sfx = source(nullptr, "Sfx");
  sfx.playOneShot(quarter, 2);  // clipped to full volume
  EXPECT_TRUE(sfx.isPlaying()) << "a one-shot counts as playing";
  EXPECT_FLOAT_EQ(mixer->voices().back().volume, 1);
  // Paused before any step, so the one-shot has its full 15 frames left. The 30 steps that follow
  // use up none of them; after unPause() it plays for 14 and ends on the next.
  sfx.pause();
  steps(30);
  EXPECT_FALSE(sfx.isPlaying());
  sfx.unPause();
  steps(14);
  EXPECT_TRUE(sfx.isPlaying());
  steps(1);
  EXPECT_FALSE(sfx.isPlaying());

  music.playOneShot(quarter);
  music.stop();
  EXPECT_TRUE(mixer->voices().empty()) << "stop() takes the one-shots too";
}

TEST_F(AudioPlayback, FollowsTheObjectsLife) {
  Object& o = scene->createObject("Jingle");
  o.setActive(false);
  auto& s = o.addComponent<AudioSource>();
  s.clip = halfSecond;
  o.setActive(true);
  EXPECT_TRUE(s.isPlaying()) << "play on awake";
  steps(10);
  o.setActive(false);
  EXPECT_FALSE(s.isPlaying());
  EXPECT_TRUE(mixer->voices().empty());
  s.play();
  EXPECT_FALSE(s.isPlaying());
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("hidden"), std::string::npos) << warnings[0];
  o.setActive(true);
  EXPECT_DOUBLE_EQ(s.time(), 0) << "shown again: from the start";

  Object& copy = world.instantiate(o);
  EXPECT_EQ(mixer->voices().size(), 2u) << "the copy plays on awake with its own voice";
  world.destroy(copy);
  steps(1);
  EXPECT_EQ(mixer->voices().size(), 1u);

  // A new current mixer: the old voices are gone with the old one.
  auto other = std::make_shared<SimulatedMixer>();
  AudioMixer::setCurrent(other);
  // A voice belongs to the mixer it was started on and is not carried over, so the source reads as
  // stopped until play() gives it a voice on the current one.
  EXPECT_FALSE(s.isPlaying());
  s.play();
  EXPECT_EQ(other->voices().size(), 1u);
  AudioMixer::setCurrent(mixer);
}

// An environment variable set for one test and put back after it.
using Env = ScopedEnv;

TEST(AudioBackends, NoDeviceFallsBackToSimulatedWithOneInfoLine) {
  // SDL's dummy driver opens but makes no sound, while the unknown name cannot be opened. Both
  // must lead to the simulated mixer, so a successful open is not enough to count as a device.
  for (const char* driver : {"dummy", "no_such_driver"}) {
    SCOPED_TRACE(driver);
    Env env("SDL_AUDIODRIVER", driver);
    std::vector<std::pair<LogLevel, std::string>> lines;
    auto previous =
        setLogSink([&](LogLevel l, std::string_view t) { lines.emplace_back(l, std::string(t)); });
    auto m = createAudioMixer(AudioBackend::Auto);
    // Put back before the checks: the sink refers to the local `lines`, and a failing ASSERT
    // leaves the test at once.
    setLogSink(previous);
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->isSimulated());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].first, LogLevel::Info);
    EXPECT_NE(lines[0].second.find("simulated"), std::string::npos) << lines[0].second;
    // And it works as a mixer.
    VoiceId v = m->play(PcmBuilder(1000).silence(0.1).build("x"), {});
    EXPECT_TRUE(m->isPlaying(v));
  }
}

// SDL's "disk" driver writes the mix to a file in real time: the real backend without speakers.
TEST(AudioBackends, SdlMixerPlaysThroughTheDiskDriver) {
  auto dir = tempDir();
  Env driver("SDL_AUDIODRIVER", "disk");
  Env file("SDL_DISKAUDIOFILE", (dir / "out.raw").c_str());
  auto previous = setLogSink([](LogLevel, std::string_view) {});
  auto m = createAudioMixer(AudioBackend::Auto);
  setLogSink(previous);
  if (m->isSimulated()) GTEST_SKIP() << "this SDL has no disk driver";
  EXPECT_EQ(m->backendName(), "sdl_mixer");

  auto shortClip = PcmBuilder(22050).tone(440, 0.05).build("blip");
  std::vector<VoiceId> ids;
  // SDL_mixer starts with 8 channels by default, so twenty sounds at once need the backend to add
  // more instead of dropping voices.
  for (int i = 0; i < 20; ++i) ids.push_back(m->play(shortClip, {0.1f, false, true}));
  for (VoiceId id : ids) EXPECT_TRUE(m->isPlaying(id)) << "more voices than first channels";
  m->setPaused(ids[0], true);
  EXPECT_TRUE(m->isPaused(ids[0]));
  EXPECT_FALSE(m->isPlaying(ids[0]));
  m->stop(ids[1]);
  EXPECT_FALSE(m->isPlaying(ids[1]));

  // Real time passes; the clock and the device both have to agree it is over.
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // The clip lasts 0.05 s; the five-second limit turns a voice that does not end into a failed
  // check instead of a hang. A sleep may take longer than the 10 ms reported to update(), so the
  // mixer's clock can trail the device.
  while (m->isPlaying(ids[2]) && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    m->update(0.01, 0.01, 1);
  }
  EXPECT_FALSE(m->isPlaying(ids[2]));
  EXPECT_TRUE(m->isPaused(ids[0])) << "a paused voice waits";
  // The mixer goes first, because the disk driver keeps out.raw open in this folder while the
  // device is open.
  m.reset();
  std::filesystem::remove_all(dir);
}

// On a real device SDL_mixer plays its own decoded copy: a clip from a file lets go of its bytes
// then (and reads them again if asked), one made in memory keeps them.
TEST(AudioBackends, ATunePlayedOnADeviceIsHeldOnceByTheMixer) {
  auto dir = tempDir();
  Env driver("SDL_AUDIODRIVER", "disk");
  Env file("SDL_DISKAUDIOFILE", (dir / "out.raw").c_str());
  auto previous = setLogSink([](LogLevel, std::string_view) {});
  auto m = createAudioMixer(AudioBackend::Auto);
  setLogSink(previous);
  if (m->isSimulated()) GTEST_SKIP() << "this SDL has no disk driver";

  const auto tune = PcmBuilder(22050, 2).tone(440, 0.5).build("tune");
  const auto path = dir / "tune.wav";
  ASSERT_TRUE(tune->save(path.string()));
  struct Case {
    const char* what;
    std::shared_ptr<AudioClip> clip;
    bool fromFile;
  };
  const Case cases[] = {
      {"read when played", AudioClip::loadWhenPlayed(path.string()), true},
      {"read at once", AudioClip::load(path.string()), true},
      {"made in memory", PcmBuilder(22050).tone(660, 0.5).build("beep"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NE(c.clip, nullptr);
    const VoiceId v = m->play(c.clip, {0.1f, false, true});
    EXPECT_TRUE(m->isPlaying(v));
    EXPECT_EQ(c.clip->bytesLoaded(), !c.fromFile);
    EXPECT_TRUE(m->isPlaying(m->play(c.clip, {0.1f, false, true}))) << "again, from the chunk";
    EXPECT_EQ(c.clip->bytesLoaded(), !c.fromFile) << "the second play read nothing";
    // Comes last because bytes() loads the file again; called earlier, it would make the
    // bytesLoaded() checks above fail for the clips from a file.
    if (c.fromFile) {
      EXPECT_EQ(c.clip->bytes(), tune->bytes()) << "asked, it reads them again";
    }
    EXPECT_FALSE(c.clip->bytes().empty());
  }
  m.reset();
  std::filesystem::remove_all(dir);
}

}  // namespace

namespace {

// A PCM WAV of `frames` silent mono frames at 8 kHz, with an extra chunk before its data and the
// data chunk's size as given (a header may claim more than the file holds).
std::vector<std::uint8_t> wavWithListChunk(std::uint32_t frames, std::uint32_t claimedFrames) {
  auto put32 = [](std::vector<std::uint8_t>& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  std::vector<std::uint8_t> b = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
  b.insert(b.end(), {'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0, 1, 0});
  put32(b, 8000);
  put32(b, 16000);
  b.insert(b.end(), {2, 0, 16, 0});
  // The size field says 3 while 4 bytes follow. A reader that does not round up to an even size
  // would look for the next chunk one byte early and miss `data`.
  b.insert(b.end(), {'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0});  // odd size: padded
  b.insert(b.end(), {'d', 'a', 't', 'a'});
  // Two bytes a frame. Claiming 4000 frames while holding 2000 makes the header say 8000 bytes
  // over 4000 real ones, so the length must come out as 2000 / 8000 = 0.25 s, not 0.5.
  put32(b, claimedFrames * 2);
  b.insert(b.end(), static_cast<std::size_t>(frames) * 2, 0);
  const auto riff = static_cast<std::uint32_t>(b.size() - 8);
  for (int i = 0; i < 4; ++i) b[4 + i] = static_cast<std::uint8_t>(riff >> (8 * i));
  return b;
}

// Binary mode keeps bytes from being translated, and a file of the same name is replaced. The
// stream is a temporary, so it is closed by the end of the statement, before a test loads the
// file.
void writeFile(const std::filesystem::path& p, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(p, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

TEST(AudioClips, ATuneLoadedWhenPlayedKnowsItsLengthAtOnceAndReadsItsSoundOnFirstUse) {
  const auto dir = tempDir();
  struct Case {
    const char* name;
    std::vector<std::uint8_t> file;
    double length;
  };
  const std::vector<Case> cases = {
      {"pcm", PcmBuilder(8000, 2).tone(440, 0.5).build("t")->bytes(), 0.5},
      {"extra chunk before the data", wavWithListChunk(4000, 4000), 0.5},
      {"data cut short of its header", wavWithListChunk(2000, 4000), 0.25},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto path = dir / "tune.wav";
    writeFile(path, c.file);
    std::string error;
    auto now = AudioClip::load(path.string(), &error);
    auto later = AudioClip::loadWhenPlayed(path.string(), &error);
    ASSERT_NE(later, nullptr) << error;
    // Checked before anything asks for the sound: name, length, channels and rate must be known
    // without it. bytes() further down is the first use, and the flag turns true with it.
    EXPECT_FALSE(later->bytesLoaded());
    EXPECT_EQ(later->name(), "tune");
    EXPECT_DOUBLE_EQ(later->length(), c.length);
    ASSERT_NE(now, nullptr);
    EXPECT_DOUBLE_EQ(later->length(), now->length());
    EXPECT_EQ(later->channels(), now->channels());
    EXPECT_EQ(later->frequency(), now->frequency());
    EXPECT_EQ(later->bytes(), c.file);
    EXPECT_TRUE(later->bytesLoaded());
  }

  // A file that is not a plain PCM WAV loads at once, as load() does; a missing one fails as it.
  std::vector<std::uint8_t> ogg;
  oggPage(ogg, 0, 3, vorbisHead(1, 22050));
  oggPage(ogg, 22050, 3, std::vector<std::uint8_t>(20, 1));
  writeFile(dir / "tune.ogg", ogg);
  auto oggClip = AudioClip::loadWhenPlayed((dir / "tune.ogg").string());
  ASSERT_NE(oggClip, nullptr);
  EXPECT_TRUE(oggClip->bytesLoaded());
  EXPECT_DOUBLE_EQ(oggClip->length(), 1.0);
  auto previous = setLogSink([](LogLevel, std::string_view) {});
  std::string error;
  EXPECT_EQ(AudioClip::loadWhenPlayed((dir / "none.wav").string(), &error), nullptr);
  EXPECT_NE(error.find("cannot open"), std::string::npos) << error;
  EXPECT_EQ(AudioClip::load(dir.string(), &error), nullptr) << "a folder is not a sound";
  setLogSink(previous);
  std::filesystem::remove_all(dir);
}

TEST(AudioClips, ATuneWhoseFileIsGoneOrChangedByItsFirstUsePlaysNothingAndSaysSo) {
  const auto dir = tempDir();
  const auto path = dir / "tune.wav";
  std::vector<std::string> lines;
  auto previous = setLogSink([&](LogLevel, std::string_view t) { lines.emplace_back(t); });
  for (bool removed : {true, false}) {
    SCOPED_TRACE(removed ? "removed" : "changed");
    writeFile(path, PcmBuilder(8000, 1).tone(440, 0.5).build("t")->bytes());
    auto clip = AudioClip::loadWhenPlayed(path.string());
    ASSERT_NE(clip, nullptr);
    // The replacement also lasts 0.5 s but has another rate and two channels, so comparing lengths
    // alone would not reveal the change.
    if (removed)
      std::filesystem::remove(path);
    else
      writeFile(path, PcmBuilder(22050, 2).tone(440, 0.5).build("t")->bytes());
    lines.clear();
    EXPECT_TRUE(clip->bytes().empty());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("plays nothing"), std::string::npos) << lines[0];
    EXPECT_TRUE(clip->bytes().empty()) << "asked again, it does not read again";
    EXPECT_EQ(lines.size(), 1u);
    std::string error;
    EXPECT_FALSE(clip->save((dir / "copy.wav").string(), &error));
  }
  setLogSink(previous);
  std::filesystem::remove_all(dir);
}
