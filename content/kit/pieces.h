// Pieces several scenes share: the rocket, the level's own overlay (next-letter hints and the
// extra-life heart), the in-level overlay of the level map (pause button, astronaut counters,
// pause menu, white screen) and the main camera with its shake.
#pragma once

#include <string>
#include <string_view>

#include "content/kit/animations.h"
#include "engine/animator.h"
#include "engine/behaviour.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/scene.h"
#include "engine/ui/ui.h"

namespace content::kit {

// ----- overlay building blocks (positions on the 1080 x 1920 reference canvas) -----
// A rectangle under `parent`, anchored (and pivoted) at `anchor` of it.
eng::Object& uiNode(eng::Scene& scene, eng::Object* parent, std::string name, eng::Vec2 anchor,
                    eng::Vec2 position, eng::Vec2 size);
// An image of catalogue picture `sprite` (none: a plain colour); `touchable` takes touches.
eng::ui::Image& image(eng::Object& o, std::string_view sprite,
                      eng::Color color = eng::Color::white(), bool touchable = false);
eng::ui::Text& text(eng::Object& o, std::string value, int size, eng::Color color,
                    eng::ui::TextAnchor align);
// An animator, on real time when `realTime` (it plays while the game is paused).
eng::Animator& uiAnimator(eng::Object& o, const anim::Controller& controller, bool realTime);
// A round button with a white symbol on it; the game wires its click.
eng::Object& iconButton(eng::Scene& scene, eng::Object& parent, std::string name,
                        std::string_view plate, std::string_view icon, eng::Vec2 anchor,
                        eng::Vec2 position, eng::Vec2 size);
// A root canvas drawn at `sortingOrder`; `touches` makes it take the touches under it.
eng::Object& rootCanvas(eng::Scene& scene, std::string name, int sortingOrder, bool touches);

// The rocket "Player" at `position`: its sprite (rocket 0 until the game sets the chosen one), a
// dynamic body without gravity, the solid circle of ROCKET_RADIUS that the letters are made for
// and a trigger outline of its hull; children "fire", "circlePlayer" (hidden), "maskPlayer"
// (shown in the dark look only) and "particleDust"; an animator for "PickUpOn" / "PickUpOff".
eng::Object& addRocket(eng::Scene& scene, eng::Vec2 position, bool darkLook,
                       std::string_view rocketPicture = "rocket_00");

// The level scene's overlay canvas "LevelCanvas": the hints "NextLetterImg1" .. "NextLetterImg3"
// (the first `tokens` shown, each with its "ScaleUpTrigger" pop; a star "NextLetterStar<n>"
// behind each in the dark look) and the extra-life "HeartIndicator" ("add1st", "remove1st").
// It lets every touch through to the steering.
eng::Object& addLevelCanvas(eng::Scene& scene, int tokens, bool darkLook);

// The level map's in-level overlay: canvas "LevelUI" (hidden while the map shows) with the pause
// button "Settings", "AstroImg" and "AstroNum", and the hidden "PauseMenu" ("hide") holding
// "AstroNum2", "AstroNum2Dark", "StartButton", "RestartButton", "MainMenuButton" and
// "All Levels"; and the white screen "WImgMenu" ("MenuFadeTrigger", "FadeIn") on a canvas of
// its own above everything. Returns "LevelUI".
eng::Object& addLevelUi(eng::Scene& scene);

// The main camera "Main Camera": the world's camera follows this object, whose animator shakes
// it on "ShakeOn" until "ShakeOff".
eng::Object& addMainCamera(eng::Scene& scene);

// Keeps the world's camera where its object is (the shake animates the object).
class CameraRig final : public eng::Behaviour {
  NIMBRA_COMPONENT(CameraRig)
 public:
  void update() override;
};

}  // namespace content::kit
