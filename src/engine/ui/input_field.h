// A one-line text field: focus by a tap, typed characters go through the content type or the
// game's own validation, Backspace deletes, Enter ends the edit.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"

namespace eng::ui {

enum class ContentType {
  Standard,
  IntegerNumber,
  DecimalNumber,
  Alphanumeric,
  Name,
  EmailAddress,
  Password,
  Pin
};

class InputField final : public Selectable {
  NIMBRA_COMPONENT(InputField)
 public:
  // Shows the text (stars for passwords and pins); the placeholder shows while it is empty.
  Ref<Text> textComponent;
  Ref<Graphic> placeholder;
  // Most UTF-16 code units the text may hold; 0 = no limit.
  int characterLimit = 0;
  ContentType contentType = ContentType::Standard;
  // Called for each character about to be added at `charIndex` (in characters) of `text`; the
  // character returned goes in instead, 0 refuses it. It takes the place of the content type's
  // own rule.
  std::function<char32_t(const std::string& text, int charIndex, char32_t c)> onValidateInput;
  UiEvent<const std::string&> onValueChanged;
  // When the edit ends: Enter, or a press elsewhere taking the focus away.
  UiEvent<const std::string&> onEndEdit;
  // A tap on the field (press and release on it), after the press gave it the focus.
  UiEvent<> onClick;

  const std::string& text() const { return text_; }
  // Goes through the same validation and limit as typing; notifies when the text changed.
  void setText(std::string_view s);
  void setTextWithoutNotify(std::string_view s);

  bool isFocused() const { return focused_.value; }
  // Takes the keyboard focus (through the world's event system) / gives it up and ends the edit.
  bool activateInputField();
  void deactivateInputField();
  // Loses the focus without ending the edit (the field or the event system is going away, and
  // the game's listeners must not run in the middle of that).
  void dropFocus() { focused_.value = false; }

  // Keyboard text while focused: '\b' deletes the last character, '\n' or '\r' ends the edit,
  // other control characters are ignored.
  void processTypedText(std::string_view utf8);

  // What the text component shows.
  std::string displayText() const;

  unsigned pointerEvents() const override { return POINTER_PRESS | POINTER_CLICK | POINTER_FOCUS; }
  void onPointerClick(const PointerEvent& e) override;
  void onSelect() override;
  void onDeselect() override;

 protected:
  void onCreateInWorld() override;
  void onLiveChanged(bool live) override;

 private:
  // Validates and appends; true when it went in.
  bool appendChar(std::u32string& chars, char32_t c) const;
  void assign(std::string_view s, bool notify);
  void refreshLabel();
  char32_t validate(const std::u32string& chars, char32_t c) const;

  std::string text_;
  Fresh<bool> focused_;
};

}  // namespace eng::ui
