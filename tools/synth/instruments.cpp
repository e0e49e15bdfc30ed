/*
 * Renders single notes and drum hits, each into a buffer of its own that the caller places in a
 * mix. Pitched voices with an Adsr take their length from env.length(gate), so the release after
 * the gate fits; the other sounds derive their length from gate or ring, or have a fixed one.
 * Velocity scales the result linearly. Noise is taken by reference, so successive hits continue
 * one random stream and differ from each other. Nothing is levelled here, and the caller has to
 * balance the parts.
 */
#include "instruments.h"

#include <algorithm>
#include <cmath>

namespace synth {

namespace {

double timeAt(std::size_t i) {
  return secondsOf(i);
}

}  // namespace

// A pulse wave and a quieter triangle at the same pitch run through one fixed low-pass filter and
// the envelope.
Buffer leadPulse(double hz, double gate, double velocity, double pulseWidth) {
  Adsr env{0.004, 0.12, 0.55, 0.12};
  Buffer out(samplesFor(env.length(gate)));
  Oscillator osc(Wave::SQUARE);
  Oscillator sub(Wave::TRIANGLE);
  Svf tone;
  tone.set(4200.0, 0.7);
  for (std::size_t i = 0; i < out.size(); ++i) {
    double t = timeAt(i);
    // Vibrato only on held notes, coming in after the attack like a player would.
    double depth = std::clamp((t - 0.18) / 0.25, 0.0, 1.0) * 0.006;
    double f = hz * (1.0 + depth * std::sin(TWO_PI * 5.5 * t));
    double v = 0.75 * osc.next(f, pulseWidth) + 0.35 * sub.next(f);
    out[i] = static_cast<float>(tone.process(v).low * env.at(t, gate) * velocity);
  }
  return out;
}

Buffer leadSoft(double hz, double gate, double velocity) {
  Adsr env{0.02, 0.2, 0.6, 0.25};
  Buffer out(samplesFor(env.length(gate)));
  Oscillator a(Wave::TRIANGLE), b(Wave::SQUARE);
  OnePoleLowPass tone;
  tone.setCutoff(2600.0);
  for (std::size_t i = 0; i < out.size(); ++i) {
    double t = timeAt(i);
    double depth = std::clamp((t - 0.25) / 0.3, 0.0, 1.0) * 0.005;
    double f = hz * (1.0 + depth * std::sin(TWO_PI * 4.8 * t));
    // The quiet square is tuned 0.2% sharp, so it beats slowly against the triangle and softens
    // the tone.
    double v = 0.8 * a.next(f) + 0.18 * b.next(f * 1.002, 0.5);
    out[i] = static_cast<float>(tone.process(v) * env.at(t, gate) * velocity);
  }
  return out;
}

// An FM note shaped by ring rather than gate: a longer gate only lengthens the buffer and does not
// hold the level. With gate 0.05 and ring 0.2 the buffer lasts 0.65 s.
Buffer bell(double hz, double gate, double velocity, double ratio, double index, double ring) {
  double length = std::max(gate, 0.05) + ring * 3.0;
  Buffer out(samplesFor(length));
  Fm fm;
  for (std::size_t i = 0; i < out.size(); ++i) {
    double t = timeAt(i);
    double amp = std::min(1.0, t / 0.002) * expDecay(t, ring);
    // The index decays faster than the level, so the strike is bright and what remains comes close
    // to a plain sine.
    double idx = index * expDecay(t, ring * 0.35);
    out[i] = static_cast<float>(fm.next(hz, ratio, idx) * amp * velocity);
  }
  // The decay has not reached zero when the buffer ends, and without this fade the cut would
  // click.
  fadeOut(out, 0.02);
  return out;
}

// The string model runs half a second past the gate; the high-pass takes out low rumble and the
// fade rounds off the end.
Buffer pluckNote(double hz, double gate, double velocity, Noise& noise) {
  Buffer out = pluck(hz, gate + 0.5, 0.55, 0.996, noise);
  OnePoleHighPass hp;
  hp.setCutoff(120.0);
  for (float& s : out) s = static_cast<float>(hp.process(s) * velocity);
  fadeOut(out, 0.15);
  return out;
}

Buffer bassSaw(double hz, double gate, double velocity, double brightness) {
  Adsr env{0.003, 0.15, 0.75, 0.06};
  Buffer out(samplesFor(env.length(gate)));
  Oscillator saw(Wave::SAW), sub(Wave::SINE);
  Svf filter;
  for (std::size_t i = 0; i < out.size(); ++i) {
    double t = timeAt(i);
    // Each note opens the filter and lets it close again. With brightness 0.5 the cutoff starts at
    // 1680 Hz and sinks towards 180 Hz.
    double cutoff = 180.0 + (400.0 + 2200.0 * brightness) * expDecay(t, 0.09);
    filter.set(cutoff, 1.1);
    // The sine bypasses the filter, so the fundamental stays solid after the saw has been
    // darkened.
    double v = filter.process(saw.next(hz)).low * 0.8 + 0.55 * sub.next(hz);
    out[i] = static_cast<float>(v * env.at(t, gate) * velocity);
  }
  return out;
}

Buffer bassRound(double hz, double gate, double velocity) {
  Adsr env{0.006, 0.25, 0.7, 0.1};
  Buffer out(samplesFor(env.length(gate)));
  Oscillator sq(Wave::SQUARE), sub(Wave::SINE);
  OnePoleLowPass tone;
  tone.setCutoff(700.0);
  for (std::size_t i = 0; i < out.size(); ++i) {
    double t = timeAt(i);
    // Only the square is filtered; the sine carries most of the weight, which keeps the tone
    // round.
    double v = tone.process(sq.next(hz, 0.5)) * 0.5 + 0.7 * sub.next(hz);
    out[i] = static_cast<float>(v * env.at(t, gate) * velocity);
  }
  return out;
}

// Sums three saws per chord note into out, then filters that sum in place. The second pass needs
// the complete sum, because a single filter serves the whole chord.
Buffer pad(const std::vector<double>& hz, double gate, double velocity, double cutoff,
           Noise& noise) {
  Adsr env{0.35, 0.5, 0.8, 0.7};
  Buffer out(samplesFor(env.length(gate)), 0.0F);
  // The offsets are deliberately uneven: -0.6% and +0.65% beat against the centre at different
  // rates.
  const double detune[3] = {-0.006, 0.0, 0.0065};
  for (double f : hz) {
    for (double d : detune) {
      // Random start phases keep the saws from all jumping together on the first sample, which
      // would sound like a hard attack.
      Oscillator osc(Wave::SAW, 1, (noise.white() + 1.0) * 0.5);
      for (std::size_t i = 0; i < out.size(); ++i)
        out[i] += static_cast<float>(osc.next(f * (1.0 + d)));
    }
  }
  Svf filter;
  // Dividing by the number of saws keeps big chords no hotter than small ones: four notes at
  // velocity 0.6 give 0.6 / 12 = 0.05. An empty chord counts as one note, so it yields silence
  // without a division by zero.
  double norm = velocity / (3.0 * std::max<std::size_t>(1, hz.size()));
  for (std::size_t i = 0; i < out.size(); ++i) {
    double t = timeAt(i);
    // The filter opens slowly with the swell and breathes a little while the chord is held.
    double c =
        cutoff * (0.55 + 0.45 * std::min(1.0, t / 0.6)) * (1.0 + 0.12 * std::sin(TWO_PI * 0.4 * t));
    filter.set(c, 0.8);
    out[i] = static_cast<float>(filter.process(out[i]).low * env.at(t, gate) * norm);
  }
  return out;
}

// Two saws 0.3% apart start at different phases; one envelope value drives both loudness and
// filter.
Buffer brass(double hz, double gate, double velocity) {
  Adsr env{0.03, 0.15, 0.8, 0.18};
  Buffer out(samplesFor(env.length(gate)));
  Oscillator a(Wave::SAW), b(Wave::SAW, 1, 0.37);
  Svf filter;
  for (std::size_t i = 0; i < out.size(); ++i) {
    double t = timeAt(i);
    double e = env.at(t, gate);
    // Brass gets brighter as it gets louder.
    filter.set(500.0 + 3500.0 * e, 0.9);
    double vib = 1.0 + 0.004 * std::clamp((t - 0.2) / 0.2, 0.0, 1.0) * std::sin(TWO_PI * 5.0 * t);
    double v = 0.5 * (a.next(hz * vib) + b.next(hz * vib * 1.003));
    out[i] = static_cast<float>(filter.process(v).low * e * velocity);
  }
  return out;
}

// A sine whose pitch falls quickly to 48 Hz, plus a brief click. Punch sets the height of the
// drop: at 1 it starts at 158 Hz, at 0 the pitch does not move.
Buffer kick(double velocity, double punch) {
  Buffer out(samplesFor(0.38));
  double phase = 0.0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    double t = timeAt(i);
    double f = 48.0 + 110.0 * punch * expDecay(t, 0.035);
    // The pitch changes, so phase is summed step by step; the click has a fixed pitch and can use
    // t directly.
    phase += f / SAMPLE_RATE;
    double body = std::sin(TWO_PI * phase) * expDecay(t, 0.16);
    double click = std::sin(TWO_PI * 1800.0 * t) * expDecay(t, 0.002) * 0.25;
    out[i] = static_cast<float>((body + click) * std::min(1.0, t / 0.0008) * velocity);
  }
  fadeOut(out, 0.05);
  return out;
}

