// Scene 2, the endless run, and what it is made of.
#pragma once

#include <string>
#include <vector>

#include "engine/object.h"
#include "engine/scene.h"

namespace content {

inline constexpr int ENDLESS_SCENE = 2;

struct EndlessSceneParts {
  eng::Object* container = nullptr;     // "LettersCont", rising
  std::vector<eng::Object*> letters;    // "A" .. "Z" under it, in that order
  eng::Object* zoneTop = nullptr;       // "ZoneTop"
  eng::Object* zoneDown = nullptr;      // "ZoneDown"
  eng::Object* zoneMiddle = nullptr;    // "ZoneMiddle"
  eng::Object* portal1 = nullptr;       // "tFromObj", the exit portal of a letter
  eng::Object* portal2 = nullptr;       // "tToObj", the entry portal of the next one
  eng::Object* spikes = nullptr;        // "Spikes"
  eng::Object* levelUi = nullptr;       // "LevelUI"
  eng::Object* hearts = nullptr;        // "Hearts"
  eng::Object* whiteImage = nullptr;    // "WImgMenu"
  eng::Object* rocket = nullptr;        // "Player"
  eng::Object* controller = nullptr;    // "HeartScript"
  eng::Object* blinkingBeam = nullptr;  // "LaserBeam" across the I, with LaserOnOff
};

// The built-in word list; its first entry holds the 26 letters A to Z.
const std::vector<std::string>& defaultWords();

EndlessSceneParts buildEndlessScene(eng::Scene& scene);
void buildEndlessSceneFor(eng::Scene& scene);

}  // namespace content
