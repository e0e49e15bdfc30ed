// What a player reads, measured on the picture the renderer draws of the real scenes: the level
// buttons' labels sit inside their buttons and clear of the lock on every planet, whatever the
// progress, and texts stand out from what they are drawn on (the contrast ratio of the web's
// accessibility guidelines: 4.5 for small text, 3 for large).
#include <algorithm>
#include <functional>
#include <map>
#include <vector>

#include "content/kit/art_catalogue.h"
#include "engine/render/image.h"
#include "engine/render/renderer.h"
#include "game/levels/planets.h"
#include "level_fixture.h"

namespace {

using eng::Color;
using eng::Image;
using eng::Vec2;

float linear(float c) {
  c = std::clamp(c, 0.0f, 1.0f);
  return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}
float luminance(Color c) {
  return 0.2126f * linear(c.r) + 0.7152f * linear(c.g) + 0.0722f * linear(c.b);
}
float contrast(Color a, Color b) {
  const float la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}
Color over(Color top, Color under) {
  const float a = top.a;
  return {top.r * a + under.r * (1 - a), top.g * a + under.g * (1 - a),
          top.b * a + under.b * (1 - a), 1};
}

// A text is large from 18 points on: on the 1080-wide reference canvas shown on a phone about
// 360 points wide, a font size of 72.
constexpr int LARGE_TEXT = 72;
float wantedContrast(int fontSize) {
  return fontSize >= LARGE_TEXT ? 3.0f : 4.5f;
}

// Pixels (x, y from the top-left) that a text adds to the picture: its ink. Fringes fainter than
// this are left out.
constexpr float INK = 0.2f;
bool inked(const Image& with, const Image& without, int x, int y) {
  const Color a = with.pixel(x, y), b = without.pixel(x, y);
  return std::fabs(a.r - b.r) + std::fabs(a.g - b.g) + std::fabs(a.b - b.b) > INK;
}

// The contrast most of a text's ink has against what lies under it: nine pixels in ten do at
// least this well.
float inkContrast(Color text, const Image& without, const std::vector<std::pair<int, int>>& ink) {
  std::vector<float> ratios;
  for (auto [x, y] : ink) {
    const Color under = without.pixel(x, y);
    ratios.push_back(contrast(over(text, under), under));
  }
  if (ratios.empty()) return 0;
  std::sort(ratios.begin(), ratios.end());
  return ratios[ratios.size() / 10];
}

class Readable : public leveltest::LevelMode {
 protected:
  ~Readable() override { renderer.reset(); }

  // The scenes as LevelMode starts them, with a renderer that draws when asked.
  bool startDrawn(bool openMap = true) {
    renderer.reset();
    start(openMap);
    eng::RendererOptions options;
    options.drawEveryFrame = false;
    // The desktop window's size: a quarter of the pixels to draw and read back.
    options.width = 540;
    options.height = 960;
    renderer = eng::Renderer::create(*world, options, &error);
    if (!renderer) return false;
    frames(2);  // texts measured with the real fonts from now on
    return true;
  }
  // The picture as it is now; nothing moves between two of them.
  Image draw() {
    renderer->render();
    return renderer->readPixels();
  }
  // The text's rectangle in picture pixels, top-left origin, clamped to the picture.
  struct Box {
    int x0, y0, x1, y1;
  };
  Box boxOf(const eng::ui::RectTransform& r, const Image& img) const {
    const auto s = r.screenRect();
    auto cx = [&](float v) { return std::clamp(static_cast<int>(v), 0, img.width - 1); };
    auto cy = [&](float v) {
      return std::clamp(img.height - 1 - static_cast<int>(v), 0, img.height - 1);
    };
    return {cx(s.x), cy(s.y + s.height), cx(s.x + s.width), cy(s.y)};
  }
  // How well the text stands out: drawn, then drawn without it.
  float textContrast(eng::ui::Text& t) {
    const Image with = draw();
    t.setEnabled(false);
    const Image without = draw();
    t.setEnabled(true);
    const Box b = boxOf(*t.object().getComponent<eng::ui::RectTransform>(), with);
    std::vector<std::pair<int, int>> ink;
    for (int y = b.y0; y <= b.y1; ++y)
      for (int x = b.x0; x <= b.x1; ++x)
        if (inked(with, without, x, y)) ink.emplace_back(x, y);
    EXPECT_FALSE(ink.empty()) << t.object().name << " draws nothing";
    return inkContrast(t.color, without, ink);
  }
  eng::ui::Text& text(const char* name) { return *obj(name).getComponent<eng::ui::Text>(); }
  void expectReadable(const char* name) {
    eng::ui::Text& t = text(name);
    ASSERT_TRUE(t.object().activeInHierarchy()) << name;
    const float c = textContrast(t);
    EXPECT_GE(c, wantedContrast(t.fontSize))
        << name << " (\"" << t.text << "\", size " << t.fontSize << ")";
  }