Buffer snare(double velocity, Noise& noise) {
  Buffer out(samplesFor(0.28));
  Svf band;
  band.set(3200.0, 0.7);
  OnePoleHighPass hp;
  hp.setCutoff(900.0);
  double phase = 0.0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    double t = timeAt(i);
    phase += (185.0 + 60.0 * expDecay(t, 0.02)) / SAMPLE_RATE;
    double tone = std::sin(TWO_PI * phase) * expDecay(t, 0.05) * 0.6;
    // The band-pass gives the noise its colour and the high-pass then clears the lows, leaving
    // that range to the drum tone.
    double n = hp.process(band.process(noise.white()).band * 1.6) * expDecay(t, 0.075);
    out[i] = static_cast<float>((tone + n) * std::min(1.0, t / 0.0008) * velocity);
  }
  fadeOut(out, 0.03);
  return out;
}

Buffer clap(double velocity, Noise& noise) {
  Buffer out(samplesFor(0.3));
  Svf band;
  band.set(1400.0, 1.2);
  for (std::size_t i = 0; i < out.size(); ++i) {
    double t = timeAt(i);
    // Three quick hands and then the room.
    double env = 0.0;
    for (double onset : {0.0, 0.011, 0.022}) env = std::max(env, expDecay(t - onset, 0.006));
    // The room tail is switched on only after 30 ms, behind the last hand, and taking the larger
    // value keeps it from piling on top of the hands.
    env = std::max(env, 0.7 * expDecay(t - 0.03, 0.08) * (t > 0.03 ? 1.0 : 0.0));
    out[i] = static_cast<float>(band.process(noise.white()).band * 2.2 * env * velocity);
  }
  fadeIn(out, 0.0008);
  fadeOut(out, 0.03);
  return out;
}

