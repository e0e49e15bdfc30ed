/*
 * Renders game sounds as sample buffers by pure synthesis. A public function typically allocates a
 * fixed length with silence(), fills it from oscillators, noise and filters one sample at a time,
 * mixes in separately rendered notes through at(), adds echo or reverb, and hands the result to
 * finish(). A loop that assigns out[i] afresh has to come before any layer that is added, or it
 * would wipe that layer out. Oscillators, filters and phase counters carry state from sample to
 * sample, so samples must be computed in order. Two sustained sounds and the alarm loop skip
 * finish() and set their own ends and level.
 */
#include "effects.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "instruments.h"

namespace synth {

namespace {

// The length chosen here is the room a sound has for its tail as well as its notes, so callers ask
// for more time than the notes alone need.
Buffer silence(double seconds) {
  return Buffer(samplesFor(seconds), 0.0F);
}

double timeAt(std::size_t i) {
  return secondsOf(i);
}

// Square waves sound far louder than bells at the same peak, so loudness is capped as well.
constexpr double MAX_RMS = 0.25;

// Applies one gain to the whole buffer, the smaller of what the peak target and the loudness cap
// allow. A full-scale square wave has peak 1 and RMS 1, so for a target of 0.8 the gain is
// min(0.8, 0.25) = 0.25. A sparse bell with peak 1 and RMS 0.1 gets min(0.8, 2.5) = 0.8 and
// reaches its target.
void level(Buffer& b, double peak) {
  double p = peakOf(b);
  double sum = 0.0;
  for (float s : b) sum += double(s) * s;
  // The divisor is at least 1, so an empty buffer gives an RMS of 0 instead of 0/0.
  double rms = std::sqrt(sum / double(std::max<std::size_t>(1, b.size())));
  // A silent buffer is left alone, since both its peak and its RMS would be zero divisors.
  if (p > 0.0) scale(b, std::min(peak / p, MAX_RMS / rms));
}

// Every one-shot leaves here: short fades so neither end clicks, then levelled.
Buffer finish(Buffer b, double peak, double fadeOutSeconds = 0.02) {
  fadeIn(b, 0.001);
  fadeOut(b, fadeOutSeconds);
  // Levelling comes last because the fades may cut down the loudest sample; measured before them,
  // the final peak could fall short of the target.
  level(b, peak);
  return b;
}

void addReverb(Buffer& b, double room, double damping, double wet) {
  // The reverb reads from this copy while b is the destination, so its input is not changed under
  // it. The Reverb itself is local, so no tail leaks from one sound into the next.
  Buffer send = b;
  Reverb reverb(room, damping);
  reverb.process(send, b, wet);
}

// Places a rendered sound on the timeline: seconds become a sample offset, and gain sets its share
// of the mix. Absolute levels matter little here, because the finished mix is levelled afterwards;
// only the balance between layers survives.
void at(Buffer& dst, double seconds, const Buffer& src, double gain = 1.0) {
  mixInto(dst, src, samplesFor(seconds), gain);
}

// A short burst of band-passed noise: the grain that ice, fire and rubble are made of.
void grain(Buffer& dst, double onset, double seconds, double hz, double q, double amp,
           Noise& noise) {
  // A fresh filter for each grain means no ringing is carried over from the grain before.
  Svf band;
  band.set(hz, q);
  std::size_t start = samplesFor(onset), n = samplesFor(seconds);
  // A grain that would run past the end of dst is cut short, so callers may scatter onsets without
  // checking the length. When n is 0 the loop never runs, and the division by n below is not
  // reached.
  for (std::size_t j = 0; j < n && start + j < dst.size(); ++j) {
    double u = double(j) / n;
    // The square root pushes the hump towards the start: the level is already 0.75 a quarter of
    // the way through, then tapers slowly. It is zero at u = 0 and reaches zero again at u = 1, so
    // grains need no fades of their own.
    double env = std::sin(PI * std::sqrt(u)) * (1.0 - u);
    dst[start + j] += static_cast<float>(band.process(noise.white()).band * env * amp);
  }
}

// Two-tone coin: the classic short blip, then the ring a fourth above.
Buffer coin(int midi, double velocity) {
  Buffer out = silence(0.4);
  Oscillator osc(Wave::SQUARE);
  OnePoleLowPass tone;
  tone.setCutoff(6000.0);
  for (std::size_t i = 0; i < out.size(); ++i) {
    double t = timeAt(i);
    // One oscillator plays both notes, so the pitch jumps by five semitones at 55 ms without
    // restarting the wave.
    double hz = midiToHz(t < 0.055 ? midi : midi + 5);
    double amp = std::min(1.0, t / 0.001) * (t < 0.055 ? 0.8 : expDecay(t - 0.055, 0.1));
    out[i] = static_cast<float>(tone.process(osc.next(hz, 0.5)) * amp * velocity);
  }
  // Only a fade, no levelling: winGifts() gives each coin its own velocity, and levelling here
  // would flatten those differences.
  fadeOut(out, 0.02);
  return out;
}

}  // namespace

// Layers four bells and a sine sparkle, then reverb. Successive bells start 55 ms apart, and each
// is struck more softly but rings longer than the one before: velocity goes from 0.9 to 0.6, ring
// from 0.16 to 0.28.
Buffer pickUpAstro() {
  Buffer out = silence(0.9);
  // A bright major arpeggio that climbs as the astronaut is scooped up.
  const int notes[] = {88, 92, 95, 100};
  for (int k = 0; k < 4; ++k) {
    at(out, 0.055 * k, bell(midiToHz(notes[k]), 0.05, 0.9 - 0.1 * k, 3.5, 1.4, 0.16 + 0.04 * k));
  }
  Oscillator sparkle(Wave::SINE);
  for (std::size_t i = 0; i < out.size(); ++i) {
    double t = timeAt(i);
    // The sparkle waits 60 ms so that the first bell is heard alone; its sweep and decay are
    // measured from that moment.
    if (t < 0.06) continue;
    double hz = sweepExp(2600.0, 5400.0, t - 0.06, 0.3);
    // The tremolo factor swings between 0.2 and 1.0 thirty times a second, which makes the rising
    // tone glitter.
    double amp = 0.12 * expDecay(t - 0.06, 0.12) * (0.6 + 0.4 * std::sin(TWO_PI * 30.0 * t));
    out[i] += static_cast<float>(sparkle.next(hz) * amp);
  }
  addReverb(out, 0.5, 0.4, 0.6);
  return finish(out, 0.8, 0.1);
}

Buffer rocketChosen() {
  Buffer out = silence(1.2);
  Noise noise(11);
  Svf filter;
  Oscillator saw(Wave::SAW);
  // Engines spool up, cut out, and two confirming bells say "ready".
  for (std::size_t i = 0; i < out.size(); ++i) {
    double t = timeAt(i);
    // The two halves meet at 1.0 when t = 0.45, so the cut-out starts without a jump. The power of
    // 1.5 keeps the start low: halfway up, at 0.225 s, the level is only about 0.35.
    double env = t < 0.45 ? std::pow(t / 0.45, 1.5) : expDecay(t - 0.45, 0.06);
    filter.set(sweepExp(300.0, 4000.0, t, 0.5), 1.4);
    double roar = noise.white() * 0.9 + saw.next(sweepExp(90.0, 420.0, t, 0.5)) * 0.6;
    out[i] = static_cast<float>(filter.process(roar).low * env);
  }
  // The bells begin just after the engine cuts out at 0.45 s, so the falling roar does not mask
  // them for long. They are mixed in after the loop above, which assigns its samples.
  at(out, 0.46, bell(midiToHz(79), 0.05, 0.8, 2.0, 1.6, 0.22));
  at(out, 0.58, bell(midiToHz(84), 0.05, 0.9, 2.0, 1.6, 0.28));
  addReverb(out, 0.4, 0.5, 0.4);
  return finish(out, 0.8, 0.1);
}

// Nine bells start 45 ms apart, the last at 0.36 s and each a little stronger, while the noise
// sweep lasts a full second and so outlives the run.
Buffer switchDayNight() {
  Buffer out = silence(1.5);
  // A pentatonic run of bells through a rising-then-falling whoosh: the sky turning over.
  const int run[] = {72, 74, 76, 79, 81, 84, 86, 88, 91};
  for (int k = 0; k < 9; ++k) {
    at(out, 0.045 * k, bell(midiToHz(run[k]), 0.04, 0.55 + 0.03 * k, 3.5, 1.2, 0.3));
  }
  Noise noise(12);
  Svf band;
  for (std::size_t i = 0; i < out.size(); ++i) {
    double t = timeAt(i);
    // The squared sine below is back at zero when t = 1, so stopping there leaves no step, and
    // without the stop a second swell would begin.
    if (t > 1.0) break;
    double centre =
        t < 0.5 ? sweepExp(400.0, 5000.0, t, 0.5) : sweepExp(5000.0, 900.0, t - 0.5, 0.5);
    // Both sweeps pass through 5000 Hz at 0.5 s, so the filter turns round smoothly.
    band.set(centre, 2.0);
    double env = std::pow(std::sin(PI * t / 1.0), 2.0) * 0.5;
    out[i] += static_cast<float>(band.process(noise.white()).band * env);
  }
  addReverb(out, 0.75, 0.3, 0.6);
  return finish(out, 0.8, 0.15);
}

// Sums three layers in one loop: low-passed noise whose cutoff sinks, a falling sine boom, and
// random crackles. The sum is then overdriven and given reverb.
Buffer destroyEnemies() {
  Buffer out = silence(2.0);
  Noise noise(13);
  Svf body;
  Svf crackleFilter;
  crackleFilter.set(3500.0, 0.8);
  double boomPhase = 0.0, crackleAmp = 0.0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    double t = timeAt(i);
    body.set(sweepExp(6000.0, 150.0, t, 1.4), 0.7);
    double rumble = body.process(noise.white()).low;
    // Two decays are blended: the fast one gives the blast its punch, the slow one leaves a long
    // rumble behind it.
    double env = std::min(1.0, t / 0.003) * (0.6 * expDecay(t, 0.12) + 0.4 * expDecay(t, 0.6));
    // Phase is kept in cycles and grows by frequency over sample rate at each step. With a gliding
    // pitch, multiplying the current frequency by t would bend the pitch wrongly; adding up small
    // steps follows the glide exactly. The other swept sines here that have no Oscillator work the
    // same way.
    boomPhase += sweepExp(95.0, 28.0, t, 0.6) / SAMPLE_RATE;
    double boom = std::sin(TWO_PI * boomPhase) * expDecay(t, 0.35) * std::min(1.0, t / 0.002);
    // Debris: sparse crackles that thin out as the blast dies.
    if ((noise.white() + 1.0) * 0.5 < 0.004 * expDecay(t, 0.5))
      crackleAmp = noise.uniform(0.3, 1.0);
    // A crackle loses 0.3% per sample, which halves it in about 231 samples unless a new one
    // resets it.
    crackleAmp *= 0.997;
    double crackle = crackleFilter.process(noise.white()).band * crackleAmp * expDecay(t, 0.5);
    out[i] = static_cast<float>(1.3 * rumble * env + 0.9 * boom + crackle);
  }
  // Normalizing first fixes how hard the clipper is driven, whatever the layers add up to. Reverb
  // comes after the clipping so that its tail is not distorted along with the blast.
  normalize(out, 1.0);
  softClip(out, 2.2);
  addReverb(out, 0.6, 0.5, 0.3);
  return finish(out, 0.85, 0.3);
}

