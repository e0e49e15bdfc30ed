// The end of an endless run on screen: the pause menu (the score spelling itself out, resume and
// the three ways out), the end screen (the score and best of the built-in list, or the custom
// word with its own score and best, and the same three ways out), the rainbow rings of a new best
// and the confetti that rains when the best was beaten.
#include "content/endless_end_ui.h"

#include <string>

#include "content/kit/animations.h"
#include "content/kit/pieces.h"
#include "content/kit/templates.h"
#include "engine/ui/ui.h"
#include "game/endless/heart_script.h"
#include "game/gameplay/particle_system_celebration.h"

namespace content {
namespace {

using eng::Color;
using eng::Object;
using eng::Scene;
using eng::Vec2;
using namespace eng::ui;
using kit::image;
using kit::text;
using kit::uiNode;

constexpr Vec2 CENTRE{0.5f, 0.5f};
constexpr Color VEIL{0.02f, 0.02f, 0.1f, 0.7f};
constexpr Color GOLD{1, 0.84f, 0.3f, 1};
constexpr Color PALE{0.92f, 0.95f, 1, 1};

// A full-screen veil under `parent` that takes every touch, so nothing of the run below it (the
// pause button, the steering) reacts while it shows.
Object& veil(Scene& scene, Object& parent, const char* name) {
  Object& v = uiNode(scene, &parent, name, CENTRE, {0, 0}, {0, 0});
  v.getComponent<RectTransform>()->stretch();
  image(v, "", VEIL, true);
  return v;
}

// Restart, the level map and the main menu, side by side at `y` of `panel`. The controller finds
// them by name (the pause menu and the end screen each have their own).
void waysOut(Scene& scene, Object& panel, float y) {
  constexpr Vec2 SIZE{190, 190};
  kit::iconButton(scene, panel, "RestartButton", "button_round", "icon_restart", CENTRE, {-260, y},
                  SIZE);
  kit::iconButton(scene, panel, "All Levels", "button_round", "icon_all_levels", CENTRE, {0, y},
                  SIZE);
  kit::iconButton(scene, panel, "MainMenuButton", "button_round", "icon_menu", CENTRE, {260, y},
                  SIZE);
}

// A rainbow ring round a gold star, hidden until a new best spins it.
// A label that shrinks to fit its rectangle (a 32-letter word, a long score), never past `size`.
Text& fitted(Object& o, std::string value, int size, Color color) {
  Text& t = text(o, std::move(value), size, color, TextAnchor::MiddleCenter);
  t.bestFit = true;
  t.maxSize = size;
  t.minSize = 28;
  return t;
}

RectTransform& ring(Scene& scene, Object& parent, const std::string& name, Vec2 pos, float size) {
  Object& r = uiNode(scene, &parent, name, CENTRE, pos, {size, size});
  image(r, "ring_high_score");
  Object& star = uiNode(scene, &r, name + "Star", CENTRE, {0, 0}, {size * 0.45f, size * 0.45f});
  image(star, "confetti_star", GOLD);
  r.setActive(false);
  return *r.getComponent<RectTransform>();
}

void pauseMenu(Scene& scene, Object& levelUi) {
  Object& pause = veil(scene, levelUi, "PauseMenu");
  pause.addComponent<CanvasGroup>();
  kit::uiAnimator(pause, kit::anim::pauseMenu(), true);
  Object& panel = uiNode(scene, &pause, "PausePanel", CENTRE, {0, 60}, {900, 900});
  image(panel, "panel_dark");
  Object& score = uiNode(scene, &panel, "Score2Inf", CENTRE, {0, 270}, {820, 140});
  text(score, "0", 84, Color::white(), TextAnchor::MiddleCenter);
  Object& resume = uiNode(scene, &panel, "StartButton", CENTRE, {0, 40}, {420, 200});
  image(resume, "button_primary", Color::white(), true);
  resume.addComponent<Button>();
  Object& play = uiNode(scene, &resume, "StartButtonIcon", CENTRE, {0, 0}, {110, 110});
  image(play, "icon_play");
  waysOut(scene, panel, -270);
  pause.setActive(false);
}

void endScreen(Scene& scene, Object& levelUi, HeartScript& heart) {
  Object& end = veil(scene, levelUi, "EndLevelMenu");
  Object& panel = uiNode(scene, &end, "EndPanel", CENTRE, {0, 60}, {960, 1080});
  image(panel, "panel_dark");

  // A built-in run: one ring above its score and best.
  heart.r1HighScore = &ring(scene, panel, "r1HighScore", {0, 300}, 330);
  Object& score = uiNode(scene, &panel, "LabelScore", CENTRE, {0, -20}, {880, 240});
  fitted(score, "SCORE: 0\nHIGH SCORE: 0", 76, Color::white());

  // A custom word: its two rings above the word, its own score and best below.
  heart.r1HighScoreCustom = &ring(scene, panel, "r1HighScoreCustom", {-190, 330}, 220);
  heart.r1HighScoreCustom2 = &ring(scene, panel, "r1HighScoreCustom2", {190, 330}, 220);
  Object& word = uiNode(scene, &panel, "LabelCustomWord", CENTRE, {0, 150}, {880, 130});
  fitted(word, "", 96, GOLD).wrap = false;
  word.setActive(false);
  Object& wordScore = uiNode(scene, &panel, "LabelScoreCustomWord", CENTRE, {0, -50}, {900, 220});
  fitted(wordScore, "Score for this word: 0\nHigh score: 0", 62, PALE);
  wordScore.setActive(false);

  waysOut(scene, panel, -320);
  end.setActive(false);
}

}  // namespace

void buildEndlessEndUi(Scene& scene, Object& levelUi, HeartScript& heart) {
  pauseMenu(scene, levelUi);
  endScreen(scene, levelUi, heart);
  // The confetti of a new best rains over the whole screen and goes on while the game is paused.
  Object& confetti = kit::spawn(scene, kit::tpl::CONFETTI, nullptr, "Confetti");
  confetti.addComponent<ParticleSystemCelebration>();
}

}  // namespace content
