/*
 * Assembles the menu's interface objects in layers. The lowest builders create a child object with
 * its RectTransform, the next put a picture, text or click listener on it, and the button and
 * slider builders combine these. They return references, so callers can go on adjusting what was
 * built.
 */
#include "content/menu/menu_ui.h"

#include "content/menu/menu_media.h"

namespace content::menu {

using namespace eng::ui;

eng::Object& rect(eng::Scene& scene, const std::string& name, eng::Object* parent, eng::Vec2 pos,
                  eng::Vec2 size) {
  eng::Object& o = scene.createObject(name, parent);
  auto& rt = o.addComponent<RectTransform>();
  rt.anchoredPosition = pos;
  rt.sizeDelta = size;
  return o;
}

eng::Object& stretched(eng::Scene& scene, const std::string& name, eng::Object* parent) {
  eng::Object& o = scene.createObject(name, parent);
  o.addComponent<RectTransform>().stretch();
  return o;
}

// With empty `art` no sprite is set and the image is a plain block of `color`, as in the slider's
// track. With `preserveAspect` the border is not looked up, so such a picture is never sliced.
Image& picture(eng::Object& o, const std::string& art, eng::Color color, bool preserveAspect) {
  auto& img = o.addComponent<Image>();
  if (!art.empty()) img.sprite = uiSprite(art);
  // Panels and buttons come in one size and are drawn at many: their rounded edges must keep
  // their width rather than stretch into bands.
  if (!art.empty() && !preserveAspect) {
    img.border = sliceBorder(art);
    // A picture without a border keeps the image's default type.
    if (!img.border.empty()) img.type = ImageType::Sliced;
  }
  img.color = color;
  img.preserveAspect = preserveAspect;
  return img;
}

Text& label(eng::Scene& scene, const std::string& name, eng::Object* parent,
            const std::string& text, int fontSize, eng::Vec2 pos, eng::Vec2 size,
            eng::Color color) {
  eng::Object& o = rect(scene, name, parent, pos, size);
  auto& t = o.addComponent<Text>();
  t.text = text;
  t.fontSize = fontSize;
  t.color = color;
  t.alignment = TextAnchor::MiddleCenter;
  // A label never takes a finger: the button or panel under it does.
  t.raycastTarget = false;
  return t;
}

Button& button(eng::Object& o, std::function<void()> onClick) {
  auto& b = o.addComponent<Button>();
  // Added without a check, so `onClick` must be callable; iconButton tests its own because it may
  // be empty.
  b.onClick.addListener(std::move(onClick));
  return b;
}

eng::Object& iconButton(eng::Scene& scene, const std::string& name, eng::Object* parent,
                        eng::Vec2 pos, float size, const std::string& icon,
                        std::function<void()> onClick) {
  eng::Object& b = rect(scene, name, parent, pos, {size, size});
  picture(b, "button_round");
  auto& btn = b.addComponent<Button>();
  if (onClick) btn.onClick.addListener(std::move(onClick));
  // A 180-unit button gets a 108-unit icon, centred on it.
  eng::Object& i = rect(scene, name + "Icon", &b, {0, 0}, {size * 0.6f, size * 0.6f});
  picture(i, icon).raycastTarget = false;
  return b;
}

eng::Object& wideButton(eng::Scene& scene, const std::string& name, eng::Object* parent,
                        eng::Vec2 pos, eng::Vec2 size, const std::string& art,
                        const std::string& text, std::function<void()> onClick, float labelShare) {
  eng::Object& b = rect(scene, name, parent, pos, size);
  picture(b, art);
  button(b, std::move(onClick));
  // The font size is cut to a whole number: a height of 210 at 0.36 gives 75.6, so 75.
  label(scene, name + "Label", &b, text, static_cast<int>(size.y * labelShare), {0, 0}, size, INK);
  return b;
}

Slider& slider(eng::Scene& scene, const std::string& name, eng::Object* parent, eng::Vec2 pos,
               eng::Vec2 size, const std::string& handleArt) {
  eng::Object& o = rect(scene, name, parent, pos, size);
  picture(o, "", {0.12f, 0.10f, 0.30f, 0.85f});
  eng::Object& fillArea = stretched(scene, "Fill Area", &o);
  // These insets are fixed: a 560 x 56 slider leaves a fill area of 540 x 20, and a height of 36
  // or less would leave none.
  fillArea.getComponent<RectTransform>()->stretch(10, 18, 10, 18);
  eng::Object& fill = stretched(scene, "Fill", &fillArea);
  picture(fill, "", {1.0f, 0.62f, 0.16f, 1});
  // The fill lies over the track, so it must not take touches meant for the slider.
  fill.getComponent<Image>()->raycastTarget = false;
  eng::Object& handleArea = stretched(scene, "Handle Slide Area", &o);
  // Insetting both ends by half the height shortens the handle's range: at 560 x 56 it is 504
  // wide, 28 in from each end.
  handleArea.getComponent<RectTransform>()->stretch(size.y * 0.5f, 0, size.y * 0.5f, 0);
  // Nearly twice the track's height, 106.4 for 56, so the handle stands out above and below it.
  eng::Object& handle = rect(scene, "Handle", &handleArea, {0, 0}, {size.y * 1.9f, size.y * 1.9f});
  picture(handle, handleArt, eng::Color::white(), true);
  auto& s = o.addComponent<Slider>();
  // The slider works through these two rectangles, so both are built before they are assigned
  // here.
  s.fillRect = fill.getComponent<RectTransform>();
  s.handleRect = handle.getComponent<RectTransform>();
  return s;
}

}  // namespace content::menu