// The very short decay is what sets it apart from hatOpen(), which rings longer and adds a
// resonant band.
Buffer hatClosed(double velocity, Noise& noise) {
  Buffer out(samplesFor(0.07));
  OnePoleHighPass hp;
  hp.setCutoff(7000.0);
  for (std::size_t i = 0; i < out.size(); ++i) {
    double t = timeAt(i);
    out[i] = static_cast<float>(hp.process(noise.white()) * expDecay(t, 0.014) * velocity);
  }
  fadeIn(out, 0.0005);
  fadeOut(out, 0.01);
  return out;
}

Buffer hatOpen(double velocity, Noise& noise) {
  Buffer out(samplesFor(0.35));
  OnePoleHighPass hp;
  hp.setCutoff(6500.0);
  Svf ring;
  ring.set(9000.0, 2.0);
  for (std::size_t i = 0; i < out.size(); ++i) {
    double t = timeAt(i);
    // Both filters get the same noise value, so the resonance colours the hiss instead of adding
    // an unrelated one.
    double n = noise.white();
    double v = hp.process(n) * 0.8 + ring.process(n).band * 0.4;
    out[i] = static_cast<float>(v * expDecay(t, 0.09) * velocity);
  }
  fadeIn(out, 0.0005);
  fadeOut(out, 0.05);
  return out;
}

Buffer shaker(double velocity, Noise& noise) {
  Buffer out(samplesFor(0.09));
  Svf band;
  band.set(6500.0, 0.9);
  for (std::size_t i = 0; i < out.size(); ++i) {
    double t = timeAt(i);
    // The 12 ms rise is slow for percussion and gives a soft swish instead of a hit.
    double env = std::min(1.0, t / 0.012) * expDecay(t, 0.025);
    out[i] = static_cast<float>(band.process(noise.white()).band * env * velocity);
  }
  fadeOut(out, 0.01);
  return out;
}

// Two fixed sines with no common low pitch and a very short decay read as a woody tick.
Buffer rim(double velocity) {
  Buffer out(samplesFor(0.08));
  for (std::size_t i = 0; i < out.size(); ++i) {
    double t = timeAt(i);
    double v = std::sin(TWO_PI * 1650.0 * t) * 0.6 + std::sin(TWO_PI * 520.0 * t) * 0.5;
    out[i] = static_cast<float>(v * expDecay(t, 0.012) * std::min(1.0, t / 0.0005) * velocity);
  }
  fadeOut(out, 0.01);
  return out;
}

// The pitch starts at 1.6 times hz and settles on it, so a 110 Hz tom begins at 176 Hz.
Buffer tom(double hz, double velocity) {
  Buffer out(samplesFor(0.4));
  double phase = 0.0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    double t = timeAt(i);
    phase += hz * (1.0 + 0.6 * expDecay(t, 0.04)) / SAMPLE_RATE;
    out[i] = static_cast<float>(std::sin(TWO_PI * phase) * expDecay(t, 0.14) *
                                std::min(1.0, t / 0.001) * velocity);
  }
  fadeOut(out, 0.05);
  return out;
}

}  // namespace synth
