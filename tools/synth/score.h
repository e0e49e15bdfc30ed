// A tiny text notation for writing tunes: note grids, chord charts and rhythm patterns.
// Mistakes in a tune's text are reported as std::invalid_argument naming the bad token.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace synth {

// One note on a step grid (steps are whatever the line's grid is: eighths, sixteenths ...).
struct NoteEvent {
  int step = 0;
  int length = 1;
  int midi = 60;
  double velocity = 1.0;
};

// "C4" = 60, "F#3", "Bb5".
int parseNoteName(std::string_view name);

// Space-separated tokens, one per step: a note name starts a note, "~" holds the one before,
// "-" is silence; "|" marks bars for the reader and is skipped.
std::vector<NoteEvent> parseNoteLine(std::string_view line);

struct Chord {
  double startBeat = 0.0;
  double beats = 4.0;
  int root = 48;               // MIDI, octave 3
  std::vector<int> intervals;  // semitones above the root, ascending
};

// Bars separated by "|"; a bar holding several symbols splits its beats evenly. Symbols:
// root (C, F#, Bb ...) then "", "m", "7", "m7", "maj7", "sus4", "7sus", "add9", "dim".
std::vector<Chord> parseChordChart(std::string_view chart, int beatsPerBar);

const Chord& chordAt(const std::vector<Chord>& chords, double beat);

// How a rhythm pattern's numbers pick pitches from the chord that is sounding.
enum class PatternMode {
  DEGREES,  // 1 root, 3 third, 5 fifth, 7 seventh, 8 root an octave up
  INDEX,    // 0, 1, 2 ... chord tones upwards, wrapping into the next octave
};

// A one-bar pattern (tokens as in note lines, numbers instead of note names) repeated over
// `bars` bars against the chart; `baseMidi` moves the chord's root to the wanted octave.
std::vector<NoteEvent> applyPattern(std::string_view pattern, int bars,
                                    const std::vector<Chord>& chords, int beatsPerBar, int baseMidi,
                                    PatternMode mode);

// Drum lane: one character per step, "X" accent, "x" hit, "o" soft hit, "." nothing.
std::vector<NoteEvent> parseDrumLane(std::string_view lane);

}  // namespace synth
