// The custom words panel of the real menu scene: typing, the three stored words and their best
// scores, the panel sliding out of the keyboard's way, and starting a run with a word.
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <cwctype>
#include <locale>
#include <string>
#include <vector>

#include "engine/random.h"
#include "game/endless/heart_script.h"
#include "game/gameplay/player.h"
#include "menu_fixture.h"

namespace {

using menutest::M;
using Words = std::vector<std::string>;

class CustomWords : public menutest::MenuScene {
 protected:
  void openPanel() {
    click("CustomWordsBtn");
    frames(20);
    ASSERT_EQ(menu().whatIsShowing, M::SHOWING_CUSTOM_INF_EDIT);
    ASSERT_TRUE(obj("CustomInfPanel").activeInHierarchy());
  }
  eng::ui::InputField& field(int i) { return *menu().inputFieldList.at(i); }
  eng::ui::Text& highScore(int i) { return *menu().customHighScoreList.at(i); }
  // Types into field i the way a finger and the keyboard do.
  void typeInto(int i, const std::string& text) {
    click(("CustomWordField" + std::to_string(i)).c_str());
    ASSERT_TRUE(eng::ui::type(*world, text)) << text;
  }
  // Whether the error click sounds after `act` (it is stopped first).
  template <class F>
  bool errorSoundAfter(F act) {
    src(M::SOUND_TYPE_BTN_CLICK_ERROR).stop();
    act();
    return src(M::SOUND_TYPE_BTN_CLICK_ERROR).isPlaying();
  }
  float panelOffset() { return menu().customInfLvl->offsetMax().y; }
};

TEST_F(CustomWords, TypingKeepsCapitalsAToZAndRefusesTheRestWithTheErrorSound) {
  storeUser(0);
  start();
  openPanel();
  struct Case {
    const char* typed;
    const char* shown;
    bool error;
  };
  const Case cases[] = {
      {"a", "A", false}, {"Z", "Z", false}, {"cat", "CAT", false}, {"7", "", true},
      {" ", "", true},   {"é", "", true},   {"É", "", true},       {"ı", "", true},
      {"ß", "", true},   {"д", "", true},   {"-", "", true},       {"c4t", "CT", true},
  };
  for (const Case& c : cases) {
    field(0).setTextWithoutNotify("");
    const bool error = errorSoundAfter([&] { typeInto(0, c.typed); });
    EXPECT_EQ(field(0).text(), c.shown) << c.typed;
    EXPECT_EQ(obj("CustomWordText0").getComponent<eng::ui::Text>()->text, c.shown) << c.typed;
    EXPECT_EQ(error, c.error) << c.typed;
  }

  // 32 letters at most: the 33rd is refused with the error sound.
  field(0).setTextWithoutNotify("");
  EXPECT_FALSE(errorSoundAfter([&] { typeInto(0, std::string(32, 'q')); }));
  EXPECT_TRUE(errorSoundAfter([&] { typeInto(0, "r"); }));
  EXPECT_EQ(field(0).text(), std::string(32, 'Q'));
  // The limit is the menu's own, whatever the field allows.
  field(0).characterLimit = 0;
  EXPECT_TRUE(errorSoundAfter([&] { typeInto(0, "r"); }));
  EXPECT_EQ(field(0).text().size(), 32u);
}

// A C++ locale whose upper case of "i" is the Turkish dotted capital, as on a Turkish phone.
class TurkishCase : public std::ctype<wchar_t> {
 protected:
  wchar_t do_toupper(wchar_t c) const override {
    return c == L'i' ? L'\u0130' : std::ctype<wchar_t>::do_toupper(c);
  }
  const wchar_t* do_toupper(wchar_t* lo, const wchar_t* hi) const override {
    for (; lo < hi; ++lo) *lo = do_toupper(*lo);
    return hi;
  }
};

TEST_F(CustomWords, ALowerCaseIBecomesIUnderATurkishLocale) {
  storeUser(0);
  start();
  openPanel();
  std::locale previous = std::locale::global(std::locale(std::locale(), new TurkishCase));
  std::string previousC = std::setlocale(LC_ALL, nullptr);
#ifdef NIMBRA_LOCALE_DIR
  // The real Turkish locale too, built with the tests: C's case functions follow it.
  ::setenv("LOCPATH", NIMBRA_LOCALE_DIR, 1);
  ASSERT_NE(std::setlocale(LC_ALL, "tr_TR.UTF-8"), nullptr) << NIMBRA_LOCALE_DIR;
  EXPECT_EQ(std::towupper(L'i'), static_cast<std::wint_t>(0x130)) << "the locale is Turkish";
#endif
  EXPECT_EQ(std::toupper(L'i', std::locale()), L'\u0130');

  bool error = errorSoundAfter([&] { typeInto(0, "istanbul"); });
  std::string shown = field(0).text();

  std::setlocale(LC_ALL, previousC.c_str());
  std::locale::global(previous);
  EXPECT_EQ(shown, "ISTANBUL");
  EXPECT_FALSE(error);
}

TEST_F(CustomWords, WordsAndBestScoresSurviveClosingAndAStart) {
  storeUser(0);
  prefs->setInt("CAT", 120);
  ASSERT_TRUE(PrefsX::SetStringArray(PrefsX::infCustomWordsKey, Words{"CAT", "", "DOG"}));
  start();
  openPanel();
  EXPECT_EQ(field(0).text(), "CAT");
  EXPECT_EQ(field(1).text(), "");
  EXPECT_EQ(field(2).text(), "DOG");
  EXPECT_TRUE(highScore(0).object().activeInHierarchy());
  EXPECT_EQ(highScore(0).text, "High score: 120");
  EXPECT_FALSE(highScore(1).object().activeSelf());
  EXPECT_FALSE(highScore(2).object().activeSelf()) << "DOG has no best score yet";

  // Typing a word with a best score shows it at once; one without hides the label again.
  prefs->setInt("BIRD", 35);
  typeInto(1, "bird");
  EXPECT_TRUE(highScore(1).object().activeSelf());
  EXPECT_EQ(highScore(1).text, "High score: 35");
  ASSERT_TRUE(eng::ui::type(*world, "s"));
  EXPECT_FALSE(highScore(1).object().activeSelf()) << "BIRDS has none";
  ASSERT_TRUE(eng::ui::type(*world, "\b\b\b\b\b"));
  EXPECT_EQ(field(1).text(), "");
  ASSERT_TRUE(eng::ui::type(*world, "\n"));

  // Closing stores the three words, the empty one included, in field order.
  input->pressBack();
  frames(20);
  EXPECT_EQ(menu().whatIsShowing, M::SHOWING_MAIN_MENU);
  EXPECT_FALSE(obj("CustomInfPanel").activeInHierarchy());
  EXPECT_TRUE(obj("MainMenu").activeInHierarchy());
  EXPECT_EQ(prefs->getString(PrefsX::infCustomWordsKey), "AwMAAw==|CATDOG");

  start();
  openPanel();
  EXPECT_EQ(field(0).text(), "CAT");
  EXPECT_EQ(field(2).text(), "DOG");
  EXPECT_EQ(highScore(0).text, "High score: 120");
  // Reopened: the listeners are not attached twice.
  click("CustomInfBackBtn");
  frames(20);
  openPanel();
  typeInto(2, "s");
  EXPECT_EQ(field(2).text(), "DOGS");
  EXPECT_EQ(field(2).onValueChanged.listenerCount(), 1);
}

TEST_F(CustomWords, ADamagedListOpensThePanelAsItWas) {
  storeUser(0);
  // No "|": damaged; and a list of five where the panel has three fields.
  for (const std::string& stored :
       {std::string("CATDOG"), std::string("AwMDAwMD|ONETWOSIXTENMAX")}) {
    prefs->setString(PrefsX::infCustomWordsKey, stored);
    start();
    openPanel();
    EXPECT_EQ(field(0).text(), stored == "CATDOG" ? "" : "ONE") << stored;
    EXPECT_EQ(field(2).text(), stored == "CATDOG" ? "" : "SIX") << stored;
  }
}

TEST_F(CustomWords, ThePanelRisesWhileAWordIsTypedAndComesBackAfter) {
  storeUser(0);
  start();
  openPanel();
  ASSERT_TRUE(menu().customInfLvl);
  EXPECT_EQ(menu().customInfLvl.get(),
            obj("CustomInfPanel").getComponent<eng::ui::RectTransform>());
  EXPECT_EQ(panelOffset(), 0.0f);
  eng::ui::layout(*world);
  const float fieldY =
      obj("CustomWordField2").getComponent<eng::ui::RectTransform>()->screenCenter().y;

  click("CustomWordField2");
  frames(3);
  const float rising = panelOffset();
  EXPECT_GT(rising, 0.0f);
  EXPECT_LT(rising, 400.0f);
  frames(15);
  EXPECT_EQ(panelOffset(), 400.0f);
  // The fields go up with the panel's top edge, by the whole 400 (at this screen's scale).
  eng::ui::layout(*world);
  const auto* rt = obj("CustomWordField2").getComponent<eng::ui::RectTransform>();
  const float scale = rt->screenRect().height / 130.0f;
  EXPECT_NEAR(rt->screenCenter().y - fieldY, 400 * scale, 1.0f);

  // From one field to the next: the edit that ends does not bring the panel down.
  click("CustomWordField0");
  frames(30);
  EXPECT_EQ(panelOffset(), 400.0f);

  // Done typing: after a short wait it slides back to rest.
  ASSERT_TRUE(eng::ui::type(*world, "\n"));
  seconds(0.1);
  EXPECT_EQ(panelOffset(), 400.0f);
  frames(4);
  EXPECT_LT(panelOffset(), 400.0f);
  frames(20);
  EXPECT_EQ(panelOffset(), 0.0f);

  // Closed in the middle of an edit, it opens at rest next time.
  click("CustomWordField1");
  frames(20);
  input->pressBack();
  frames(20);
  ASSERT_EQ(menu().whatIsShowing, M::SHOWING_MAIN_MENU);
  openPanel();
  frames(20);
  EXPECT_EQ(panelOffset(), 0.0f);
}

TEST_F(CustomWords, PlayingAWordStoresItAndLoadsTheEndlessRunOnce) {
  storeUser(0);
  start({M::infIndex});
  openPanel();

  // An empty word starts nothing: the error sound only.
  EXPECT_TRUE(errorSoundAfter([&] { click("CustomPlayBtn2"); }));
  frames(5);
  EXPECT_EQ(world->loadedBuildIndices(), std::vector<int>{0});
  EXPECT_FALSE(prefs->hasKey("custom"));
  EXPECT_EQ(menu().whatIsShowing, M::SHOWING_CUSTOM_INF_EDIT);

  typeInto(0, "cat");
  EXPECT_FALSE(errorSoundAfter([&] {
    click("CustomPlayBtn0");
    click("CustomPlayBtn0");
  }));
  EXPECT_TRUE(src(M::SOUND_TYPE_BTN_CLICK).isPlaying());
  EXPECT_FALSE(menu().allowLoadingScene);
  EXPECT_TRUE(PrefsX::GetBool("custom"));
  EXPECT_EQ(prefs->getString("customWord"), "CAT");
  EXPECT_EQ(PrefsX::GetStringArray(PrefsX::infCustomWordsKey), (Words{"CAT", "", ""}));
  frames(5);
  EXPECT_EQ(world->loadedBuildIndices(), (std::vector<int>{0, M::infIndex})) << "one run";
  EXPECT_TRUE(menu().allowLoadingScene);
  EXPECT_EQ(menu().whatIsShowing, M::SHOWING_NOTHING);
  EXPECT_FALSE(obj("MenuCanvas").activeSelf());

  // Back from the run, the main panel shows, not the words.
  menu().loadMainMenu(M::infIndex, false);
  frames(20);
  EXPECT_EQ(world->loadedBuildIndices(), std::vector<int>{0});
  EXPECT_EQ(menu().whatIsShowing, M::SHOWING_MAIN_MENU);
  EXPECT_TRUE(obj("MainMenu").activeInHierarchy());
  EXPECT_FALSE(obj("CustomInfPanel").activeInHierarchy());
}

TEST_F(CustomWords, AWordWhoseRunCannotOpenLeavesThePanelUsable) {
  storeUser(0);
  start();
  world->unregisterScene(M::infIndex);  // a build without the endless run
  openPanel();
  typeInto(1, "dog");
  click("CustomPlayBtn1");
  frames(5);
  EXPECT_EQ(world->loadedBuildIndices(), std::vector<int>{0});
  EXPECT_TRUE(menu().allowLoadingScene);
  EXPECT_EQ(menu().whatIsShowing, M::SHOWING_CUSTOM_INF_EDIT);
  EXPECT_TRUE(obj("CustomInfPanel").activeInHierarchy());
  click("CustomInfBackBtn");
  frames(20);
  EXPECT_EQ(menu().whatIsShowing, M::SHOWING_MAIN_MENU);
}

// The whole way: typed in the panel, started from its play button, spelled by the real run.
TEST_F(CustomWords, ARunStartedFromThePanelSpellsTheWordLetterByLetter) {
  struct Seeded {
    Seeded() { eng::seedAll(7); }
    ~Seeded() { eng::unseedAll(); }
  } seeded;
  storeUser(0);
  start();
  openPanel();
  typeInto(0, "cat");
  click("CustomPlayBtn0");
  frames(5);
  ASSERT_TRUE(HeartScript::instance) << "scene 2 is up";
  HeartScript& hs = *HeartScript::instance;
  EXPECT_TRUE(hs.isCustomInf);
  EXPECT_EQ(hs.wordBank.at(0), "CAT");
  // The letters as they come up from below, in order: the rocket is kept low (off the spikes)
  // with hearts to spare while the run rises.
  std::string spelled;
  std::vector<const eng::Object*> shown;
  eng::Object& letters = obj("LettersCont");
  for (int f = 0; f < 60 * 40 && spelled.size() < 5; ++f) {
    for (const auto& c : letters.children()) {
      const bool isNew = std::find(shown.begin(), shown.end(), c.get()) == shown.end();
      if (c->activeSelf() && isNew) {
        shown.push_back(c.get());
        spelled += c->name;
      } else if (!c->activeSelf() && !isNew) {
        std::erase(shown, c.get());  // gone past the top: a later copy may reuse it
      }
    }
    hs.heartNum = 1000;
    Player::instance->transform().setPosition({0, -3, 0});
    frames(1);
  }
  ASSERT_FALSE(hs.runEnded);
  EXPECT_EQ(spelled, "CATCA");
}

}  // namespace
