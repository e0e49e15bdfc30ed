// The giant-letter art: its fit to the screen, the rounder letters' height rule, and the pulse
// and turn that stop with the game.
#include "game/gameplay/letter_gfx_script.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>

#include "engine/render/image.h"
#include "engine/render/texture.h"
#include "engine/world.h"
#include "game/gameplay/player.h"

namespace {

// The image has no drawing in it: the fit depends only on its pixel size and on the pixels per
// unit.
std::shared_ptr<const eng::Sprite> artOf(int w, int h, float ppu) {
  auto tex = eng::Texture::fromImage(eng::Image(w, h),
                                     "art" + std::to_string(w) + "x" + std::to_string(h));
  return eng::Sprite::create(tex, {0, 0, w, h}, {0.5f, 0.5f}, ppu);
}

struct Art {
  std::unique_ptr<eng::World> world = std::make_unique<eng::World>();
  eng::Scene* scene = nullptr;

  Art() {
    Player::runGame = true;
    Player::infAllow = true;
    // An orthographic size of 5 shows 10 units of height, and at 1080 x 1920 a width of 5.625
    // units. The expected sizes in the tests below follow from these.
    world->camera().orthographicSize = 5;
    world->camera().setScreenSize(1080, 1920);
    world->registerScene(5, "Art", [this](eng::Scene& s) { scene = &s; });
    world->loadSceneAsync(5);
    frames(2);
  }
  ~Art() {
    Player::runGame = true;
    Player::infAllow = true;
  }
  // 1000 x 500 px at 100 px a unit on the portrait reference screen: width-limited, 0.45.
  LetterGFXScript& letter(const std::string& name, float pulse, float turn) {
    eng::Object& o = scene->createObject(name);
    // Kept inactive while the sprite and the two rates are set, because the fit and the choice to
    // animate are made when the letter is shown.
    o.setActive(false);
    o.addComponent<eng::SpriteRenderer>().sprite = artOf(1000, 500, 100);
    auto& g = o.addComponent<LetterGFXScript>();
    g.scaleFactor = pulse;
    g.RotationTorque = turn;
    o.setActive(true);
    return g;
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) world->step(1.0 / 60.0);
  }
};

TEST(LetterGFXScript, FitsTheSmallerOfEightyPercentWidthAndSixtyPercentHeight) {
  struct Case {
    const char* what;
    float w, h, ppu;
    int screenW, screenH;
    float size;
  };
  // For the first case 80% of 5.625 units over a 10 unit wide picture is 0.45, and 60% of 10 units
  // over 5 is 1.2, so the width decides. On the landscape screen the width allows 1.42 and the
  // height's 1.2 wins.
  const Case cases[] = {
      {"wide art on a portrait screen: the width decides", 1000, 500, 100, 1080, 1920, 0.45f},
      {"tall art: the height decides", 200, 1000, 100, 1080, 1920, 0.6f},
      {"denser pixels make smaller art", 1000, 500, 200, 1080, 1920, 0.9f},
      {"a landscape screen lets the height decide", 1000, 500, 100, 1920, 1080, 1.2f},
  };
  for (const Case& c : cases) {
    const LetterFit f = fitLetterArt(c.w, c.h, c.ppu, 5, c.screenW, c.screenH);
    EXPECT_NEAR(f.finalSize, c.size, 1e-5f) << c.what;
    EXPECT_NEAR(f.finalY, c.size + 0.04f, 1e-5f) << c.what;
  }
  // Width, pixels per unit and screen height are divisors in the fit, so a zero is refused by an
  // exception.
  EXPECT_THROW(fitLetterArt(0, 500, 100, 5, 1080, 1920), std::invalid_argument);
  EXPECT_THROW(fitLetterArt(100, 500, 0, 5, 1080, 1920), std::invalid_argument);
  EXPECT_THROW(fitLetterArt(100, 500, 100, 5, 1080, 0), std::invalid_argument);
}

