// The custom words panel: what closing it does (its button and the back key) and how its three
// words are kept.
#include <string>
#include <vector>

#include "game/core/prefs_x.h"
#include "game/menu/main_menu_script.h"

std::string MainMenuScript::saveInputListView(int pos) {
  std::vector<std::string> words;
  for (auto& field : inputFieldList) words.push_back(field ? field->text() : std::string());
  if (!words.empty()) PrefsX::SetStringArray(PrefsX::infCustomWordsKey, words);
  if (pos < 0 || pos >= static_cast<int>(words.size())) return {};
  return words[static_cast<std::size_t>(pos)];
}

void MainMenuScript::onBackCustomInf() {
  startStopBtnClickedSound(SOUND_TYPE_BTN_CLICK);
  saveInputListView(0);
  triggerMenu("backToNormal");
  whatIsShowing = SHOWING_MAIN_MENU;
}