// One square oscillator steps through six notes of 45 ms each, holds the last until 0.27 s and
// lets it die away; the echo then repeats the run.
Buffer heartOn() {
  Buffer out = silence(0.5);
  // The classic power-up: a fast climbing arpeggio, each note sliding into place.
  const int notes[] = {72, 76, 79, 84, 88, 91};
  const double step = 0.045;
  Oscillator osc(Wave::SQUARE);
  OnePoleLowPass tone;
  tone.setCutoff(7000.0);
  for (std::size_t i = 0; i < out.size(); ++i) {
    double t = timeAt(i);
    // The cap holds the last note. Without it, t near 0.5 s would give index 11, far past the end
    // of the array.
    int k = std::min(5, static_cast<int>(t / step));
    // Each note starts 0.3 of a semitone flat and slides up over its step. At t = 0.1 s, k is 2
    // and frac is about 0.22, so the pitch is 79 - 0.3 * 0.78, or about 78.77. Once the last note
    // is held, frac stays at 1 and the pitch is steady.
    double frac = std::min(1.0, (t - k * step) / step);
    double midi = notes[k] - 0.3 * (1.0 - frac);
    double amp = std::min(1.0, t / 0.002) * (t < 0.27 ? 1.0 : expDecay(t - 0.27, 0.06));
    out[i] = static_cast<float>(tone.process(osc.next(midiToHz(midi), 0.5)) * amp);
  }
  echo(out, 0.09, 0.3, 0.35);
  return finish(out, 0.75, 0.04);
}

