// The level map through the real map scene: the grid as each planet draws it for a user's
// progress, the skip badge, swipes with the top band that does not count, and the dark look.
#include "game/levels/planets.h"
#include "level_fixture.h"

namespace {

using leveltest::LevelMode;

// An absent sprite or texture gives an empty name, so two missing sprites compare equal. Tests
// that tell sprites apart by name first assert that the two names differ.
std::string spriteName(const GameManager::SpriteRef& s) {
  return s && s->texture() ? s->texture()->name() : std::string();
}

class LevelMap : public LevelMode {
 protected:
  // Buttons count from 0 within the planet on show: LevelBtn5 is level 9 on planet 2, whose levels
  // start at 4, and level 35 on planet 3, whose levels start at 30.
  eng::Object& button(int i) { return obj(("LevelBtn" + std::to_string(i)).c_str()); }
  eng::ui::Text& label(int i) {
    return *button(i).findChild("Label")->getComponent<eng::ui::Text>();
  }
  // A button counts as open when its image carries the name of spriteLvl[0]; any other sprite
  // reads as closed.
  bool open(int i) {
    return button(i).getComponent<eng::ui::Image>()->sprite == spriteName(gm().spriteLvl[0]);
  }
  // Slides to a planet and lets the strip arrive.
  void toPlanet(int p) {
    gm().centerHorScrollRect(p);
    seconds(0.5);
    // A failed ASSERT ends only this helper, not the test that called it, so the caller's later
    // checks still run, on the wrong planet.
    ASSERT_EQ(gm().selectedPlanet, p);
  }
  eng::Vec2 screen() const {
    return {static_cast<float>(world->camera().screenWidth()),
            static_cast<float>(world->camera().screenHeight())};
  }
  // Press, move and release each get a frame of their own, so the game sees three separate touch
  // states; the half second after them lets the strip finish sliding.
  void swipe(eng::Vec2 from, eng::Vec2 to) {
    input->touchBegin(from);
    frames(1);
    input->touchMove(to);
    frames(1);
    input->touchEnd();
    frames(1);
    seconds(0.5);
  }
};

TEST_F(LevelMap, TheGridFollowsProgressPlanetAndLabelMode) {
  struct Case {
    int unlocked;
    bool numbers;
    int planet;
    int openCount, shown;
    const char* first;
    const char* last;  // the label of the last shown button
  };
  // Open buttons are the planet's levels up to the unlocked one: with 40 unlocked, planet 3, which
  // starts at level 30, has 40 - 30 + 1 = 11. Number labels run on across planets, level minus 3,
  // so levels 30 to 56 read 27 to 53.
  const Case cases[] = {
      {4, false, 2, 1, 26, "A", "Z"},   {4, false, 3, 0, 27, "α", "ω"},
      {4, false, 4, 0, 30, "а", "ш"},   {29, false, 2, 26, 26, "A", "Z"},
      {29, false, 3, 0, 27, "α", "ω"},  {29, true, 2, 26, 26, "1", "26"},
      {29, true, 3, 0, 27, "27", "53"}, {29, true, 4, 0, 30, "54", "83"},
      {40, false, 3, 11, 27, "α", "ω"}, {86, true, 4, 30, 30, "54", "83"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.unlocked) + " planet " + std::to_string(c.planet) +
                 (c.numbers ? " numbers" : " letters"));
    storeUser(c.unlocked);
    start();
    // If both sprites had the same name, open() would call every button open.
    ASSERT_NE(spriteName(gm().spriteLvl[0]), spriteName(gm().spriteLvl[1]));
    gm().numOrLetter = c.numbers;
    if (c.planet != 2) toPlanet(c.planet);
    // The label mode was set after start(), and on planet 2 no slide follows it, so this call is
    // what brings the grid in line with the mode.
    gm().changePlanet(c.planet, true);
    eng::ui::layout(*world);  // where the layout puts the labels

    int shown = 0, opened = 0;
    for (int i = 0; i < 30; ++i) {
      if (!button(i).activeSelf()) continue;
      ++shown;
      const bool isOpen = open(i);
      // Checking every shown index against the count also rules out gaps: 11 open buttons must be
      // exactly 0 to 10.
      opened += isOpen;
      // Open buttons are the lowest levels, one after the other.
      EXPECT_EQ(isOpen, i < c.openCount) << i;
      const auto& img = *button(i).getComponent<eng::ui::Image>();
      if (isOpen) {
        // An open button's font size depends on the label mode, while a closed one has the same
        // small, shifted label in both modes.
        EXPECT_EQ(label(i).fontSize, c.numbers ? gm().fontSize : 110) << i;
        EXPECT_EQ(label(i).object().transform().localPosition().x, 0) << i;
        // Each planet's open buttons start again at the first gradient colour.
        eng::Color want = GameManager::gradientColor(i + 1);
        EXPECT_FLOAT_EQ(img.color.b, want.b) << i;
        EXPECT_FLOAT_EQ(img.color.a, want.a) << i;
      } else {
        EXPECT_EQ(label(i).fontSize, 45) << i;
        EXPECT_EQ(label(i).object().transform().localPosition().x, 60) << i;
        EXPECT_EQ(label(i).object().transform().localPosition().y, 12) << i;
        EXPECT_FLOAT_EQ(img.color.a, 1) << i;
        // Washed out: the brightest component at 1, the faintest at half of it.
        float hi = std::max({img.color.r, img.color.g, img.color.b});
        float lo = std::min({img.color.r, img.color.g, img.color.b});
        EXPECT_NEAR(hi, 1, 1e-4) << i;
        EXPECT_NEAR(lo, 0.5f, 1e-4) << i;
      }
    }
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(opened, c.openCount);
    EXPECT_EQ(label(0).text, c.first);
    EXPECT_EQ(label(c.shown - 1).text, c.last);
  }
}

