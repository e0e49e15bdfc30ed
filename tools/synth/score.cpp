/*
 * Turns short text into timed notes and chords, with all four notations counting time from zero.
 * Note lines, chord charts and patterns are split by the same tokenizer, while drum lanes are read
 * one character at a time. A chart has to be parsed before a pattern is applied, because each
 * pattern number becomes a pitch only through the chord sounding at that step's beat. Note events
 * are timed in grid steps and chords in beats, and applyPattern converts between the two.
 * Malformed text ends in a throw from one helper, so no partial result reaches the caller.
 */
#include "score.h"

#include <cctype>
#include <stdexcept>

namespace synth {

namespace {

// The returned views point into the caller's text, so that text must outlive them. Spaces and bar
// lines both count as gaps, so "C4|D4" gives two tokens.
std::vector<std::string_view> tokens(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  auto gap = [&](std::size_t k) {
    // The cast matters: isspace is undefined for negative values, which a plain char can hold.
    return std::isspace(static_cast<unsigned char>(text[k])) || text[k] == '|';
  };
  while (i < text.size()) {
    while (i < text.size() && gap(i)) ++i;
    std::size_t start = i;
    while (i < text.size() && !gap(i)) ++i;
    // Trailing gaps leave the second scan with nothing to take, and this check keeps an empty
    // token out of the list.
    if (i > start) out.push_back(text.substr(start, i - start));
  }
  return out;
}

// Semitones above C, or -1 for any other character. Lower case is accepted here; readRoot is what
// insists on a capital.
int pitchClass(char letter) {
  switch (std::toupper(static_cast<unsigned char>(letter))) {
    case 'C':
      return 0;
    case 'D':
      return 2;
    case 'E':
      return 4;
    case 'F':
      return 5;
    case 'G':
      return 7;
    case 'A':
      return 9;
    case 'B':
      return 11;
    default:
      return -1;
  }
}

// Reads a root such as "F#" or "Bb" from the front of `text`; returns the characters used.
std::size_t readRoot(std::string_view text, int& semitone) {
  // A return of 0 means there is no root, and `semitone` is then left untouched.
  if (text.empty() || pitchClass(text[0]) < 0 || !std::isupper(static_cast<unsigned char>(text[0])))
    return 0;
  semitone = pitchClass(text[0]);
  std::size_t used = 1;
  if (text.size() > 1 && (text[1] == '#' || text[1] == 'b')) {
    // The result can leave 0..11: "Cb" gives -1 and "B#" gives 12. Note names rely on that to
    // cross the octave, while chord roots are wrapped back by their caller.
    semitone += text[1] == '#' ? 1 : -1;
    used = 2;
  }
  return used;
}

[[noreturn]] void bad(std::string_view what, std::string_view token) {
  throw std::invalid_argument(std::string(what) + " \"" + std::string(token) + "\"");
}

}  // namespace

// The octave is exactly one digit with an optional minus, and nothing may follow it. "Bb5" gives
// 12 * (5 + 1) + 10 = 82, "C-1" gives 0, and "Cb4" gives 59, one below "C4".
int parseNoteName(std::string_view name) {
  int semitone = 0;
  std::size_t used = readRoot(name, semitone);
  if (used == 0 || used >= name.size()) bad("not a note", name);
  std::string_view octave = name.substr(used);
  bool negative = octave.front() == '-';
  if (negative) octave.remove_prefix(1);
  if (octave.size() != 1 || !std::isdigit(static_cast<unsigned char>(octave.front())))
    bad("not a note", name);
  int oct = (octave.front() - '0') * (negative ? -1 : 1);
  return 12 * (oct + 1) + semitone;
}

// A hold lengthens the last event instead of adding one, but still uses up a step. "C4 ~ - E4"
// gives C4 at step 0 with length 2 and E4 at step 3 with length 1.
std::vector<NoteEvent> parseNoteLine(std::string_view line) {
  std::vector<NoteEvent> notes;
  int step = 0;
  bool holding = false;
  for (std::string_view t : tokens(line)) {
    if (t == "~") {
      if (!holding) bad("a hold with no note before it", t);
      ++notes.back().length;
    } else if (t == "-") {
      // Silence ends the note, so a "~" straight after "-" is rejected rather than stretching the
      // note across the rest.
      holding = false;
    } else {
      notes.push_back({step, 1, parseNoteName(t), 1.0});
      holding = true;
    }
    ++step;
  }
  return notes;
}

// Start beats accumulate across the chart. With four beats to a bar, "C | Am F" gives C at 0 for 4
// beats, Am at 4 for 2 and F at 6 for 2. The result is never empty, which chordAt depends on.
std::vector<Chord> parseChordChart(std::string_view chart, int beatsPerBar) {
  static const struct {
    const char* name;
    // Each list needs at least three entries, since applyPattern reads indexes 1 and 2 without
    // checking.
    std::vector<int> intervals;
  } QUALITIES[] = {
      {"", {0, 4, 7}},         {"m", {0, 3, 7}},        {"7", {0, 4, 7, 10}},
      {"m7", {0, 3, 7, 10}},   {"maj7", {0, 4, 7, 11}}, {"sus4", {0, 5, 7}},
      {"7sus", {0, 5, 7, 10}}, {"add9", {0, 4, 7, 14}}, {"dim", {0, 3, 6}},
  };
  std::vector<Chord> chords;
  double beat = 0.0;
  std::size_t barStart = 0;
  // The "<=" gives an empty chart, or the space after a final "|", one more pass, where it is
  // rejected as an empty bar.
  while (barStart <= chart.size()) {
    std::size_t barEnd = chart.find('|', barStart);
    if (barEnd == std::string_view::npos) barEnd = chart.size();
    std::vector<std::string_view> symbols = tokens(chart.substr(barStart, barEnd - barStart));
    if (symbols.empty()) bad("an empty bar in chord chart", chart);
    double each = double(beatsPerBar) / double(symbols.size());
    for (std::string_view s : symbols) {
      Chord c;
      int semitone = 0;
      std::size_t used = readRoot(s, semitone);
      if (used == 0) bad("not a chord", s);
      std::string_view quality = s.substr(used);
      bool known = false;
      for (const auto& q : QUALITIES) {
        if (quality == q.name) {
          c.intervals = q.intervals;
          known = true;
        }
      }
      if (!known) bad("unknown chord quality", s);
      // The double remainder brings roots outside the octave back into 48..59: "Cb" goes from -1
      // to 11 and becomes 59, and "B#" goes from 12 to 0 and becomes 48.
      c.root = 48 + ((semitone % 12) + 12) % 12;
      c.startBeat = beat;
      c.beats = each;
      beat += each;
      chords.push_back(std::move(c));
    }
    barStart = barEnd + 1;
  }
  return chords;
}

// Beats past the end fall through to the last chord, so `chords` must not be empty. The reference
// points into the vector and lasts only as long as its elements do.
const Chord& chordAt(const std::vector<Chord>& chords, double beat) {
  for (const Chord& c : chords) {
    // Chord starts are sums of fractions such as 4/3, so a beat meant to fall on a boundary may
    // land a hair early. Shifting both ends by the same small amount gives that beat to the new
    // chord without overlap.
    if (beat >= c.startBeat - 1e-9 && beat < c.startBeat + c.beats - 1e-9) return c;
  }
  return chords.back();
}

std::vector<NoteEvent> applyPattern(std::string_view pattern, int bars,
                                    const std::vector<Chord>& chords, int beatsPerBar, int baseMidi,
                                    PatternMode mode) {
  std::vector<std::string_view> bar = tokens(pattern);
  if (bar.empty()) bad("an empty pattern", pattern);
  const int stepsPerBar = static_cast<int>(bar.size());
  std::vector<NoteEvent> notes;
  // Declared outside the bar loop so that a "~" opening a later bar extends the last note of the
  // bar before. In the first bar there is nothing to hold, so a pattern that begins with "~"
  // throws.
  bool holding = false;
  for (int b = 0; b < bars; ++b) {
    for (int s = 0; s < stepsPerBar; ++s) {
      std::string_view t = bar[static_cast<std::size_t>(s)];
      int step = b * stepsPerBar + s;
      if (t == "~") {
        if (!holding) bad("a hold with no note before it", t);
        // A held note keeps the pitch it started with, even if the chord changes beneath it.
        ++notes.back().length;
        continue;
      }
      if (t == "-") {
        holding = false;
        continue;
      }
      int value = 0;
      for (char ch : t) {
        if (!std::isdigit(static_cast<unsigned char>(ch))) bad("not a pattern step", t);
        value = value * 10 + (ch - '0');
      }
      // Converts grid steps to beats: with 8 steps in a 4-beat bar, step 5 falls on beat 2.5.
      double beat = double(step) * beatsPerBar / stepsPerBar;
      const Chord& c = chordAt(chords, beat);
      // Chart roots lie in 48..59, so `baseMidi` is the pitch a C root gets and other roots sit up
      // to 11 semitones above it.
      int root = baseMidi + (c.root - 48);
      int pitch = root;
      if (mode == PatternMode::DEGREES) {
        switch (value) {
          case 1:
            pitch = root;
            break;
          case 3:
            // Degrees are positions in the interval list, so on a "sus4" chord a 3 plays the
            // fourth.
            pitch = root + c.intervals[1];
            break;
          case 5:
            pitch = root + c.intervals[2];
            break;
          case 7:
            // A triad has no fourth entry, so 7 falls back to the minor seventh, 10 semitones up.
            pitch = root + (c.intervals.size() > 3 ? c.intervals[3] : 10);
            break;
          case 8:
            pitch = root + 12;
            break;
          default:
            bad("not a chord degree (1, 3, 5, 7 or 8)", t);
        }
      } else {
        int n = static_cast<int>(c.intervals.size());
        // On a C major triad with base 48, value 4 takes interval 4 % 3 = 1, which is 4 semitones,
        // plus 4 / 3 = 1 octave: 48 + 4 + 12 = 64.
        pitch = root + c.intervals[static_cast<std::size_t>(value % n)] + 12 * (value / n);
      }
      notes.push_back({step, 1, pitch, 1.0});
      holding = true;
    }
  }
  return notes;
}

// Spaces and bar lines take no step, but "." does: "X.x." gives hits at steps 0 and 2. Hits carry
// midi 0, with the strength in the velocity.
std::vector<NoteEvent> parseDrumLane(std::string_view lane) {
  std::vector<NoteEvent> hits;
  int step = 0;
  for (char ch : lane) {
    if (std::isspace(static_cast<unsigned char>(ch)) || ch == '|') continue;
    double v = 0.0;
    switch (ch) {
      case 'X':
        v = 1.0;
        break;
      case 'x':
        v = 0.8;
        break;
      case 'o':
        v = 0.45;
        break;
      case '.':
        break;
      default:
        bad("not a drum step", std::string_view(&ch, 1));
    }
    if (v > 0.0) hits.push_back({step, 1, 0, v});
    ++step;
  }
  return hits;
}

}  // namespace synth