// Mixes a low-passed saw falling from 620 to 110 Hz with a short sine thump and a burst of dull
// noise.
Buffer heartOff() {
  Buffer out = silence(0.65);
  Noise noise(15);
  Oscillator saw(Wave::SAW);
  Svf filter;
  OnePoleLowPass thumpNoise;
  thumpNoise.setCutoff(800.0);
  double thumpPhase = 0.0;
  // A wobbling drop in pitch over a body blow.
  for (std::size_t i = 0; i < out.size(); ++i) {
    double t = timeAt(i);
    // The wobble scales the falling pitch by up to 6% either way, so it stays equally strong to
    // the ear as the pitch drops.
    double hz = sweepExp(620.0, 110.0, t, 0.45) * (1.0 + 0.06 * std::sin(TWO_PI * 28.0 * t));
    filter.set(sweepExp(3000.0, 400.0, t, 0.45), 1.2);
    double tone = filter.process(saw.next(hz)).low * std::min(1.0, t / 0.003) * expDecay(t, 0.25);
    thumpPhase += sweepExp(140.0, 60.0, t, 0.1) / SAMPLE_RATE;
    double thump = std::sin(TWO_PI * thumpPhase) * expDecay(t, 0.08) +
                   thumpNoise.process(noise.white()) * expDecay(t, 0.03) * 1.5;
    out[i] = static_cast<float>(tone + 0.8 * thump);
  }
  return finish(out, 0.8, 0.05);
}

// Three layers share one noise source: scattered grains, six jittered bells and a fading hiss.
// Changing how many values one layer draws also alters the random values of the layers after it.
Buffer ice() {
  Buffer out = silence(1.4);
  Noise noise(16);
  // Frost creeping over glass: dense high crackles early, thinning out.
  for (int k = 0; k < 80; ++k) {
    double u = (noise.white() + 1.0) * 0.5;
    // Squaring u crowds the grains towards the start: half of them begin before 0.225 s, although
    // onsets reach up to 0.9 s. Later grains are also quieter, down to 0.46 of their drawn level.
    double onset = 0.9 * u * u;
    grain(out, onset, noise.uniform(0.004, 0.015), noise.uniform(3000.0, 9500.0), 7.0,
          noise.uniform(0.4, 1.0) * (1.0 - 0.6 * onset), noise);
  }
  const double tinkles[] = {4186.0, 3136.0, 3520.0, 2637.0, 4699.0, 2093.0};
  for (int k = 0; k < 6; ++k) {
    // The jitter is at most 40 ms against a spacing of 100 ms, so the bells sound uneven but keep
    // their order.
    at(out, 0.03 + 0.1 * k + noise.uniform(0.0, 0.04),
       bell(tinkles[k], 0.02, 0.45 - 0.04 * k, 2.76, 1.5, 0.25));
  }
  OnePoleHighPass hiss;
  hiss.setCutoff(6000.0);
  for (std::size_t i = 0; i < out.size(); ++i) {
    double t = timeAt(i);
    out[i] += static_cast<float>(hiss.process(noise.white()) * 0.12 * std::min(1.0, t / 0.02) *
                                 expDecay(t, 0.35));
  }
  addReverb(out, 0.65, 0.2, 0.55);
  return finish(out, 0.8, 0.2);
}

Buffer spikeBall() {
  Buffer out = silence(0.4);
  Noise noise(17);
  Fm clank, overtone;
  double thudPhase = 0.0;
  // Iron on glass: an inharmonic clank, a small thud and the tick of the contact.
  for (std::size_t i = 0; i < out.size(); ++i) {
    double t = timeAt(i);
    // The FM index dies faster than the level, so the clank starts harsh and rings out purer. The
    // pitch starts 10% sharp, at 418 Hz, and settles on 380 Hz.
    double a = clank.next(380.0 * (1.0 + 0.1 * expDecay(t, 0.01)), 1.41, 3.0 * expDecay(t, 0.03)) *
               expDecay(t, 0.09);
    double b = overtone.next(1130.0, 2.76, 1.2) * expDecay(t, 0.05) * 0.4;
    thudPhase += sweepExp(110.0, 55.0, t, 0.06) / SAMPLE_RATE;
    double thud = std::sin(TWO_PI * thudPhase) * expDecay(t, 0.05) * 0.7;
    double tick = noise.white() * expDecay(t, 0.003) * 0.5;
    // The ramp covers the sum of the layers and lasts only half a millisecond: short enough to
    // keep the hit hard, long enough to start from zero.
    out[i] = static_cast<float>((a + b + thud + tick) * std::min(1.0, t / 0.0005));
  }
  return finish(out, 0.8, 0.05);
}