TEST_F(LevelMap, TheSkipBadgeShowsOnlyOnTheNextLevelAfterThreeDeaths) {
  struct Case {
    int unlocked, diedOn, deaths;
    int planet;
    const char* onButton;  // nullptr: no badge shown
  };
  // The badge belongs on the level after the unlocked one: 8 gives level 9, button 9 - 4 = 5, and
  // 35 gives level 36, button 36 - 30 = 6. Three deaths are enough and two are not, and deaths on
  // level 8 no longer count once 9 is unlocked.
  const Case cases[] = {
      {8, 8, 3, 2, "LevelBtn5"},
      {8, 8, 7, 2, "LevelBtn5"},
      {8, 8, 2, 2, nullptr},
      {9, 8, 3, 2, nullptr},
      {35, 35, 3, 3, "LevelBtn6"},
      // Level 36 lies on planet 3: the badge is not shown on planet 2.
      {35, 35, 3, 2, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.unlocked) + "/" + std::to_string(c.diedOn) + "/" +
                 std::to_string(c.deaths) + " planet " + std::to_string(c.planet));
    storeUser(c.unlocked, c.diedOn, c.deaths);
    start();
    if (c.planet != 2) toPlanet(c.planet);
    eng::Object* badge = gm().SkipLvlImgExist.get();
    if (!c.onButton) {
      // Both a badge that does not exist and one that is hidden, itself or through a parent, pass
      // as not shown.
      EXPECT_TRUE(!badge || !badge->activeInHierarchy());
      continue;
    }
    ASSERT_TRUE(badge);
    EXPECT_TRUE(badge->activeInHierarchy());
    EXPECT_EQ(badge->parent()->name, c.onButton);
  }
}

