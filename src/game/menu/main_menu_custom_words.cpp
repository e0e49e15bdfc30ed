// The custom words panel: up to three words of the player's own, typed in capitals A to Z, each
// with its own best score and its own endless run. The panel slides up out of the keyboard's way
// while a field is being edited.
#include <algorithm>
#include <string>
#include <vector>

#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/ui/utf8.h"
#include "engine/world.h"
#include "game/core/prefs_x.h"
#include "game/menu/main_menu_script.h"

namespace {

eng::Prefs* prefs() {
  return eng::Prefs::current();
}

// A word's best score lives under the word itself.
std::int32_t storedHighScore(const std::string& word) {
  eng::Prefs* p = prefs();
  return p ? p->getInt(word, 0) : 0;
}

// Moves the panel's top edge offset a step towards `aim`.
void stepOffset(eng::ui::RectTransform& panel, eng::Vec2 aim) {
  const float t = 5 * eng::Time::deltaTime();
  const eng::Vec2 at = panel.offsetMax();
  panel.setOffsetMax({eng::lerp(at.x, aim.x, t), eng::lerp(at.y, aim.y, t)});
}

}  // namespace

std::vector<char> MainMenuScript::lettersAtoZ() {
  std::vector<char> letters;
  for (char c = 'A'; c <= 'Z'; ++c) letters.push_back(c);
  return letters;
}

void MainMenuScript::openCustomInf() {
  startStopBtnClickedSound(SOUND_TYPE_BTN_CLICK);
  customWordsArray = PrefsX::GetStringArray(PrefsX::infCustomWordsKey);
  for (std::size_t i = 0; i < customWordsArray.size(); ++i) {
    const std::string& word = customWordsArray[i];
    // A list longer than the panel's three fields is damaged; what fits is shown.
    if (word.empty() || i >= inputFieldList.size() || !inputFieldList[i]) continue;
    inputFieldList[i]->setText(word);
    showCustomHighScore(static_cast<int>(i), inputFieldList[i]->text());
  }

  if (activateListeners) {
    getElements();
    eng::Ref<MainMenuScript> self(this);
    for (std::size_t i = 0; i < inputFieldList.size(); ++i) {
      eng::ui::InputField* field = inputFieldList[i].get();
      if (!field) continue;
      const int index = static_cast<int>(i);
      field->onEndEdit.addListener([self, index](const std::string&) {
        if (self) self->onEnd(index);
      });
      field->onValueChanged.addListener([self, index](const std::string&) {
        if (self) self->onValueChangedInput(index);
      });
      field->onValidateInput = [self, index](const std::string&, int at, char32_t c) -> char32_t {
        return self ? self->ValidateChar(c, at, index) : 0;
      };
    }
    activateListeners = false;
  }

  triggerMenu("openCustomInf");
  whatIsShowing = SHOWING_CUSTOM_INF_EDIT;
}

char32_t MainMenuScript::ValidateChar(char32_t charToValidate, int index, int /*i*/) {
  namespace utf8 = eng::ui::utf8;
  if (!utf8::isLetter(charToValidate)) {
    startStopBtnClickedSound(SOUND_TYPE_BTN_CLICK_ERROR);
    return 0;
  }
  // The game's own case table, not the process's locale: a Turkish "i" is still an "I" here.
  const char32_t upper = utf8::toUpper(charToValidate);
  const bool known = std::any_of(allLetters.begin(), allLetters.end(),
                                 [upper](char letter) { return char32_t(letter) == upper; });
  if (known && index < CUSTOM_WORD_MAX_LETTERS) return upper;
  startStopBtnClickedSound(SOUND_TYPE_BTN_CLICK_ERROR);
  return 0;
}

void MainMenuScript::showCustomHighScore(int i, const std::string& word) {
  if (i < 0 || i >= static_cast<int>(customHighScoreList.size())) return;
  eng::ui::Text* label = customHighScoreList[static_cast<std::size_t>(i)].get();
  if (!label) return;
  const std::int32_t best = storedHighScore(word);
  label->object().setActive(best != 0);
  if (best != 0) label->text = "High score: " + std::to_string(best);
}

void MainMenuScript::onValueChangedInput(int i) {
  if (i < 0 || i >= static_cast<int>(inputFieldList.size())) return;
  const auto& field = inputFieldList[static_cast<std::size_t>(i)];
  showCustomHighScore(i, field ? field->text() : std::string());
}

void MainMenuScript::onClickInputField() {
  stopRoutine(lerpCustomInfCo);
  lerpCustomInfCo = startRoutine(upCustomInf());
}

void MainMenuScript::onEnd(int /*i*/) {
  stopRoutine(lerpCustomInfCo);
  lerpCustomInfCo = startRoutine(normalCustomInf());
}

eng::Routine MainMenuScript::upCustomInf() {
  // Aiming past the raised place keeps the slide from crawling the last stretch.
  while (customInfLvl && customInfLvl->offsetMax().y <= CUSTOM_INF_RAISED) {
    stepOffset(*customInfLvl, {0, 700});
    co_await eng::nextFrame();
  }
  if (customInfLvl) customInfLvl->setOffsetMax({0, CUSTOM_INF_RAISED});
}

eng::Routine MainMenuScript::normalCustomInf() {
  // A tap on another field ends this edit first: the short wait lets the new one keep the panel up.
  co_await eng::waitSeconds(0.15);
  while (customInfLvl && customInfLvl->offsetMax().y >= CUSTOM_INF_REST) {
    stepOffset(*customInfLvl, {0, -300});
    co_await eng::nextFrame();
  }
  if (customInfLvl) customInfLvl->setOffsetMax({0, CUSTOM_INF_REST});
}

std::string MainMenuScript::saveInputListView(int pos) {
  std::vector<std::string> words;
  for (auto& field : inputFieldList) words.push_back(field ? field->text() : std::string());
  if (!words.empty()) PrefsX::SetStringArray(PrefsX::infCustomWordsKey, words);
  if (pos < 0 || pos >= static_cast<int>(words.size())) return {};
  return words[static_cast<std::size_t>(pos)];
}

void MainMenuScript::openInfLvlWithCustomString(int pos) {
  const std::string word = saveInputListView(pos);
  if (word.empty()) {
    startStopBtnClickedSound(SOUND_TYPE_BTN_CLICK_ERROR);
    return;
  }
  startStopBtnClickedSound(SOUND_TYPE_BTN_CLICK);
  PrefsX::SetBool("custom", true);
  if (eng::Prefs* p = prefs()) p->setString("customWord", word);
  if (allowLoadingScene) startRoutine(LoadInfCustom());
}

eng::Routine MainMenuScript::LoadInfCustom() {
  allowLoadingScene = false;
  co_await eng::waitRealSeconds(0.01);
  auto op = openOnTop(infIndex);
  if (!op) {
    allowLoadingScene = true;
    co_return;
  }
  while (!op->isDone) co_await eng::nextFrame();
  allowLoadingScene = true;
  triggerMenu("reset");
  changeShowable(false);
}

void MainMenuScript::onBackCustomInf() {
  startStopBtnClickedSound(SOUND_TYPE_BTN_CLICK);
  saveInputListView(0);
  // Closed in the middle of an edit, the field lets go without ending it: the panel would
  // otherwise open raised next time, with no keyboard to make room for.
  stopRoutine(lerpCustomInfCo);
  if (customInfLvl) customInfLvl->setOffsetMax({0, CUSTOM_INF_REST});
  triggerMenu("backToNormal");
  whatIsShowing = SHOWING_MAIN_MENU;
}
