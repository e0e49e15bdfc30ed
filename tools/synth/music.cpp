/*
 * Composes looping tunes and an end-screen jingle from text notation. Each function parses a chord
 * chart and a melody, derives bass and arpeggio lines from the same chords, and plays them with
 * drums into an Arrangement. That collects a dry stereo mix and two mono effect sends; finish()
 * then adds the effects, folds the tails and sets the level. Random variation comes from
 * generators created with fixed seeds inside each function, so tunes share no state. Within a tune
 * several parts draw from the same generator in turn, so the order of the calls is part of the
 * sound.
 */
#include "music.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "instruments.h"
#include "score.h"

namespace synth {

namespace {

// finish() applies the smaller of the two gains these limits allow. With a peak of 0.8 and an RMS
// of 0.25 they are 1.11 and 0.8, so 0.8 wins and the RMS lands on 0.2 with the peak at 0.64.
constexpr double MASTER_PEAK = 0.89;
constexpr double MASTER_RMS = 0.2;

// Where a part sits in the mix.
struct Send {
  // The tunes fill this by position, as {gain, pan, reverb, echo}, so reordering the fields would
  // silently remix them all. The sends are scaled by gain as well: {0.34, 0.12, 0.25, 0.22} feeds
  // the reverb at 0.34 * 0.25 = 0.085.
  double gain = 1.0;
  double pan = 0.0;
  double reverb = 0.0;
  double echo = 0.0;
};

// A loop of whole bars. Notes may ring past the end: their tails are folded back onto the
// start when the loop is finished, so it repeats without a seam.
class Arrangement {
 public:
  // The initialisers build on one another (beat length, loop length, buffers), and members are
  // initialised in the order they are declared below, so keep that order. The buffers are longer
  // than the loop by tailSeconds, to give late notes room to ring.
  Arrangement(double bpm, int bars, int beatsPerBar = 4, double tailSeconds = 6.0)
      : bars_(bars),
        beatsPerBar_(beatsPerBar),
        samplesPerBeat_(SAMPLE_RATE * 60.0 / bpm),
        loopFrames_(static_cast<std::size_t>(std::llround(bars * beatsPerBar * samplesPerBeat_))),
        dry_(loopFrames_ + samplesFor(tailSeconds)),
        reverbSend_(dry_.frames(), 0.0F),
        echoSend_(dry_.frames(), 0.0F) {}

  double secondsPerBeat() const { return samplesPerBeat_ / SAMPLE_RATE; }
  double beats() const { return double(bars_) * beatsPerBar_; }

  void play(const Buffer& voice, double beat, const Send& send) {
    // Rounded from the absolute beat, not added up step by step, so rounding errors do not build
    // up along the tune.
    std::size_t at = static_cast<std::size_t>(std::llround(beat * samplesPerBeat_));
    mixPanned(dry_, voice, at, send.gain, send.pan);
    if (send.reverb > 0.0) mixInto(reverbSend_, voice, at, send.gain * send.reverb);
    if (send.echo > 0.0) mixInto(echoSend_, voice, at, send.gain * send.echo);
  }

  // Plays a note line whose steps are `stepBeats` long, each note held for `legato` of its
  // written length.
  void notes(const std::vector<NoteEvent>& line, double stepBeats, double legato, const Send& send,
             const std::function<Buffer(double hz, double gate, double velocity)>& voice,
             Noise& feel) {
    // Only the start of a note is checked; it may well ring past the end. The small tolerance
    // catches a start that rounding has put just below the limit.
    for (const NoteEvent& n : line) {
      // A line longer than the loop would wrap round onto its own beginning.
      if (n.step * stepBeats >= beats() - 1e-9) {
        // With 16 bars of four beats and half-beat steps, step 127 is the last one allowed and 128
        // is refused.
        throw std::invalid_argument("a note starts after the end of the loop (step " +
                                    std::to_string(n.step) + ")");
      }
      // Two half-beat steps at 126 beats a minute with a legato of 0.9 give 2 * 0.5 * 0.476 * 0.9
      // = 0.43 s.
      double gate = n.length * stepBeats * secondsPerBeat() * legato;
      // One draw per note, so adding or removing a note shifts the velocities of everything played
      // after it with the same generator.
      double velocity = n.velocity * feel.uniform(0.88, 1.0);
      play(voice(midiToHz(n.midi), gate, velocity), n.step * stepBeats, send);
    }
  }