TEST_F(LevelMap, SwipesSlideThePlanetsOutsideTheTopBand) {
  struct Case {
    int from;
    float dx, dy;
    bool inTopBand;
    int planet;  // after the swipe; 0: left for the main menu
  };
  // Sideways, 300 turns the page and 200 does not; a drift of 100 upward is tolerated, but 220 up
  // or down cancels the swipe. Planet 5 has nothing further on, and going back from planet 2
  // leaves the map.
  const Case cases[] = {
      {2, -300, 0, false, 3},    {3, -300, 0, false, 4}, {4, 300, 0, false, 3},
      {3, 300, 100, false, 2},   {5, -300, 0, false, 5}, {3, -300, 220, false, 3},
      {3, -300, -220, false, 3}, {3, -200, 0, false, 3}, {3, 200, 0, false, 3},
      {3, -300, 0, true, 3},     {2, 300, 0, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " by " + std::to_string(c.dx) + "," +
                 std::to_string(c.dy) + (c.inTopBand ? " from the top band" : ""));
    storeUser(86);
    start();
    if (c.from != 2) toPlanet(c.from);
    const eng::Vec2 s = screen();
    // Just inside the band, or just below it (y grows upward).
    const float y0 = c.inTopBand ? s.y - 400 : s.y - 401;
    // An upward swipe starts lower by its own height plus one, so that it also ends below the
    // band: for 220 it runs from 622 to 402 below the top edge. Otherwise the band, not the slant,
    // could be what stops it.
    const float startY = c.dy > 0 ? y0 - c.dy - 1 : y0;
    const eng::Vec2 from{s.x / 2, c.inTopBand ? y0 : startY};
    swipe(from, from + eng::Vec2{c.dx, c.dy});
    if (c.planet == 0) {
      seconds(1);
      EXPECT_FALSE(loaded(GameManager::MAP_SCENE));
      continue;
    }
    // Asserted before the planet is read, so a swipe that wrongly leaves the map is reported here.
    ASSERT_TRUE(GameManager::instance);
    EXPECT_EQ(gm().selectedPlanet, c.planet);
  }
}

TEST_F(LevelMap, DarkLevelsAndTheTintOfTheHintsInDarkAndLightLevels) {
  const float NORMAL_TXT[] = {0, 0.2f, 0.4f};
  const float DARK_TXT[] = {0.85f, 0.93f, 0.95f};
  // The look is three things that must change together: the normal flag, the pause button's sprite
  // and the colour of the counter text.
  auto expectLook = [&](bool dark) {
    EXPECT_EQ(gm().normal, !dark);
    auto* pause = gm().Settings->object().getComponent<eng::ui::Image>();
    EXPECT_EQ(pause->sprite, spriteName(gm().sprites[dark ? 1 : 0]));
    const float* want = dark ? DARK_TXT : NORMAL_TXT;
    EXPECT_FLOAT_EQ(gm().AstroNumTxt->color.r, want[0]);
    EXPECT_FLOAT_EQ(gm().AstroNumTxt->color.g, want[1]);
    EXPECT_FLOAT_EQ(gm().AstroNumTxt->color.b, want[2]);
  };
  auto hintsAre = [&](float rgb) {
    for (int h = 1; h <= 3; ++h) {
      auto& f = *obj(("NextLetterImg" + std::to_string(h)).c_str()).getComponent<FadeInOutScript>();
      EXPECT_FLOAT_EQ(f.c.r, rgb) << h;
      EXPECT_FLOAT_EQ(f.c.g, rgb) << h;
      EXPECT_FLOAT_EQ(f.c.b, rgb) << h;
      // The alpha is compared with the script's own current opacity, so only the tint is fixed and
      // the fade may be at any stage.
      EXPECT_FLOAT_EQ(f.c.a, f.colorOpacity) << h;
    }
  };

  storeUser(86);
  start();
  // With equal names the sprite check in expectLook could not tell dark from light.
  ASSERT_NE(spriteName(gm().sprites[0]), spriteName(gm().sprites[1]));
  for (int level = 4; level <= 86; ++level) {
    const bool dark = level == 29 || level == 42 || level == 56 || level == 75 || level == 86;
    const bool darkAndLight =
        level == 32 || level == 33 || level == 41 || level == 53 || level == 77;
    EXPECT_EQ(GameManager::isDarkLevel(level), dark) << level;
    EXPECT_EQ(GameManager::isDarkAndLightLevel(level), darkAndLight) << level;
  }

  for (int level : {29, 42, 56, 75, 86}) {
    SCOPED_TRACE(level);
    play(level);
    expectLook(true);
    // The sun leaves a dark level dark.
    gm().checkLevel(false);
    expectLook(true);
    gm().loadAllLevels(true);
    seconds(0.3);
    // Back on the map the light look must return, or a dark level would colour what comes after
    // it.
    expectLook(false);
  }

  for (int level : {32, 33, 41, 53, 77}) {
    SCOPED_TRACE(level);
    play(level);
    // These levels open in the light look and turn dark only with the moon; the hints go white
    // with it and black again with the sun.
    expectLook(false);
    gm().checkLevel(true);  // the moon
    expectLook(true);
    hintsAre(1);
    gm().checkLevel(false);  // the sun
    expectLook(false);
    hintsAre(0);
    gm().loadAllLevels(true);
    seconds(0.3);
  }

  // Elsewhere the moon darkens the look but leaves the hints' colour alone.
  play(30);
  const eng::Color before = obj("NextLetterImg1").getComponent<FadeInOutScript>()->c;
  gm().checkLevel(true);
  expectLook(true);
  const eng::Color after = obj("NextLetterImg1").getComponent<FadeInOutScript>()->c;
  EXPECT_EQ(before.r, after.r);
  EXPECT_EQ(before.g, after.g);
}

}  // namespace

