// Small builders for the menu's user interface: rectangles, pictures, labels and buttons on the
// 1080 x 1920 reference canvas (positions from the parent's centre unless anchored otherwise).
#pragma once

#include <functional>
#include <string>

#include "engine/math.h"
#include "engine/scene.h"
#include "engine/ui/ui.h"

namespace content::menu {

// The art's outline colour: text on the bright buttons, the pale panels and the sky.
inline constexpr eng::Color INK{0.12f, 0.10f, 0.30f, 1};

// A player's picture is drawn at this share of its round frame: a square one reaches the rim
// with its corners only.
inline constexpr float PICTURE_IN_FRAME = 0.7f;

eng::Object& rect(eng::Scene& scene, const std::string& name, eng::Object* parent, eng::Vec2 pos,
                  eng::Vec2 size);
eng::Object& stretched(eng::Scene& scene, const std::string& name, eng::Object* parent);
eng::ui::Image& picture(eng::Object& o, const std::string& art,
                        eng::Color color = eng::Color::white(), bool preserveAspect = false);
eng::ui::Text& label(eng::Scene& scene, const std::string& name, eng::Object* parent,
                     const std::string& text, int fontSize, eng::Vec2 pos, eng::Vec2 size,
                     eng::Color color = eng::Color::white());
eng::ui::Button& button(eng::Object& o, std::function<void()> onClick);

// A round button with `icon` on it at 0.6 of its size. Without `onClick` it has no listener yet
// (its controller adds its own).
eng::Object& iconButton(eng::Scene& scene, const std::string& name, eng::Object* parent,
                        eng::Vec2 pos, float size, const std::string& icon,
                        std::function<void()> onClick = {});
// A button drawn with `art` and lettered in ink, the letters `labelShare` of its height.
eng::Object& wideButton(eng::Scene& scene, const std::string& name, eng::Object* parent,
                        eng::Vec2 pos, eng::Vec2 size, const std::string& art,
                        const std::string& text, std::function<void()> onClick,
                        float labelShare = 0.36f);

// A horizontal slider: background track, fill and a handle that shows `handleArt`.
eng::ui::Slider& slider(eng::Scene& scene, const std::string& name, eng::Object* parent,
                        eng::Vec2 pos, eng::Vec2 size, const std::string& handleArt);

}  // namespace content::menu