  // A drum lane: one bar, with a fill bar instead every `fillEvery` bars.
  void drums(std::string_view bar, std::string_view fill, int fillEvery, const Send& send,
             const std::function<Buffer(double velocity)>& hit, Noise& feel) {
    for (int b = 0; b < bars_; ++b) {
      // With fillEvery at 8 the fill lands on bars 8 and 16. Zero turns fills off, and testing it
      // first keeps the modulo from dividing by zero.
      bool useFill = fillEvery > 0 && (b + 1) % fillEvery == 0 && !fill.empty();
      std::vector<NoteEvent> hits = parseDrumLane(useFill ? fill : bar);
      // Counts only step characters, so others can be used as spacing. It has to agree with how
      // parseDrumLane numbers its steps, or the hits would drift within the bar.
      std::size_t steps = 0;
      for (char ch : (useFill ? fill : bar))
        steps += (ch == 'X' || ch == 'x' || ch == 'o' || ch == '.');
      // Worked out for each bar, so a fill may use a finer grid than the normal bar. Sixteen
      // characters in a four-beat bar give quarter-beat steps.
      double stepBeats = double(beatsPerBar_) / double(steps);
      for (const NoteEvent& h : hits) {
        play(hit(h.velocity * feel.uniform(0.9, 1.0)), b * beatsPerBar_ + h.step * stepBeats, send);
      }
    }
  }

  void pads(const std::vector<Chord>& chords, const Send& send, double cutoff, Noise& noise) {
    // Needs at least one chord. Comparing the end of the last chord with the loop length catches a
    // chart with a bar too many or too few.
    const Chord& last = chords.back();
    if (std::fabs(last.startBeat + last.beats - beats()) > 1e-9) {
      throw std::invalid_argument("the chord chart is not as long as the loop");
    }
    for (const Chord& c : chords) {
      // Lifts low roots by an octave: 48 becomes 60, while 53 stays. Any root from 41 up therefore
      // ends at 53 or higher, above the bass register.
      int root = c.root < 53 ? c.root + 12 : c.root;
      std::vector<double> hz;
      for (int i : c.intervals) hz.push_back(midiToHz(root + i));
      play(pad(hz, c.beats * secondsPerBeat(), 0.9, cutoff, noise), c.startBeat, send);
    }
  }

  // Call once, after all parts have been played: the mix is moved out at the end. The echo time is
  // given in beats so that it follows the tempo; 0.75 beats at 126 beats a minute is 0.36 s.
  Stereo finish(double room, double damping, double reverbWet, double echoBeats,
                double echoFeedback, double echoWet) {
    Reverb reverb(room, damping);
    // Both effects are added before the fold, so their tails wrap round to the start along with
    // the notes.
    reverb.process(reverbSend_, dry_, reverbWet);
    pingPongEcho(echoSend_, dry_, echoBeats * secondsPerBeat(), echoFeedback, echoWet);
    foldLoop(dry_.left, loopFrames_);
    foldLoop(dry_.right, loopFrames_);
    // A gentle master bus: level, round off the loudest peaks, then bring every tune to the
    // same loudness (the music player picks one at random, so they must sit alike).
    normalize(dry_, 1.0);
    // The clipping depends on the level, so the mix is normalised first; otherwise a tune with
    // more parts would be driven harder.
    softClip(dry_.left, 1.2);
    softClip(dry_.right, 1.2);
    double peak = std::max(peakOf(dry_.left), peakOf(dry_.right));
    double sum = 0.0;
    for (std::size_t i = 0; i < dry_.frames(); ++i) {
      sum += double(dry_.left[i]) * dry_.left[i] + double(dry_.right[i]) * dry_.right[i];
    }
    // The sum covers both channels, hence twice the frame count.
    double rms = std::sqrt(sum / double(2 * dry_.frames()));
    double gain = std::min(MASTER_PEAK / peak, MASTER_RMS / rms);
    scale(dry_.left, gain);
    scale(dry_.right, gain);
    return std::move(dry_);
  }