// Instruments are laid on a timeline where everything leads to 0.33 s. Snares every 50 ms grow
// from velocity 0.25 to 0.75, three short brass notes climb, and then the held note, chord,
// cymbal, kick and first bell land together.
Buffer newRocketUnlocked() {
  Buffer out = silence(2.0);
  Noise noise(18);
  // Drum roll into a brass arpeggio that lands on a held chord with bells on top.
  for (int k = 0; k < 6; ++k) at(out, 0.05 * k, snare(0.25 + 0.1 * k, noise), 0.6);
  const int lead[] = {67, 72, 76};
  for (int k = 0; k < 3; ++k) at(out, 0.11 * k, brass(midiToHz(lead[k]), 0.09, 0.8), 0.6);
  at(out, 0.33, brass(midiToHz(79), 0.9, 1.0), 0.6);
  for (int m : {60, 64, 67}) at(out, 0.33, brass(midiToHz(m), 0.9, 0.5), 0.5);
  const int sparkle[] = {84, 88, 91, 96};
  for (int k = 0; k < 4; ++k) at(out, 0.33 + 0.07 * k, bell(midiToHz(sparkle[k]), 0.04, 0.35), 0.6);
  at(out, 0.33, hatOpen(0.6, noise), 0.6);
  at(out, 0.33, kick(0.8), 0.6);
  addReverb(out, 0.65, 0.4, 0.45);
  return finish(out, 0.85, 0.3);
}

Buffer reverse() {
  Buffer out = silence(0.75);
  Oscillator saw(Wave::SAW), sq(Wave::SQUARE);
  Svf wah;
  // Up-and-back, then down-and-back: everything turning round.
  for (std::size_t i = 0; i < out.size(); ++i) {
    double t = timeAt(i);
    // Bend is in octaves: it rises to +1.3 and returns within 0.3 s, then dips to -1 and returns
    // by 0.6 s. The pitch therefore goes from 450 Hz to about 1108, back to 450, down to 225 and
    // home again. The min holds it at 450 Hz while the sound dies away.
    double bend = t < 0.3 ? 1.3 * std::sin(PI * t / 0.3)
                          : -1.0 * std::sin(PI * std::min(1.0, (t - 0.3) / 0.3));
    double hz = 450.0 * std::pow(2.0, bend);
    // The filter follows the note at three times its frequency, so the tone colour moves with the
    // pitch.
    wah.set(hz * 3.0, 2.0);
    double v = wah.process(saw.next(hz) * 0.7 + sq.next(hz * 0.5, 0.5) * 0.4).band;
    double amp = std::min(1.0, t / 0.01) * (t < 0.6 ? 1.0 : expDecay(t - 0.6, 0.04)) *
                 (0.75 + 0.25 * std::sin(TWO_PI * 24.0 * t));
    out[i] = static_cast<float>(v * amp);
  }
  return finish(out, 0.75, 0.05);
}

Buffer slowDown() {
  Buffer out = silence(1.4);
  Oscillator sq(Wave::SQUARE), sub(Wave::SINE);
  OnePoleLowPass tone;
  double tremolo = 0.0;
  // Pitch and pulse both run down, like a tape machine losing power.
  for (std::size_t i = 0; i < out.size(); ++i) {
    double t = timeAt(i);
    double hz = sweepExp(900.0, 120.0, t, 1.1);
    // The pulse rate changes from 18 to 2.5 Hz, so its phase is accumulated; pitch, pulse and
    // filter cutoff share the same 1.1 s run-down.
    tremolo += sweepExp(18.0, 2.5, t, 1.1) / SAMPLE_RATE;
    tone.setCutoff(sweepExp(4000.0, 500.0, t, 1.1));
    double v = tone.process(sq.next(hz, 0.5) * 0.6 + sub.next(hz) * 0.5);
    // The tremolo dips to 0.1 rather than 0, so the tone never drops out completely between
    // pulses.
    double amp = std::min(1.0, t / 0.005) * (t < 1.1 ? 1.0 : expDecay(t - 1.1, 0.08)) *
                 (0.55 + 0.45 * std::sin(TWO_PI * tremolo));
    out[i] = static_cast<float>(v * amp);
  }
  return finish(out, 0.75, 0.08);
}

Buffer teleport() {
  Buffer out = silence(1.3);
  Noise noise(21);
  Svf band;
  Oscillator warp(Wave::SINE);
  // A rising whoosh and a "wee-oo" warp tone through a sweeping flanger, then a bloop out.
  Buffer dry(out.size(), 0.0F);
  for (std::size_t i = 0; i < dry.size(); ++i) {
    double t = timeAt(i);
    // Beyond one second the sine turns negative, and raising a negative number to the power 1.5
    // gives NaN. The rest of dry stays zero.
    if (t > 1.0) break;
    double env = std::pow(std::sin(PI * t), 1.5);
    band.set(sweepExp(250.0, 7000.0, t, 0.8), 3.0);
    double whoosh = band.process(noise.white()).band * 1.2;
    double tone =
        warp.next(sweepExp(180.0, 2200.0, t, 0.8) * (1.0 + 0.08 * std::sin(TWO_PI * 14.0 * t)));
    dry[i] = static_cast<float>((whoosh + 0.45 * tone) * env);
  }
  for (std::size_t i = 0; i < out.size(); ++i) {
    double t = timeAt(i);
    // The delay swings between 1 and 6 ms, one and a half times a second, and is converted to a
    // fractional number of samples.
    double d = (1.0 + 5.0 * (0.5 + 0.5 * std::sin(TWO_PI * 1.5 * t))) * 0.001 * SAMPLE_RATE;
    double pos = double(i) - d;
    double delayed = 0.0;
    // Early samples have nothing to look back to, so their delayed part stays zero instead of
    // indexing before the buffer.
    if (pos >= 0.0) {
      std::size_t k = static_cast<std::size_t>(pos);
      double frac = pos - double(k);
      // Interpolates between the two neighbours of a fractional position. With i = 1000 and d =
      // 200.25, pos is 799.75, so the result is a quarter of dry[799] plus three quarters of
      // dry[800]. Rounding to whole samples would make the sweep audibly step.
      delayed = dry[k] * (1.0 - frac) + dry[std::min(k + 1, i)] * frac;
    }
    out[i] = static_cast<float>(dry[i] + 0.7 * delayed);
  }
  at(out, 0.8, bell(1760.0, 0.03, 0.5, 2.0, 2.0, 0.12));
  addReverb(out, 0.7, 0.4, 0.5);
  return finish(out, 0.8, 0.15);
}

