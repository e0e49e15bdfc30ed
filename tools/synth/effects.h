// One function per sound effect of the game. Each returns finished mono audio at
// SAMPLE_RATE: the right length, levelled, silent at both ends unless it is a loop.
#pragma once

#include "dsp.h"

namespace synth {

// Clips fired and forgotten by the game.
Buffer pickUpAstro();
Buffer rocketChosen();
Buffer switchDayNight();
Buffer destroyEnemies();
Buffer heartOn();
Buffer heartOff();
Buffer ice();
Buffer spikeBall();
Buffer newRocketUnlocked();
Buffer reverse();
Buffer slowDown();
Buffer teleport();
Buffer ufoEnter();
Buffer shieldImpact();
Buffer levelCompleted();
Buffer nearEnemyBonus();
Buffer ufoDestroyComet();
Buffer blackHole();
Buffer gameOver();
Buffer winGifts();

// Long sounds with their own sources.
Buffer shieldPowerUp();
Buffer lightPowerUp();
Buffer spikesWarningLoop();

// Interface sounds.
Buffer buttonClick();
Buffer buttonClickError();
Buffer ping();
Buffer pong();

}  // namespace synth