 private:
  int bars_;
  int beatsPerBar_;
  double samplesPerBeat_;
  std::size_t loopFrames_;
  Stereo dry_;
  Buffer reverbSend_;
  Buffer echoSend_;
};

}  // namespace

Stereo musicFirstPlanet() {
  // 126 beats a minute, 16 bars: 30.5 s.
  Arrangement song(126.0, 16);
  Noise feel(101);
  const auto chords =
      parseChordChart("C | G | Am | F | C | G | F G | G | Am | F | C | G | Am | F | G | G", 4);
  // Eight tokens a bar at half a beat each fill the four beats. The token count and the step
  // passed to notes() have to change together.
  const auto melody = parseNoteLine(
      "E5 ~ D5 E5 G5 ~ E5 ~ | D5 ~ B4 ~ G4 ~ - - | C5 ~ E5 ~ A5 ~ G5 E5 | F5 ~ ~ ~ A5 ~ G5 F5 |"
      "E5 ~ D5 E5 G5 ~ C6 ~ | B5 ~ G5 ~ D5 ~ - - | A5 ~ G5 F5 D5 ~ B4 D5 | G5 ~ ~ ~ ~ ~ - - |"
      "A4 ~ C5 ~ E5 ~ A5 ~ | G5 ~ F5 ~ C5 ~ A4 ~ | G4 ~ C5 ~ E5 ~ G5 ~ | F5 ~ E5 ~ D5 ~ B4 ~ |"
      "C5 ~ E5 ~ A5 ~ B5 C6 | A5 ~ ~ ~ F5 ~ A5 ~ | G5 ~ F5 ~ E5 ~ D5 ~ | B4 ~ D5 ~ G5 ~ - -");
  song.notes(
      melody, 0.5, 0.9, {0.34, 0.12, 0.25, 0.22},
      [](double hz, double gate, double v) { return leadPulse(hz, gate, v, 0.25); }, feel);
  const auto bass = applyPattern("1 ~ 1 8 1 ~ 5 ~", 16, chords, 4, 36, PatternMode::DEGREES);
  song.notes(
      bass, 0.5, 0.8, {0.5, 0.0, 0.04, 0.0},
      [](double hz, double gate, double v) { return bassSaw(hz, gate, v, 0.45); }, feel);
  // Sixteen tokens a bar, so this line is played in quarter-beat steps.
  const auto arp =
      applyPattern("0 1 2 3 4 3 2 1 0 1 2 3 4 3 2 1", 16, chords, 4, 60, PatternMode::INDEX);
  Noise strings(102);
  // The generator is captured by reference so that its noise runs on from pluck to pluck instead
  // of starting over with each note.
  song.notes(
      arp, 0.25, 1.0, {0.12, -0.4, 0.3, 0.0},
      [&strings](double hz, double gate, double v) { return pluckNote(hz, gate, v, strings); },
      feel);
  Noise padNoise(103);
  song.pads(chords, {0.2, 0.2, 0.5, 0.0}, 1800.0, padNoise);
  Noise kit(104);
  song.drums(
      "X.......x.x.....", "X.......x.x.x.x.", 8, {0.62, 0.0, 0.05, 0.0},
      [](double v) { return kick(v); }, feel);
  song.drums(
      "....x.......x...", "....x.......x.xx", 8, {0.3, 0.05, 0.2, 0.0},
      [&kit](double v) { return snare(v, kit); }, feel);
  // The fill leaves its last five steps empty, making room for the extra kick and snare hits in
  // the same bars.
  song.drums(
      "x.o.x.o.x.o.x.oo", "x.o.x.o.x.o.....", 8, {0.16, 0.3, 0.1, 0.0},
      [&kit](double v) { return hatClosed(v, kit); }, feel);
  // Step 14 of 16 falls on beat 3.5, just before the next bar. The empty fill and the zero mean
  // that all bars are alike.
  song.drums(
      "..............x.", "", 0, {0.08, 0.3, 0.15, 0.0},
      [&kit](double v) { return hatOpen(v, kit); }, feel);
  return song.finish(0.75, 0.45, 0.9, 0.75, 0.35, 0.5);
}

Stereo musicSecondPlanet() {
  // 140 beats a minute, 16 bars: 27.4 s.
  Arrangement song(140.0, 16);
  Noise feel(201);
  const auto chords = parseChordChart(
      "Dm | Dm | Bb | C | Dm | Dm | Bb | C | Gm | Bb | Dm | A | Gm | Bb | C | A", 4);
  const auto melody = parseNoteLine(
      "D5 ~ F5 ~ A5 ~ G5 F5 | E5 ~ D5 ~ A4 ~ ~ ~ | Bb4 ~ D5 ~ F5 ~ E5 D5 | C5 ~ E5 ~ G5 ~ ~ ~ |"
      "A5 ~ G5 F5 E5 ~ F5 ~ | D5 ~ ~ ~ A4 ~ D5 ~ | F5 ~ D5 ~ Bb5 ~ A5 G5 | E5 ~ ~ ~ C5 ~ E5 ~ |"
      "G5 ~ Bb5 ~ D6 ~ Bb5 G5 | F5 ~ D5 ~ Bb4 ~ D5 ~ | A5 ~ F5 ~ D5 ~ F5 A5 | C#6 ~ ~ ~ A5 ~ E5 ~ |"
      "D6 ~ Bb5 ~ G5 ~ Bb5 ~ | D6 ~ C6 ~ Bb5 ~ A5 ~ | G5 ~ E5 ~ C5 ~ E5 G5 | A5 ~ ~ ~ E5 ~ C#5 ~");
  song.notes(
      melody, 0.5, 0.95, {0.42, -0.1, 0.3, 0.3},
      [](double hz, double gate, double v) { return bell(hz, gate, v, 2.0, 1.8, 0.45); }, feel);
  // The same melody again, an octave lower because the frequency is halved. It takes fresh draws
  // from feel, so the two layers differ slightly in velocity from note to note.
  song.notes(
      melody, 0.5, 0.85, {0.14, 0.15, 0.2, 0.0},
      [](double hz, double gate, double v) { return leadSoft(hz * 0.5, gate, v); }, feel);
  const auto bass = applyPattern("1 8 1 8 1 8 1 8", 16, chords, 4, 36, PatternMode::DEGREES);
  song.notes(
      bass, 0.5, 0.7, {0.5, 0.0, 0.03, 0.0},
      [](double hz, double gate, double v) { return bassSaw(hz, gate, v, 0.8); }, feel);
  const auto arp =
      applyPattern("0 - 2 - 1 - 3 - 0 - 2 - 4 - 3 -", 16, chords, 4, 62, PatternMode::INDEX);
  Noise strings(202);
  song.notes(
      arp, 0.25, 1.0, {0.13, 0.45, 0.35, 0.1},
      [&strings](double hz, double gate, double v) { return pluckNote(hz, gate, v, strings); },
      feel);
  Noise padNoise(203);
  song.pads(chords, {0.17, -0.25, 0.6, 0.0}, 1300.0, padNoise);
  Noise kit(204);
  song.drums(
      "X...x...x...x...", "X...x...x...x.x.", 4, {0.6, 0.0, 0.04, 0.0},
      [](double v) { return kick(v, 1.2); }, feel);
  song.drums(
      "....x.......x...", "....x.......x.xx", 4, {0.3, -0.05, 0.25, 0.0},
      [&kit](double v) { return clap(v, kit); }, feel);
  song.drums(
      "oxooxoooxooxoxoo", "", 0, {0.12, -0.3, 0.1, 0.0},
      [&kit](double v) { return hatClosed(v, kit); }, feel);
  // Steps 2, 6, 10 and 14 sit half a beat after the kicks on steps 0, 4, 8 and 12.
  song.drums(
      "..x...x...x...x.", "", 0, {0.1, 0.3, 0.12, 0.0},
      [&kit](double v) { return hatOpen(v, kit); }, feel);
  return song.finish(0.82, 0.5, 0.9, 0.75, 0.4, 0.45);
}

Stereo musicMenu() {
  // 100 beats a minute, 12 bars: 28.8 s.
  Arrangement song(100.0, 12);
  Noise feel(301);
  const auto chords = parseChordChart(
      "Fmaj7 | Em7 | Dm7 | Cmaj7 | Fmaj7 | Em7 | Dm7 | Cmaj7 | Bbmaj7 | Am7 | Gm7 | C7sus", 4);
  const auto melody = parseNoteLine(
      "A5 ~ ~ ~ C6 ~ E6 ~ | D6 ~ ~ ~ B5 ~ G5 ~ | A5 ~ ~ ~ F5 ~ C6 ~ | B5 ~ ~ ~ ~ ~ G5 ~ |"
      "A5 ~ C6 ~ E6 ~ F6 ~ | E6 ~ D6 ~ B5 ~ G5 ~ | F5 ~ A5 ~ C6 ~ D6 ~ | E6 ~ ~ ~ ~ ~ - - |"
      "D6 ~ ~ ~ F6 ~ D6 ~ | C6 ~ ~ ~ A5 ~ E5 ~ | Bb5 ~ A5 ~ G5 ~ F5 ~ | G5 ~ ~ ~ F5 ~ ~ ~");
  song.notes(
      melody, 0.5, 1.0, {0.32, 0.15, 0.45, 0.4},
      [](double hz, double gate, double v) { return bell(hz, gate, v, 3.5, 1.6, 0.7); }, feel);
  const auto bass = applyPattern("1 ~ ~ ~ ~ ~ 5 ~", 12, chords, 4, 36, PatternMode::DEGREES);
  song.notes(
      bass, 0.5, 0.9, {0.55, 0.0, 0.05, 0.0},
      [](double hz, double gate, double v) { return bassRound(hz, gate, v); }, feel);
  // Half as dense as the arpeggios of the planet tunes: eight tokens a bar, hence the half-beat
  // step below.
  const auto arp = applyPattern("0 1 2 3 2 1 3 2", 12, chords, 4, 60, PatternMode::INDEX);
  Noise strings(302);
  song.notes(
      arp, 0.5, 1.0, {0.12, -0.45, 0.45, 0.15},
      [&strings](double hz, double gate, double v) { return pluckNote(hz, gate, v, strings); },
      feel);
  Noise padNoise(303);
  song.pads(chords, {0.3, 0.0, 0.6, 0.0}, 2200.0, padNoise);
  Noise kit(304);
  // Fills come every four bars, so the 12-bar loop ends on one and leads back to its start.
  song.drums(
      "X.........x.....", "X.........x...x.", 4, {0.5, 0.0, 0.05, 0.0},
      [](double v) { return kick(v, 0.8); }, feel);
  song.drums(
      "........x.......", "", 0, {0.2, 0.1, 0.3, 0.0}, [](double v) { return rim(v); }, feel);
  song.drums(
      "o.x.o.x.o.x.o.x.", "", 0, {0.13, 0.35, 0.15, 0.0},
      [&kit](double v) { return shaker(v, kit); }, feel);
  // An echo of 1.5 beats is 0.9 s at this tempo.
  return song.finish(0.88, 0.35, 1.0, 1.5, 0.45, 0.5);
}

Buffer highScoreLoop() {
  // Two bars at 126 beats a minute (3.8 s), looping until the player leaves the end screen.
  Arrangement jingle(126.0, 2, 4, 4.0);
  Noise feel(401);
  // No pads are played here, so the check of the chart's length in pads() does not run; keep the
  // chart at two bars by hand.
  const auto chords = parseChordChart("C | F G", 4);
  const auto melody = parseNoteLine("E5 G5 C6 G5 E6 ~ C6 ~ | F5 A5 C6 A5 D6 ~ B5 G5");
  jingle.notes(
      melody, 0.5, 0.85, {0.4, 0.0, 0.2, 0.2},
      [](double hz, double gate, double v) { return leadPulse(hz, gate, v, 0.5); }, feel);
  const auto sparkle =
      applyPattern("3 4 5 6 5 4 3 4 3 4 5 6 5 4 3 4", 2, chords, 4, 72, PatternMode::INDEX);
  jingle.notes(
      sparkle, 0.25, 1.0, {0.16, 0.0, 0.3, 0.0},
      [](double hz, double gate, double v) { return bell(hz, gate, v, 3.5, 1.0, 0.12); }, feel);
  const auto bass = applyPattern("1 8 1 8 1 8 1 8", 2, chords, 4, 36, PatternMode::DEGREES);
  jingle.notes(
      bass, 0.5, 0.7, {0.45, 0.0, 0.0, 0.0},
      [](double hz, double gate, double v) { return bassSaw(hz, gate, v, 0.6); }, feel);
  Noise kit(402);
  jingle.drums(
      "X...x...X...x...", "", 0, {0.55, 0.0, 0.0, 0.0}, [](double v) { return kick(v); }, feel);
  jingle.drums(
      "....x.......x.x.", "", 0, {0.3, 0.0, 0.2, 0.0}, [&kit](double v) { return snare(v, kit); },
      feel);
  jingle.drums(
      "xoxoxoxoxoxoxoxo", "", 0, {0.14, 0.0, 0.0, 0.0},
      [&kit](double v) { return hatClosed(v, kit); }, feel);
  Stereo mix = jingle.finish(0.6, 0.5, 0.7, 0.75, 0.3, 0.4);
  Buffer mono(mix.frames());
  // The result is mono, which is why the parts above are all panned to the centre; only the
  // effects can make left and right differ.
  for (std::size_t i = 0; i < mono.size(); ++i) mono[i] = 0.5F * (mix.left[i] + mix.right[i]);
  // Averaging lowers the peak wherever the channels differ, so the level is set again here and
  // replaces the one chosen in finish().
  normalize(mono, 0.75);
  return mono;
}

}  // namespace synth
