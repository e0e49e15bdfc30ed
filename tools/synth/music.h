// The background music and the high-score jingle: little tunes written in the score notation
// and played on the instruments, rendered as seamless stereo loops.
#pragma once

#include "dsp.h"

namespace synth {

// Bright and hopeful, C major: the first planet.
Stereo musicFirstPlanet();
// Driving and mysterious, D minor: the second planet.
Stereo musicSecondPlanet();
// Calm and floating, F major sevenths: the main menu.
Stereo musicMenu();
// The celebration that loops while a new endless high score is shown.
Buffer highScoreLoop();

}  // namespace synth
