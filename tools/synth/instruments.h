// The voices the tunes and jingles are played on: each renders one note (or one drum hit)
// into its own buffer, to be mixed in at the note's start.
#pragma once

#include <vector>

#include "dsp.h"

namespace synth {

// Chiptune-style lead: a narrow pulse with delayed vibrato.
Buffer leadPulse(double hz, double gate, double velocity, double pulseWidth = 0.25);
// Soft square-and-triangle lead for calmer tunes.
Buffer leadSoft(double hz, double gate, double velocity);
// Glassy FM bell; `ratio` sets the colour (3.5 metallic, 2 hollow, 1.41 clangy).
Buffer bell(double hz, double gate, double velocity, double ratio = 3.5, double index = 2.5,
            double ring = 0.6);
// Short plucked note for arpeggios.
Buffer pluckNote(double hz, double gate, double velocity, Noise& noise);
// Saw bass with a sub sine under it and a filter that closes after the attack.
Buffer bassSaw(double hz, double gate, double velocity, double brightness = 0.5);
// Round square bass for the calmer tunes.
Buffer bassRound(double hz, double gate, double velocity);
// A chord of slightly detuned saws under a slow filter.
Buffer pad(const std::vector<double>& hz, double gate, double velocity, double cutoff,
           Noise& noise);
// Brass-like stab for fanfares.
Buffer brass(double hz, double gate, double velocity);

Buffer kick(double velocity, double punch = 1.0);
Buffer snare(double velocity, Noise& noise);
Buffer clap(double velocity, Noise& noise);
Buffer hatClosed(double velocity, Noise& noise);
Buffer hatOpen(double velocity, Noise& noise);
Buffer shaker(double velocity, Noise& noise);
Buffer rim(double velocity);
Buffer tom(double hz, double velocity);

}  // namespace synth