// Three oscillators share one glide and an 8 Hz vibrato. The higher voice, at 930 against 620 Hz,
// has its vibrato shifted by 1.7 radians so that the voices waver against each other.
Buffer ufoEnter() {
  Buffer out = silence(1.7);
  Oscillator a(Wave::SINE), b(Wave::TRIANGLE), c(Wave::SINE);
  // The flying-saucer warble: fast vibrato, a second voice a fifth up, a ring-modulated edge.
  for (std::size_t i = 0; i < out.size(); ++i) {
    double t = timeAt(i);
    double glide = sweepExp(0.8, 1.0, t, 0.4);
    double hz = 620.0 * glide * (1.0 + 0.1 * std::sin(TWO_PI * 8.0 * t));
    double hz2 = 930.0 * glide * (1.0 + 0.1 * std::sin(TWO_PI * 8.0 * t + 1.7));
    double v = 0.7 * a.next(hz) + 0.25 * b.next(hz) + 0.35 * c.next(hz2);
    v *= 0.85 + 0.15 * std::sin(TWO_PI * 45.0 * t);
    double in = std::pow(std::sin(PI / 2.0 * std::min(1.0, t / 0.35)), 2.0);
    // The fade runs from 1.2 s to the end of the buffer at 1.7 s. The echo is added after it, so
    // repeats can still sound under the faded voice.
    double outFade =
        t < 1.2 ? 1.0 : std::pow(std::cos(PI / 2.0 * std::min(1.0, (t - 1.2) / 0.5)), 2.0);
    out[i] = static_cast<float>(v * in * outFade);
  }
  echo(out, 0.12, 0.3, 0.3);
  return finish(out, 0.7, 0.02);
}

// Three layers decay at different speeds: the noise burst goes first, then the falling zap, and
// the FM ring stays longest, fluttering at 60 Hz.
Buffer shieldImpact() {
  Buffer out = silence(0.6);
  Noise noise(23);
  Oscillator zap(Wave::SINE);
  Fm ring;
  Svf band;
  band.set(2500.0, 4.0);
  // Something bounces off the force field: a zap, a resonant ring and a crackle of energy.
  for (std::size_t i = 0; i < out.size(); ++i) {
    double t = timeAt(i);
    double z = zap.next(sweepExp(2400.0, 350.0, t, 0.12)) * expDecay(t, 0.06);
    double r = ring.next(520.0, 2.76, 2.0 * expDecay(t, 0.08)) * expDecay(t, 0.18) * 0.7 *
               (0.8 + 0.2 * std::sin(TWO_PI * 60.0 * t));
    double burst = band.process(noise.white()).band * expDecay(t, 0.02) * 1.5;
    out[i] = static_cast<float>((z + r + burst) * std::min(1.0, t / 0.0008));
  }
  addReverb(out, 0.4, 0.5, 0.3);
  return finish(out, 0.8, 0.08);
}

// The accompaniment is tied to the melody by time: chords enter at 0.36 and 0.86 s, exactly with
// the two long notes. Moving one of those notes means moving its chord too, and for the last one
// also the kick and cymbals.
Buffer levelCompleted() {
  Buffer out = silence(2.8);
  Noise noise(24);
  // Ta-ta-ta-taa ... ta-taaa: a brass fanfare over a tom roll, a crash and falling bells.
  struct N {
    int midi;
    double at, gate;
  };
  const N melody[] = {{72, 0.0, 0.1},  {76, 0.12, 0.1},  {79, 0.24, 0.1},
                      {84, 0.36, 0.3}, {79, 0.72, 0.11}, {84, 0.86, 1.3}};
  for (const N& n : melody) at(out, n.at, brass(midiToHz(n.midi), n.gate, 1.0), 0.5);
  for (int m : {60, 64, 67}) at(out, 0.36, brass(midiToHz(m), 0.3, 0.45), 0.45);
  for (int m : {60, 64, 67, 72}) at(out, 0.86, brass(midiToHz(m), 1.3, 0.5), 0.45);
  // Six toms rise from 110 to 170 Hz and grow louder, ending just before the long note at 0.36 s.
  for (int k = 0; k < 6; ++k) at(out, 0.06 * k, tom(110.0 + 12.0 * k, 0.4 + 0.06 * k), 0.5);
  at(out, 0.86, kick(1.0), 0.7);
  at(out, 0.86, hatOpen(1.0, noise), 0.5);
  // A second cymbal 10 ms later draws different noise, which thickens the crash instead of merely
  // doubling its level.
  at(out, 0.87, hatOpen(0.8, noise), 0.4);
  const int sparkle[] = {84, 88, 91, 96, 100};
  for (int k = 0; k < 5; ++k) at(out, 0.9 + 0.06 * k, bell(midiToHz(sparkle[k]), 0.04, 0.3), 0.6);
  addReverb(out, 0.7, 0.4, 0.45);
  return finish(out, 0.85, 0.35);
}

