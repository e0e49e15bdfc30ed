// The end-of-run part of the endless overlay: the end screen with its labels and buttons, the
// pause menu and the high-score rings.
#pragma once

#include "engine/object.h"
#include "engine/scene.h"

class HeartScript;

namespace content {

// Adds under `levelUi` (the endless overlay's canvas, "LevelUI") what the end of a run shows:
// "EndLevelMenu" (hidden) with "LabelScore", "LabelCustomWord", "LabelScoreCustomWord",
// "RestartButton", "All Levels" and "MainMenuButton"; "PauseMenu" (hidden, "hide") with
// "Score2Inf" and "StartButton"; and the rings it sets on `heart` (`r1HighScore`,
// `r1HighScoreCustom`, `r1HighScoreCustom2`). The controller finds the named ones itself.
void buildEndlessEndUi(eng::Scene& scene, eng::Object& levelUi, HeartScript& heart);

}  // namespace content