namespace {

// The map shows a planet's labels on as many buttons as the planet has levels.
TEST(Planets, TileTheLevelsAndEachHasALabelForEveryLevel) {
  const std::vector<std::string>* letters[] = {
      &GameManager::allLetters(), &GameManager::allLettersGreek(), &GameManager::allLettersSrb()};
  const std::vector<std::string>* numbers[] = {&GameManager::allLettersNum(),
                                               &GameManager::allLettersGreekNum(),
                                               &GameManager::allLettersSrbNum()};
  // The loop and both label arrays are indexed by the same k, in the order of PLANETS, so the
  // count has to be exactly three before anything is read.
  ASSERT_EQ(std::size(planets::PLANETS), 3u);
  int next = planets::FIRST_LEVEL;
  for (std::size_t k = 0; k < 3; ++k) {
    const planets::Planet& p = planets::PLANETS[k];
    SCOPED_TRACE(p.number);
    // Each planet must start right after the last level of the one before, which leaves no gap or
    // overlap; the check after the loop closes the chain at LAST_LEVEL.
    EXPECT_EQ(p.firstLevel, next);
    next = p.lastLevel + 1;
    const auto count = static_cast<std::size_t>(p.lastLevel - p.firstLevel + 1);
    EXPECT_LE(count, 30u);  // the grid's buttons
    EXPECT_EQ(letters[k]->size(), count);
    // An ASSERT, unlike the letters' check, because front() below must not be called on an empty
    // list.
    ASSERT_EQ(numbers[k]->size(), count);
    // Number labels count the levels from 1.
    EXPECT_EQ(numbers[k]->front(), std::to_string(p.firstLevel - planets::FIRST_LEVEL + 1));
    for (int level = p.firstLevel; level <= p.lastLevel; ++level) {
      EXPECT_EQ(planets::planetOf(level), p.number) << level;
      EXPECT_EQ(planets::isPlanetLastLevel(level), level == p.lastLevel) << level;
    }
  }
  EXPECT_EQ(next - 1, planets::LAST_LEVEL);
  // Each level in the dark lists must belong to a planet with a non-zero number, so a level
  // outside the planets' ranges cannot slip into them.
  for (int level : planets::DARK_LVLS) EXPECT_NE(planets::planetOf(level), 0) << level;
  for (int level : planets::DARK_AND_LIGHT_LVLS) EXPECT_NE(planets::planetOf(level), 0) << level;
}

}  // namespace