Buffer nearEnemyBonus() {
  Buffer out = silence(0.5);
  Noise noise(25);
  Svf band;
  // A close pass (swish) and the reward for it (ding-ding).
  for (std::size_t i = 0; i < out.size(); ++i) {
    double t = timeAt(i);
    // The half-sine envelope is back at zero after 0.1 s. The first bell starts at 0.07 s, so the
    // swish and the reward overlap slightly.
    if (t > 0.1) break;
    band.set(sweepExp(1500.0, 6000.0, t, 0.08), 2.0);
    out[i] = static_cast<float>(band.process(noise.white()).band * std::sin(PI * t / 0.1) * 0.6);
  }
  at(out, 0.07, bell(1568.0, 0.03, 0.8, 3.5, 1.3, 0.12));
  at(out, 0.14, bell(2093.0, 0.03, 0.9, 3.5, 1.3, 0.14));
  return finish(out, 0.75, 0.06);
}

// The shot comes first, then from 0.08 s a low thud and 45 noise grains over its tail.
Buffer ufoDestroyComet() {
  Buffer out = silence(0.9);
  Noise noise(26);
  Oscillator laser(Wave::SQUARE);
  // Pew, then the comet crumbles to gravel.
  for (std::size_t i = 0; i < out.size(); ++i) {
    double t = timeAt(i);
    if (t > 0.3) break;
    double v = laser.next(sweepExp(2800.0, 260.0, t, 0.2), 0.3);
    out[i] = static_cast<float>(v * std::min(1.0, t / 0.002) * expDecay(t, 0.1) * 0.6);
  }
  for (int k = 0; k < 45; ++k) {
    double u = (noise.white() + 1.0) * 0.5;
    // The power of 1.5 favours early onsets, between 0.08 and 0.68 s. The gain factor falls with
    // onset, from 1 to 0.22, so the rubble dies down.
    double onset = 0.08 + 0.6 * std::pow(u, 1.5);
    grain(out, onset, noise.uniform(0.01, 0.04), noise.uniform(500.0, 2500.0), 1.5,
          noise.uniform(0.3, 0.9) * (1.0 - (onset - 0.08) * 1.3), noise);
  }
  double phase = 0.0;
  for (std::size_t i = samplesFor(0.08); i < out.size(); ++i) {
    // Time is counted from the impact, so that sweep, decay and attack ramp all start at zero
    // there.
    double t = timeAt(i) - 0.08;
    phase += sweepExp(120.0, 50.0, t, 0.15) / SAMPLE_RATE;
    out[i] += static_cast<float>(std::sin(TWO_PI * phase) * expDecay(t, 0.09) *
                                 std::min(1.0, t / 0.002) * 0.6);
  }
  return finish(out, 0.8, 0.1);
}

// Saw, sub-octave sine and swirling noise fall together for 1.8 s and are cut off; the gulp covers
// the cut.
Buffer blackHole() {
  Buffer out = silence(2.2);
  Noise noise(27);
  Oscillator saw(Wave::SAW), sub(Wave::SINE);
  Svf low, swirlBand;
  double swirl = 0.0;
  // Everything spirals down, faster and faster, and is swallowed with a gulp.
  for (std::size_t i = 0; i < out.size(); ++i) {
    double t = timeAt(i);
    double hz = sweepExp(260.0, 35.0, t, 1.8);
    low.set(sweepExp(2500.0, 200.0, t, 1.8), 1.0);
    swirl += sweepExp(2.0, 14.0, t, 1.8) / SAMPLE_RATE;
    // The band centre falls and also sways by 35% at a rate that climbs from 2 to 14 Hz. That
    // growing rate is what makes the spiral seem to speed up.
    swirlBand.set(sweepExp(3000.0, 150.0, t, 1.8) * (1.0 + 0.35 * std::sin(TWO_PI * swirl)), 5.0);
    double env = std::min(1.0, t / 0.15) * (t < 1.8 ? 1.0 : expDecay(t - 1.8, 0.08));
    double v = low.process(saw.next(hz)).low * 0.7 + swirlBand.process(noise.white()).band * 1.4 +
               sub.next(hz * 0.5) * 0.5;
    out[i] = static_cast<float>(v * env);
  }
  double gulp = 0.0;
  // The gulp starts 20 ms before the main sound begins to collapse at 1.8 s, so no gap opens
  // between them.
  for (std::size_t i = samplesFor(1.78); i < out.size(); ++i) {
    double t = timeAt(i) - 1.78;
    gulp += sweepExp(300.0, 40.0, t, 0.1) / SAMPLE_RATE;
    out[i] += static_cast<float>(std::sin(TWO_PI * gulp) * expDecay(t, 0.08) *
                                 std::min(1.0, t / 0.002) * 0.6);
  }
  addReverb(out, 0.8, 0.4, 0.4);
  return finish(out, 0.85, 0.1);
}

// Each note is rendered into its own buffer with fresh oscillators, filter and envelope, then
// placed at its start time.
Buffer gameOver() {
  Buffer out = silence(2.6);
  // The sad trombone: four falling notes, each with a "wah", the last one wobbling and sagging.
  struct N {
    int midi;
    double at, gate;
  };
  const N notes[] = {{67, 0.0, 0.3}, {66, 0.38, 0.3}, {65, 0.76, 0.3}, {64, 1.14, 1.0}};
  for (const N& n : notes) {
    // The last note is recognised by its pitch, so another note of 64 in the table would wobble
    // and sag as well.
    bool last = n.midi == 64;
    // The extra 0.2 s leaves room for the 0.15 s release after the gate closes.
    Buffer voice = silence(n.gate + 0.2);
    Oscillator a(Wave::SAW), b(Wave::SAW, 1, 0.4);
    Svf wah;
    Adsr env{0.03, 0.1, 0.85, 0.15};
    for (std::size_t i = 0; i < voice.size(); ++i) {
      double t = timeAt(i);
      double hz = midiToHz(n.midi);
      if (last) {
        // The wobble fades in between 0.2 and 0.4 s, up to 2% either way. The next line lowers the
        // pitch by up to one semitone between 0.5 and 1 s; at 0.75 s it is half a semitone down, a
        // factor of about 0.97.
        hz *= 1.0 + 0.02 * std::clamp((t - 0.2) / 0.2, 0.0, 1.0) * std::sin(TWO_PI * 5.0 * t);
        hz *= std::pow(2.0, -std::clamp((t - 0.5) / 0.5, 0.0, 1.0) / 12.0);
      }
      double open =
          t < 0.15 ? sweepExp(400.0, 2200.0, t, 0.15) : sweepExp(2200.0, 700.0, t - 0.15, 0.3);
      wah.set(open, 2.2);
      double v = wah.process(0.5 * (a.next(hz) + b.next(hz * 1.004))).low;
      voice[i] = static_cast<float>(v * env.at(t, n.gate));
    }
    at(out, n.at, voice);
  }
  addReverb(out, 0.5, 0.5, 0.35);
  return finish(out, 0.8, 0.3);
}

