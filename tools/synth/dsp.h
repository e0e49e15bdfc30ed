// The synthesis kit every sound and tune of the game is built from: oscillators, envelopes,
// filters, FM, echo, reverb, mixing and loop helpers. Everything is deterministic: the only
// randomness is the seeded Noise generator, so the same code always writes the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace synth {

constexpr int SAMPLE_RATE = 44100;
constexpr double PI = 3.14159265358979323846;
constexpr double TWO_PI = 2.0 * PI;

using Buffer = std::vector<float>;

// Two channels of equal length.
struct Stereo {
  Buffer left;
  Buffer right;
  explicit Stereo(std::size_t frames = 0) : left(frames, 0.0F), right(frames, 0.0F) {}
  std::size_t frames() const { return left.size(); }
};

std::size_t samplesFor(double seconds);
double secondsOf(std::size_t samples);
// Equal-tempered pitch, A4 (MIDI 69) = 440 Hz.
double midiToHz(double midi);

// Seeded generator (splitmix64): the same seed gives the same noise on every machine.
class Noise {
 public:
  explicit Noise(std::uint64_t seed) : state_(seed) {}
  std::uint64_t nextBits();
  double white();  // uniform in [-1, 1)
  double uniform(double low, double high);
  int below(int n);  // 0 .. n-1

 private:
  std::uint64_t state_;
};

enum class Wave { SINE, SQUARE, SAW, TRIANGLE, NOISE };

// Phase-accumulating oscillator; square and saw are band-limited with polyBLEP so bright
// leads do not alias into whistles.
class Oscillator {
 public:
  explicit Oscillator(Wave wave, std::uint64_t noiseSeed = 1, double phase = 0.0)
      : wave_(wave), phase_(phase), noise_(noiseSeed) {}
  double next(double hz, double pulseWidth = 0.5);
  double phase() const { return phase_; }

 private:
  Wave wave_;
  double phase_;
  Noise noise_;
};

// Attack, decay, sustain level, release; the gate is how long the key is held.
struct Adsr {
  double attack = 0.005;
  double decay = 0.1;
  double sustain = 0.7;
  double release = 0.1;
  double at(double t, double gate) const;
  double length(double gate) const { return gate + release; }
};

double expDecay(double t, double tau);
// Exponential glide from `from` to `to` over `seconds`; holds `to` afterwards.
double sweepExp(double from, double to, double t, double seconds);
double sweepLin(double from, double to, double t, double seconds);

class OnePoleLowPass {
 public:
  void setCutoff(double hz);
  double process(double x);

 private:
  double a_ = 1.0;
  double y_ = 0.0;
};

class OnePoleHighPass {
 public:
  void setCutoff(double hz);
  double process(double x);

 private:
  OnePoleLowPass low_;
};

// Resonant state-variable filter (trapezoidal form, stable under fast cutoff sweeps).
class Svf {
 public:
  struct Out {
    double low, band, high;
  };
  void set(double hz, double q);
  Out process(double x);

 private:
  double g_ = 0.0, k_ = 1.0, a1_ = 0.0, a2_ = 0.0, a3_ = 0.0;
  double ic1_ = 0.0, ic2_ = 0.0;
};

// Two-operator FM: a sine carrier whose phase is pushed by a sine modulator.
class Fm {
 public:
  double next(double carrierHz, double ratio, double index);

 private:
  double carrier_ = 0.0;
  double modulator_ = 0.0;
};

// Feedback echo on a whole buffer; the buffer grows by nothing, so leave room for the tail.
void echo(Buffer& buffer, double delaySeconds, double feedback, double wet);
// Ping-pong echo from a mono send into a stereo bus.
void pingPongEcho(const Buffer& send, Stereo& out, double delaySeconds, double feedback,
                  double wet);

// A small comb/all-pass room, mono in, stereo out (added into `out`).
class Reverb {
 public:
  Reverb(double roomSize, double damping);
  void process(const Buffer& send, Stereo& out, double wet);
  void process(const Buffer& send, Buffer& out, double wet);

 private:
  struct Comb {
    std::vector<float> line;
    std::size_t pos = 0;
    double store = 0.0;
  };
  struct AllPass {
    std::vector<float> line;
    std::size_t pos = 0;
  };
  double feedback_;
  double damping_;
  Comb combs_[2][8];
  AllPass allPasses_[2][4];
  double run(int channel, double x);
};

void mixInto(Buffer& dst, const Buffer& src, std::size_t offset, double gain);
// Constant-power pan, -1 left .. +1 right.
void mixPanned(Stereo& dst, const Buffer& src, std::size_t offset, double gain, double pan);
double softClip(double x);
void softClip(Buffer& buffer, double drive);
double peakOf(const Buffer& buffer);
void scale(Buffer& buffer, double gain);
void normalize(Buffer& buffer, double peak);
void normalize(Stereo& stereo, double peak);
void fadeIn(Buffer& buffer, double seconds);
void fadeOut(Buffer& buffer, double seconds);

// Wraps everything past `length` back onto the start, so note and reverb tails that cross the
// end of a loop are heard at its beginning: the result is the loop's steady state.
void foldLoop(Buffer& buffer, std::size_t length);

// Plucked string (Karplus-Strong), seeded excitation.
Buffer pluck(double hz, double seconds, double brightness, double decay, Noise& noise);

}  // namespace synth