  std::unique_ptr<eng::Renderer> renderer;
  std::string error;
};

TEST_F(Readable, LevelLabelsSitInsideTheirButtonsClearOfTheLockAndStandOut) {
  const auto& art = content::kit::art();
  const Image lockedArt = eng::loadImage(art.path("level_locked"));
  const Image openArt = eng::loadImage(art.path("level_open"));
  ASSERT_FALSE(lockedArt.empty());
  ASSERT_EQ(lockedArt.width, openArt.width);
  ASSERT_EQ(lockedArt.height, openArt.height);
  // The lock is what the locked picture has and the open one has not.
  auto lockAt = [&](int x, int y) {
    const Color a = lockedArt.pixel(x, y), b = openArt.pixel(x, y);
    return std::fabs(a.r - b.r) + std::fabs(a.g - b.g) + std::fabs(a.b - b.b) +
               std::fabs(a.a - b.a) >
           0.1f;
  };

  struct Case {
    int unlocked;
    bool numbers;
  };
  // Progress within each planet, and the widest labels (two digits).
  const Case cases[] = {{4, false}, {10, false}, {40, false}, {70, false}, {10, true}};
  for (const Case& c : cases) {
    storeUser(c.unlocked);
    if (!startDrawn()) GTEST_SKIP() << "no renderer here: " << error;
    gm().numOrLetter = c.numbers;
    gm().changePlanet(2, true);
    // There and back: a planet drawn after another must place its labels the same.
    for (int planet : {2, 3, 4, 3, 2}) {
      SCOPED_TRACE(std::to_string(c.unlocked) + (c.numbers ? " numbers" : " letters") +
                   ", planet " + std::to_string(planet));
      gm().centerHorScrollRect(planet);
      seconds(0.5);
      ASSERT_EQ(gm().selectedPlanet, planet);

      struct Shown {
        int i;
        eng::ui::Text* label;
        const eng::ui::RectTransform* rect;
        bool locked;
      };
      std::vector<Shown> shown;
      for (int i = 0; i < 30; ++i) {
        eng::Object& b = obj(("LevelBtn" + std::to_string(i)).c_str());
        if (!b.activeInHierarchy()) continue;
        const bool locked = planets::firstLevelOf(planet) + i > c.unlocked;
        shown.push_back({i, b.findChild("Label")->getComponent<eng::ui::Text>(),
                         b.getComponent<eng::ui::RectTransform>(), locked});
      }
      ASSERT_EQ(static_cast<int>(shown.size()),
                planets::planet(planet)->lastLevel - planets::firstLevelOf(planet) + 1);

      for (auto& s : shown) s.label->setEnabled(false);
      const Image without = draw();
      // Half the buttons at a time, like the black squares of a chessboard: a label that strays
      // lands beside its button, on one whose label is not drawn.
      for (int colour : {0, 1}) {
        std::vector<const Shown*> group;
        for (auto& s : shown) {
          const bool in = (s.i / 5 + s.i % 5) % 2 == colour;
          s.label->setEnabled(in);
          if (in) group.push_back(&s);
        }
        const Image with = draw();
        std::map<const Shown*, std::vector<std::pair<int, int>>> ink;
        int strays = 0, offFace = 0;
        std::map<int, int> onLock;
        for (int y = 0; y < with.height; ++y) {
          for (int x = 0; x < with.width; ++x) {
            if (!inked(with, without, x, y)) continue;
            const Vec2 p{x + 0.5f, with.height - 1 - y + 0.5f};
            const Shown* owner = nullptr;
            for (const Shown* s : group)
              if (s->rect->screenRect().contains(p)) owner = s;
            if (!owner) {
              ++strays;
              continue;
            }
            ink[owner].emplace_back(x, y);
            const auto r = owner->rect->screenRect();
            const int sx = std::clamp(static_cast<int>((p.x - r.x) / r.width * lockedArt.width), 0,
                                      lockedArt.width - 1);
            const int sy =
                std::clamp(static_cast<int>((1 - (p.y - r.y) / r.height) * lockedArt.height), 0,
                           lockedArt.height - 1);
            if (lockedArt.pixel(sx, sy).a < 0.5f) ++offFace;
            if (owner->locked && lockAt(sx, sy)) ++onLock[owner->i];
          }
        }
        EXPECT_EQ(strays, 0) << "label ink outside every button";
        EXPECT_EQ(offFace, 0) << "label ink past the edge of its button";
        for (auto [i, n] : onLock)
          ADD_FAILURE() << "the label of button " << i << " is on the lock";
        for (const Shown* s : group) {
          const auto& pixels = ink[s];
          if (pixels.empty()) {
            ADD_FAILURE() << "button " << s->i << " shows no label";
            continue;
          }
          const float ratio = inkContrast(s->label->color, without, pixels);
          EXPECT_GE(ratio, wantedContrast(s->label->fontSize))
              << "button " << s->i << " (" << s->label->text << ", "
              << (s->locked ? "locked" : "open") << ")";
        }
      }
      for (auto& s : shown) s.label->setEnabled(true);
    }
  }
}

TEST_F(Readable, TextsOnButtonsPanelsAndTheSkyStandOut) {
  storeUser(86);
  if (!startDrawn(false)) GTEST_SKIP() << "no renderer here: " << error;
  seconds(1);
  for (const char* n : {"PlayBtnLabel", "EndlessBtnLabel", "NotPremiumLabel"}) expectReadable(n);

  MainMenuScript::instance->openSettings();
  seconds(1.5);
  for (const char* n : {"SettingsTitle", "SettingsSaveBtnLabel"}) expectReadable(n);
  MainMenuScript::instance->saveAndCloseBtnClicked();
  seconds(1.5);

  // The custom words: a word with its best score, and the hint of an empty field.
  prefs->setInt("CAT", 120);
  PrefsX::SetStringArray(PrefsX::infCustomWordsKey, std::vector<std::string>{"CAT", "", ""});
  MainMenuScript::instance->openCustomInf();
  seconds(1.5);
  for (const char* n : {"CustomInfTitle", "CustomWordText0", "CustomHighScore0", "CustomWordHint1",
                        "CustomInfHelp"})
    expectReadable(n);
  MainMenuScript::instance->onBackCustomInf();
  seconds(1.5);

  // A rocket the player cannot pay for yet: the toast asks them to go and earn more.
  MainMenuScript::instance->openRocketFactory(true);
  seconds(1.5);
  MainMenuScript::instance->setRocket(19);
  seconds(0.8);
  for (const char* n : {"ToastText", "ToastEarnLabel", "RocketPrice5"}) expectReadable(n);
  // One they can: the toast offers to buy it.
  user().astroNum = 100;
  MainMenuScript::instance->setRocket(1);
  seconds(0.8);
  expectReadable("ToastBuyLabel");
  MainMenuScript::instance->setRocket(0);
  seconds(1.5);

  // The map's planet names, and the pause menu's astronaut count in both looks.
  MainMenuScript::instance->loadCustomScene(MainMenuScript::allLvlsIndex);
  seconds(1);
  for (const char* n : {"01wLabel"}) expectReadable(n);
  for (int level : {5, 29}) {
    SCOPED_TRACE(level);
    play(level);
    gm().pauseClicked(gm().Settings.get());
    seconds(1.5);
    expectReadable(level == 29 ? "AstroNum2Dark" : "AstroNum2");
    gm().loadAllLevels(true);
    seconds(1);
  }
  gm().centerHorScrollRect(5);
  seconds(1);
  expectReadable("CoomingSoonTxt");
}

// The new-rocket card: both lines of its message stay well inside the card's rim and clear of the
// rocket drawn on its left.
TEST_F(Readable, TheNewRocketMessageKeepsClearOfTheCardsRim) {
  storeUser(10);
  if (!startDrawn(false)) GTEST_SKIP() << "no renderer here: " << error;
  user().astroNum = 30;
  MainMenuScript::instance->setAstroNumBefore();
  user().astroNum = 45;
  MainMenuScript::instance->tryToShowActivateNewRocketMsg();
  frames(2);
  eng::ui::Text& label = text("NewRocketLabel");
  ASSERT_TRUE(label.object().activeInHierarchy());
  const Image with = draw();
  label.setEnabled(false);
  const Image without = draw();
  label.setEnabled(true);
  const Box card = boxOf(*obj("NewRocketCard").getComponent<eng::ui::RectTransform>(), with);
  const Box rocket = boxOf(*obj("RocketNew").getComponent<eng::ui::RectTransform>(), with);
  int left = with.width, right = -1;
  for (int y = card.y0; y <= card.y1; ++y)
    for (int x = 0; x < with.width; ++x)
      if (inked(with, without, x, y)) {
        left = std::min(left, x);
        right = std::max(right, x);
      }
  ASSERT_GE(right, 0) << "the message draws nothing";
  // A twentieth of the card's width between the text and the rim, and between it and the rocket.
  const int margin = (card.x1 - card.x0) / 20;
  EXPECT_LE(right, card.x1 - margin) << "the text runs up to the card's right rim";
  EXPECT_GE(left, rocket.x1 + margin / 2) << "the text runs into the rocket";
}

}  // namespace