Buffer winGifts() {
  Buffer out = silence(2.4);
  Noise noise(29);
  // A shower of coins that slows as the pile settles, then a bright ring.
  const int steps[] = {0, 2, 4, 5, 7, 12};
  const int count = 18;
  for (int k = 0; k < count; ++k) {
    // The power of 1.6 widens the gaps as k grows: before jitter, the first two coins are about 16
    // ms apart and the last two about 135 ms. The last coin starts by 1.5 s, ahead of the ring at
    // 1.72 s.
    double onset = 0.02 + 1.6 * std::pow(double(k) / count, 1.6) + noise.uniform(0.0, 0.02);
    // The bound of 6 has to match the number of entries in steps.
    at(out, onset, coin(83 + steps[noise.below(6)], noise.uniform(0.5, 0.9)), 0.7);
  }
  for (int m : {96, 100, 103}) at(out, 1.72, bell(midiToHz(m), 0.04, 0.35, 3.5, 1.2, 0.25));
  echo(out, 0.07, 0.25, 0.25);
  addReverb(out, 0.4, 0.5, 0.25);
  return finish(out, 0.8, 0.2);
}

// Runs a hum, three shimmer tones and a fizz for seven seconds in one loop. It bypasses finish(),
// so only its peak is set and the loudness cap is not applied.
Buffer shieldPowerUp() {
  const double length = 7.0;
  Buffer out = silence(length);
  Noise noise(31);
  Oscillator a(Wave::SAW), b(Wave::SAW, 1, 0.3);
  Oscillator s1(Wave::SINE), s2(Wave::SINE), s3(Wave::SINE);
  Svf band;
  OnePoleHighPass fizz;
  fizz.setCutoff(5000.0);
  double warble = 0.0;
  // A humming force field; in its last two seconds it warbles faster and faster, the way the
  // rocket's colours warn that the shield is running out.
  for (std::size_t i = 0; i < out.size(); ++i) {
    double t = timeAt(i);
    band.set(800.0 + 400.0 * std::sin(TWO_PI * 0.5 * t), 2.0);
    // Two saws 0.7 Hz apart drift in and out of step, which gives the hum a slow beat.
    double hum = band.process(a.next(110.0) + b.next(110.7)).band * 0.9;
    double shimmer = 0.15 * s1.next(440.0) * (0.6 + 0.4 * std::sin(TWO_PI * 0.7 * t)) +
                     0.12 * s2.next(660.5) * (0.6 + 0.4 * std::sin(TWO_PI * 1.1 * t + 1.0)) +
                     0.1 * s3.next(880.8) * (0.6 + 0.4 * std::sin(TWO_PI * 1.6 * t + 2.0));
    double f = fizz.process(noise.white()) * 0.05 * (0.7 + 0.3 * std::sin(TWO_PI * 3.3 * t));
    double v = hum + shimmer + f;
    if (t > 5.0) {
      warble += sweepLin(4.0, 14.0, t - 5.0, 2.0) / SAMPLE_RATE;
      // The dips deepen by 0.4 per second from zero at 5 s, so the warning creeps in without a
      // jump. They reach the 0.6 limit at 6.5 s, where the level swings between 0.4 and 1.
      double depth = std::min(0.6, (t - 5.0) * 0.4);
      v *= 1.0 - depth * (0.5 + 0.5 * std::sin(TWO_PI * warble));
    }
    double in = std::pow(std::sin(PI / 2.0 * std::min(1.0, t / 0.25)), 2.0);
    out[i] = static_cast<float>(v * in);
  }
  // Fading comes before normalizing, so the peak is measured on the final shape.
  fadeOut(out, 0.4);
  normalize(out, 0.65);
  return out;
}

