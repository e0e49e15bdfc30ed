/*
 * Generates, shapes and mixes sound one sample at a time at SAMPLE_RATE. Oscillators, filters, FM
 * and the reverb carry state from call to call, so each voice needs its own object, stepped once
 * per sample in order. Envelopes and sweeps depend only on the time passed in. The buffer
 * functions work in place or add to an output, and the echoes, reverb and mixers stop at its end,
 * so callers must leave room for tails.
 */
#include "dsp.h"

#include <algorithm>
#include <cmath>

namespace synth {

// Rounds to the nearest sample, so a product that lands just below a whole number doesn't lose
// one. Negative times give 0.
std::size_t samplesFor(double seconds) {
  return static_cast<std::size_t>(std::llround(std::max(0.0, seconds) * SAMPLE_RATE));
}

double secondsOf(std::size_t samples) {
  return static_cast<double>(samples) / SAMPLE_RATE;
}

// Twelve steps double the frequency: note 60 gives 440 * 2^(-0.75), about 261.6 Hz. Fractions work
// as detuning.
double midiToHz(double midi) {
  return 440.0 * std::pow(2.0, (midi - 69.0) / 12.0);
}

// Unsigned overflow wraps by definition, so the sequence is the same on each platform. Changing a
// constant or shift changes the sounds that use noise.
std::uint64_t Noise::nextBits() {
  std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

double Noise::white() {
  // 53 random bits mapped to [0, 1), then to [-1, 1).
  double unit = static_cast<double>(nextBits() >> 11) * (1.0 / 9007199254740992.0);
  return unit * 2.0 - 1.0;
}

double Noise::uniform(double low, double high) {
  return low + (white() + 1.0) * 0.5 * (high - low);
}

// With n of 1 or less nothing is drawn, so the generator doesn't advance and later values stay
// where they were in the sequence.
int Noise::below(int n) {
  return n <= 1 ? 0 : static_cast<int>(nextBits() % static_cast<std::uint64_t>(n));
}

namespace {

// Residual that rounds off the corner of a step, spread over one sample either side.
double polyBlep(double t, double dt) {
  // t is the phase in [0, 1) and dt the phase step per sample. The value is -1 just after the wrap
  // and approaches +1 just before it. With dt of 0 neither branch is taken, which avoids a
  // division by zero.
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1.0;
  }
  if (t > 1.0 - dt) {
    t = (t - 1.0) / dt;
    return t * t + t + t + 1.0;
  }
  return 0.0;
}

}  // namespace

// Computes the value at the current phase and then advances, so the first sample uses the starting
// phase. Negative frequencies hold the phase still, and the step is limited to half a cycle.
double Oscillator::next(double hz, double pulseWidth) {
  double dt = std::clamp(hz / SAMPLE_RATE, 0.0, 0.5);
  double value = 0.0;
  switch (wave_) {
    case Wave::SINE:
      value = std::sin(TWO_PI * phase_);
      break;
    case Wave::SAW:
      // The saw falls at the wrap, so the correction is subtracted: at phase 0 it gives -1 + 1 =
      // 0, the middle of the jump.
      value = 2.0 * phase_ - 1.0 - polyBlep(phase_, dt);
      break;
    case Wave::SQUARE: {
      double pw = std::clamp(pulseWidth, 0.02, 0.98);
      value = phase_ < pw ? 1.0 : -1.0;
      value += polyBlep(phase_, dt);
      // The wave rises at phase 0 and falls at pw. The shift moves the falling edge to 0, where
      // polyBlep expects it, and the opposite direction needs the opposite sign.
      value -= polyBlep(std::fmod(phase_ + 1.0 - pw, 1.0), dt);
      break;
    }
    case Wave::TRIANGLE: {
      // The quarter-cycle shift makes the triangle start at 0 and rise, as the sine does. It has
      // corners but no jumps, so it gets no correction.
      double shifted = std::fmod(phase_ + 0.25, 1.0);
      value = 1.0 - 4.0 * std::fabs(shifted - 0.5);
      break;
    }
    case Wave::NOISE:
      value = noise_.white();
      break;
  }
  phase_ += dt;
  if (phase_ >= 1.0) phase_ -= std::floor(phase_);
  return value;
}

// Release starts from the level held at the gate, so a short note doesn't jump: with an attack of
// 0.005 and a gate of 0.0025 it falls from 0.5. Zero attack, decay or release skips its division.
double Adsr::at(double t, double gate) const {
  auto held = [this](double u) {
    if (u < attack) return u / attack;
    u -= attack;
    if (u < decay) {
      double rest = 1.0 - u / decay;
      return sustain + (1.0 - sustain) * rest * rest;
    }
    return sustain;
  };
  if (t < 0.0) return 0.0;
  if (t < gate) return held(t);
  double r = t - gate;
  if (r >= release) return 0.0;
  double rest = 1.0 - r / release;
  return held(gate) * rest * rest;
}

double expDecay(double t, double tau) {
  return t < 0.0 ? 0.0 : std::exp(-t / tau);
}

// Equal times give equal ratios: 200 to 800 passes 400 halfway. Both ends must be non-zero and of
// the same sign. A duration of 0 switches straight to the target.
double sweepExp(double from, double to, double t, double seconds) {
  if (t <= 0.0) return from;
  if (t >= seconds) return to;
  return from * std::pow(to / from, t / seconds);
}

double sweepLin(double from, double to, double t, double seconds) {
  if (t <= 0.0) return from;
  if (t >= seconds) return to;
  return from + (to - from) * t / seconds;
}

// Changes only the coefficient and keeps y_, so the cutoff can move during a sound.
void OnePoleLowPass::setCutoff(double hz) {
  a_ = 1.0 - std::exp(-TWO_PI * std::clamp(hz, 1.0, 0.49 * SAMPLE_RATE) / SAMPLE_RATE);
}

double OnePoleLowPass::process(double x) {
  y_ += a_ * (x - y_);
  return y_;
}

void OnePoleHighPass::setCutoff(double hz) {
  low_.setCutoff(hz);
}

// Returns what the low-pass removes. Until setCutoff is called the low-pass lets everything
// through, so this gives 0.
double OnePoleHighPass::process(double x) {
  return x - low_.process(x);
}

// Leaves the filter's state alone, so it can be called for each sample of a sweep. The upper clamp
// keeps tan away from its pole at half the sample rate; the floor on q limits k_ to 20.
void Svf::set(double hz, double q) {
  g_ = std::tan(PI * std::clamp(hz, 10.0, 0.45 * SAMPLE_RATE) / SAMPLE_RATE);
  k_ = 1.0 / std::max(q, 0.05);
  a1_ = 1.0 / (1.0 + g_ * (g_ + k_));
  a2_ = g_ * a1_;
  a3_ = g_ * a2_;
}

// v1 is the band output and v2 the low one. Both use the old state, so they must be computed
// before ic1_ and ic2_ change.
Svf::Out Svf::process(double x) {
  double v3 = x - ic2_;
  double v1 = a1_ * ic1_ + a2_ * v3;
  double v2 = ic2_ + a2_ * ic1_ + a3_ * v3;
  ic1_ = 2.0 * v1 - ic1_;
  ic2_ = 2.0 * v2 - ic2_;
  return {v2, v1, x - k_ * v1 - v2};
}

// index is the phase swing in radians, and 0 leaves a plain sine. The modulator follows the
// carrier by ratio, which keeps the timbre across pitches.
double Fm::next(double carrierHz, double ratio, double index) {
  double out = std::sin(TWO_PI * carrier_ + index * std::sin(TWO_PI * modulator_));
  carrier_ += carrierHz / SAMPLE_RATE;
  modulator_ += carrierHz * ratio / SAMPLE_RATE;
  carrier_ -= std::floor(carrier_);
  modulator_ -= std::floor(modulator_);
  return out;
}

// With feedback 0.5 and wet 0.4 the repeats have gains 0.4, 0.2, 0.1. Feedback must stay below 1
// in size for them to die away.
void echo(Buffer& buffer, double delaySeconds, double feedback, double wet) {
  std::size_t d = std::max<std::size_t>(1, samplesFor(delaySeconds));
  std::vector<double> line(d, 0.0);
  std::size_t pos = 0;
  for (float& s : buffer) {
    double delayed = line[pos];
    line[pos] = s + feedback * delayed;
    s = static_cast<float>(s + wet * delayed);
    pos = (pos + 1) % d;
  }
}

// Only the left line receives the send, and each line feeds the other, so repeats alternate
// starting on the left. The dry signal is not added.
void pingPongEcho(const Buffer& send, Stereo& out, double delaySeconds, double feedback,
                  double wet) {
  std::size_t d = std::max<std::size_t>(1, samplesFor(delaySeconds));
  std::vector<double> left(d, 0.0), right(d, 0.0);
  std::size_t pos = 0;
  std::size_t n = std::min(send.size(), out.frames());
  for (std::size_t i = 0; i < n; ++i) {
    double dl = left[pos], dr = right[pos];
    out.left[i] += static_cast<float>(wet * dl);
    out.right[i] += static_cast<float>(wet * dr);
    left[pos] = send[i] + feedback * dr;
    right[pos] = feedback * dl;
    pos = (pos + 1) % d;
  }
}

namespace {
// Lengths in samples, so a different SAMPLE_RATE would change the room. They differ so that the
// echoes don't coincide, and the spread sets the right channel apart from the left.
constexpr std::size_t COMB_TUNING[8] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
constexpr std::size_t ALLPASS_TUNING[4] = {556, 441, 341, 225};
constexpr std::size_t STEREO_SPREAD = 23;
constexpr double REVERB_INPUT_GAIN = 0.015;
}  // namespace

// Feedback ranges from 0.7 to 0.98, below 1, so the tail dies away even at full room size.
Reverb::Reverb(double roomSize, double damping)
    : feedback_(0.7 + 0.28 * std::clamp(roomSize, 0.0, 1.0)),
      damping_(0.4 * std::clamp(damping, 0.0, 1.0)) {
  for (int ch = 0; ch < 2; ++ch) {
    std::size_t spread = ch == 0 ? 0 : STEREO_SPREAD;
    for (int i = 0; i < 8; ++i) combs_[ch][i].line.assign(COMB_TUNING[i] + spread, 0.0F);
    for (int i = 0; i < 4; ++i) allPasses_[ch][i].line.assign(ALLPASS_TUNING[i] + spread, 0.0F);
  }
}

// Eight combs run side by side on the same input, then four all-passes in series smear their sum.
// Each call advances the channel's lines by one sample, and the stored average inside a comb dulls
// its repeats.
double Reverb::run(int channel, double x) {
  double input = x * REVERB_INPUT_GAIN;
  double sum = 0.0;
  for (Comb& c : combs_[channel]) {
    double out = c.line[c.pos];
    c.store = out * (1.0 - damping_) + c.store * damping_;
    c.line[c.pos] = static_cast<float>(input + c.store * feedback_);
    c.pos = (c.pos + 1) % c.line.size();
    sum += out;
  }
  for (AllPass& a : allPasses_[channel]) {
    double buffered = a.line[a.pos];
    a.line[a.pos] = static_cast<float>(sum + buffered * 0.5);
    a.pos = (a.pos + 1) % a.line.size();
    sum = buffered - sum;
  }
  return sum;
}

void Reverb::process(const Buffer& send, Stereo& out, double wet) {
  std::size_t n = std::min(send.size(), out.frames());
  for (std::size_t i = 0; i < n; ++i) {
    out.left[i] += static_cast<float>(wet * run(0, send[i]));
    out.right[i] += static_cast<float>(wet * run(1, send[i]));
  }
}

// Runs both channels and averages them into one.
void Reverb::process(const Buffer& send, Buffer& out, double wet) {
  std::size_t n = std::min(send.size(), out.size());
  for (std::size_t i = 0; i < n; ++i) {
    out[i] += static_cast<float>(wet * 0.5 * (run(0, send[i]) + run(1, send[i])));
  }
}

void mixInto(Buffer& dst, const Buffer& src, std::size_t offset, double gain) {
  // Must come before the subtraction below, which would wrap for an offset past the end. Source
  // samples beyond the destination are dropped.
  if (offset >= dst.size()) return;
  std::size_t n = std::min(src.size(), dst.size() - offset);
  for (std::size_t i = 0; i < n; ++i) dst[offset + i] += static_cast<float>(gain * src[i]);
}

void mixPanned(Stereo& dst, const Buffer& src, std::size_t offset, double gain, double pan) {
  // Maps pan to an angle from 0 to a quarter turn; the centre gives both sides about 0.707, whose
  // squares add up to 1.
  double angle = (std::clamp(pan, -1.0, 1.0) + 1.0) * PI / 4.0;
  mixInto(dst.left, src, offset, gain * std::cos(angle));
  mixInto(dst.right, src, offset, gain * std::sin(angle));
}

double softClip(double x) {
  return std::tanh(x);
}

void softClip(Buffer& buffer, double drive) {
  // Scales so that an input of 1 stays at 1: with drive 2, 0.5 becomes about 0.79. Drive must not
  // be 0.
  double norm = 1.0 / std::tanh(drive);
  for (float& s : buffer) s = static_cast<float>(std::tanh(drive * s) * norm);
}

double peakOf(const Buffer& buffer) {
  double peak = 0.0;
  for (float s : buffer) peak = std::max(peak, static_cast<double>(std::fabs(s)));
  return peak;
}

void scale(Buffer& buffer, double gain) {
  for (float& s : buffer) s = static_cast<float>(s * gain);
}

void normalize(Buffer& buffer, double peak) {
  double p = peakOf(buffer);
  // Silence has no peak to scale from and stays as it is.
  if (p > 0.0) scale(buffer, peak / p);
}

void normalize(Stereo& stereo, double peak) {
  // One gain for both channels preserves the stereo balance.
  double p = std::max(peakOf(stereo.left), peakOf(stereo.right));
  if (p > 0.0) {
    scale(stereo.left, peak / p);
    scale(stereo.right, peak / p);
  }
}

void fadeIn(Buffer& buffer, double seconds) {
  std::size_t n = std::min(buffer.size(), samplesFor(seconds));
  for (std::size_t i = 0; i < n; ++i) buffer[i] = static_cast<float>(buffer[i] * (double(i) / n));
}

void fadeOut(Buffer& buffer, double seconds) {
  std::size_t n = std::min(buffer.size(), samplesFor(seconds));
  std::size_t start = buffer.size() - n;
  for (std::size_t i = 0; i < n; ++i) {
    // Reaches exactly 0 on the last sample; over 4 samples the gains are 0.5625, 0.25, 0.0625, 0.
    double w = 1.0 - double(i + 1) / n;
    buffer[start + i] = static_cast<float>(buffer[start + i] * w * w);
  }
}

void foldLoop(Buffer& buffer, std::size_t length) {
  if (length == 0) return;
  // Tails longer than a round wrap repeatedly: with length 100, sample 250 is added at 50. A
  // buffer shorter than the loop is padded with silence.
  for (std::size_t i = length; i < buffer.size(); ++i) buffer[i % length] += buffer[i];
  buffer.resize(length, 0.0F);
}

Buffer pluck(double hz, double seconds, double brightness, double decay, Noise& noise) {
  Buffer out(samplesFor(seconds), 0.0F);
  // The two-point average delays by half a sample; take it off the loop so the pitch is true.
  double delay = std::max(2.0, SAMPLE_RATE / hz - 0.5);
  // Enough noise that both delayed reads start inside the buffer: at 441 Hz the delay is 99.5, the
  // seed 101, and the first reads are at 1.5 and 0.5.
  std::size_t seed = static_cast<std::size_t>(std::ceil(delay)) + 1;
  OnePoleLowPass tone;
  tone.setCutoff(200.0 + brightness * 12000.0);
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (i < seed) {
      out[i] = static_cast<float>(tone.process(noise.white()));
      continue;
    }
    double pos = double(i) - delay;
    // Reads between two samples, since the delay is rarely a whole number, and uses only samples
    // already written.
    auto at = [&](double p) {
      std::size_t k = static_cast<std::size_t>(p);
      double frac = p - double(k);
      return out[k] * (1.0 - frac) + out[k + 1 < i ? k + 1 : k] * frac;
    };
    // decay is the gain per trip round the string; the average also wears down high partials
    // faster than low ones.
    out[i] = static_cast<float>(decay * 0.5 * (at(pos) + at(pos - 1.0)));
  }
  return out;
}

}  // namespace synth