TEST(LetterGFXScript, RoundLettersDrawSquareOthersTallerAndAStarGrowsOnEveryShowing) {
  struct Case {
    const char* name;
    float y;  // expected y scale at the first and second showing
    float y2;
  };
  // Only the capitals O, W and Q draw square, also with more text after them; others get 0.04 more
  // height. The star adds a further 0.02 at each showing and keeps it: 0.45 + 0.04 + 0.02 = 0.51,
  // then 0.53.
  const Case cases[] = {
      {"O", 0.45f, 0.45f}, {"W glow", 0.45f, 0.45f}, {"Q", 0.45f, 0.45f},       {"A", 0.49f, 0.49f},
      {"o", 0.49f, 0.49f}, {"V", 0.49f, 0.49f},      {"*letter", 0.51f, 0.53f},
  };
  Art a;
  for (const Case& c : cases) {
    LetterGFXScript& g = a.letter(c.name, 0, 0);
    EXPECT_FALSE(g.scro) << "no pulse and no turn: only fitted";
    EXPECT_NEAR(g.transform().localScale().x, 0.45f, 1e-5f) << c.name;
    EXPECT_NEAR(g.transform().localScale().y, c.y, 1e-5f) << c.name;
    a.frames(30);
    EXPECT_NEAR(g.transform().localScale().x, 0.45f, 1e-5f) << c.name << " must stay still";
    EXPECT_NEAR(g.transform().localEulerAngles().z, 0, 1e-4f) << c.name << " must not turn";
    g.object().setActive(false);
    g.object().setActive(true);
    EXPECT_NEAR(g.transform().localScale().y, c.y2, 1e-5f) << c.name << " shown again";
  }
}

TEST(LetterGFXScript, PulsesShrinkingOneSecondThenFiveSecondsEachWay) {
  Art a;
  LetterGFXScript& g = a.letter("A", 0.001f, 0);
  EXPECT_TRUE(g.scro);
  float lo = 1, hi = 0;
  const float gap = g.finalY - g.finalSize;
  // 690 frames cover 60 of shrinking, 300 of growing, 300 of shrinking and 30 of growing again, at
  // 0.001 a frame.
  for (int i = 0; i < 60 * 11 + 30; ++i) {
    a.frames(1);
    const eng::Vec3 s = g.transform().localScale();
    ASSERT_NEAR(s.y - s.x, gap, 1e-4f) << "both axes change together";
    // The low point is taken from the first 90 frames only, so it measures the short first shrink
    // and not the long one that ends near frame 660.
    if (i < 90) lo = std::min(lo, s.x);
    hi = std::max(hi, s.x);
  }
  // 60 frames down, 300 up, 300 down: 0.45 - 0.06, 0.45 + 0.24, back to 0.39.
  EXPECT_NEAR(lo, 0.39f, 0.003f);
  EXPECT_NEAR(hi, 0.69f, 0.003f);
  EXPECT_NEAR(g.transform().localScale().x, 0.42f, 0.004f) << "growing again half a second on";

  // Shown again: fitted afresh and shrinking first once more.
  g.object().setActive(false);
  g.object().setActive(true);
  EXPECT_NEAR(g.transform().localScale().x, 0.45f, 1e-5f);
  a.frames(30);
  // 30 frames of shrinking give 0.45 - 0.03. Had the old pulse gone on growing, this would be
  // 0.48.
  EXPECT_NEAR(g.transform().localScale().x, 0.42f, 0.003f);
}

TEST(LetterGFXScript, TurnsClockwiseAndStopsWithTheGameOrTheEndlessRun) {
  Art a;
  LetterGFXScript& g = a.letter("B", 0.001f, 0.5f);
  a.frames(60);
  EXPECT_NEAR(g.transform().localEulerAngles().z, 330, 0.6f) << "half a degree a frame, clockwise";

  struct Stop {
    const char* what;
    bool runGame, infAllow;
  };
  // Either flag alone must stop both the pulse and the turn. 120 running frames would have turned
  // the letter by 60 degrees.
  for (const Stop s : {Stop{"game paused", false, true}, Stop{"endless run over", true, false}}) {
    Player::runGame = s.runGame;
    Player::infAllow = s.infAllow;
    const eng::Vec3 scale = g.transform().localScale();
    const float z = g.transform().localEulerAngles().z;
    a.frames(120);
    EXPECT_FLOAT_EQ(g.transform().localScale().x, scale.x) << s.what;
    EXPECT_NEAR(g.transform().localEulerAngles().z, z, 1e-3f) << s.what;
    Player::runGame = Player::infAllow = true;
  }
  const float z = g.transform().localEulerAngles().z;
  a.frames(10);
  EXPECT_NEAR(g.transform().localEulerAngles().z, z - 5, 0.1f) << "turning again";
}

}  // namespace