// Chord voices, a low roar and crackle grains are summed first; one swell envelope then shapes the
// whole mix, so the layers brighten and dim together.
Buffer lightPowerUp() {
  const double length = 7.0;
  Buffer out = silence(length);
  Noise noise(32);
  // A warm glowing chord swells as the light spreads out, a small fire crackles inside it,
  // and it dims again as the light shrinks back.
  const int chord[] = {69, 73, 76, 81};
  for (int k = 0; k < 4; ++k) {
    // The saws start a quarter cycle apart from voice to voice, so their edges do not line up at
    // the first sample.
    Oscillator tri(Wave::TRIANGLE), saw(Wave::SAW, 1, 0.25 * k);
    Svf filter;
    double hz = midiToHz(chord[k]);
    for (std::size_t i = 0; i < out.size(); ++i) {
      double t = timeAt(i);
      double open =
          t < 1.5 ? sweepExp(400.0, 3500.0, t, 1.5)
                  : (t < length - 1.6 ? 3500.0 : sweepExp(3500.0, 400.0, t - (length - 1.6), 1.6));
      filter.set(open, 0.9);
      // Each voice drifts by 0.4% at its own rate, from 0.9 to 1.5 Hz, which keeps the chord
      // moving.
      double f = hz * (1.0 + 0.004 * std::sin(TWO_PI * (0.9 + 0.2 * k) * t));
      double v = filter.process(0.6 * tri.next(f) + 0.25 * saw.next(f * 1.003)).low;
      out[i] += static_cast<float>(v * 0.22);
    }
  }
  Svf roar;
  roar.set(300.0, 1.0);
  for (std::size_t i = 0; i < out.size(); ++i) {
    double t = timeAt(i);
    out[i] += static_cast<float>(roar.process(noise.white()).band * 0.15 *
                                 (0.7 + 0.3 * std::sin(TWO_PI * 0.37 * t)));
  }
  for (int k = 0; k < 80; ++k) {
    // Onsets end 0.8 s before the end, when the final dimming is already well under way.
    double onset = noise.uniform(0.3, length - 0.8);
    grain(out, onset, noise.uniform(0.002, 0.008), noise.uniform(1000.0, 4000.0), 2.0,
          noise.uniform(0.15, 0.4), noise);
  }
  for (std::size_t i = 0; i < out.size(); ++i) {
    double t = timeAt(i);
    double rise = std::pow(std::sin(PI / 2.0 * std::min(1.0, t / 1.2)), 2.0);
    // The fall reaches zero at the very end of the buffer, so no separate fade-out is needed. It
    // covers the same last 1.6 s in which the chord filters close.
    double fall =
        t < length - 1.6
            ? 1.0
            : std::pow(std::cos(PI / 2.0 * std::min(1.0, (t - (length - 1.6)) / 1.6)), 2.0);
    out[i] = static_cast<float>(out[i] * rise * fall);
  }
  normalize(out, 0.65);
  return out;
}

Buffer spikesWarningLoop() {
  // One second of alarm, hi-lo-hi-lo, made to repeat for as long as the spikes are close.
  const std::size_t loop = samplesFor(1.0);
  // The extra 0.3 s catches the echoes of the last beep, which ends after about 0.93 s and so
  // rings past the loop point.
  Buffer out = silence(1.3);
  const double beeps[][2] = {{0.0, 988.0}, {0.25, 740.0}, {0.5, 988.0}, {0.75, 740.0}};
  for (const auto& beep : beeps) {
    Buffer voice = silence(0.2);
    Oscillator sq(Wave::SQUARE), sine(Wave::SINE);
    OnePoleLowPass tone;
    tone.setCutoff(3500.0);
    Adsr env{0.004, 0.05, 0.8, 0.02};
    for (std::size_t i = 0; i < voice.size(); ++i) {
      double t = timeAt(i);
      double v = tone.process(sq.next(beep[1], 0.5) * 0.5 + sine.next(beep[1]) * 0.6);
      voice[i] = static_cast<float>(v * env.at(t, 0.16));
    }
    at(out, beep[0], voice);
  }
  echo(out, 0.125, 0.2, 0.2);
  // Folding follows the echo so that the tail is included, and levelling follows the folding
  // because overlapping the tail can change the peak. There are no fades here: they would leave a
  // dip at every repeat.
  foldLoop(out, loop);
  level(out, 0.7);
  return out;
}

Buffer buttonClick() {
  Buffer out = silence(0.08);
  Noise noise(41);
  Oscillator pop(Wave::SINE);
  OnePoleHighPass hp;
  hp.setCutoff(3000.0);
  for (std::size_t i = 0; i < out.size(); ++i) {
    double t = timeAt(i);
    // A sine dropping from 1800 to 700 Hz in 20 ms makes the pop, and a far shorter burst of
    // high-passed noise adds the edge.
    double v = pop.next(sweepExp(1800.0, 700.0, t, 0.02)) * expDecay(t, 0.012) +
               hp.process(noise.white()) * expDecay(t, 0.002) * 0.3;
    out[i] = static_cast<float>(v * std::min(1.0, t / 0.0005));
  }
  return finish(out, 0.6, 0.01);
}

Buffer buttonClickError() {
  Buffer out = silence(0.3);
  // Two low, slightly sour buzzes: "no".
  for (double onset : {0.0, 0.13}) {
    Buffer voice = silence(0.12);
    Oscillator a(Wave::SQUARE), b(Wave::SQUARE);
    OnePoleLowPass tone;
    tone.setCutoff(1800.0);
    Adsr env{0.003, 0.02, 0.9, 0.015};
    for (std::size_t i = 0; i < voice.size(); ++i) {
      double t = timeAt(i);
      // Squares at 150 and 158 Hz beat eight times a second, and their different pulse widths
      // roughen the tone further.
      double v = tone.process(0.5 * (a.next(150.0, 0.5) + b.next(158.0, 0.4)));
      voice[i] = static_cast<float>(v * env.at(t, 0.085));
    }
    at(out, onset, voice);
  }
  return finish(out, 0.6, 0.01);
}

namespace {

// A table-tennis ball: a hard tick and a short hollow ring.
Buffer ball(double hz, std::uint64_t seed) {
  Buffer out = silence(0.16);
  Noise noise(seed);
  OnePoleLowPass click;
  click.setCutoff(5000.0);
  for (std::size_t i = 0; i < out.size(); ++i) {
    double t = timeAt(i);
    // Both pitches are fixed, so the phase can be computed directly from t. The upper partial at
    // 2.1 times the base is not a whole multiple and fades sooner, which gives the hollow sound.
    double v = std::sin(TWO_PI * hz * t) * expDecay(t, 0.03) +
               std::sin(TWO_PI * hz * 2.1 * t) * expDecay(t, 0.012) * 0.3 +
               click.process(noise.white()) * expDecay(t, 0.002) * 0.4;
    out[i] = static_cast<float>(v * std::min(1.0, t / 0.0005));
  }
  return out;
}

}  // namespace

// Ping and pong differ in pitch, 1850 against 1400 Hz, and in noise seed. They share the level and
// fade, so they sound like one ball on two sides.
Buffer ping() {
  return finish(ball(1850.0, 43), 0.55, 0.02);
}

Buffer pong() {
  return finish(ball(1400.0, 44), 0.55, 0.02);
}

}  // namespace synth
