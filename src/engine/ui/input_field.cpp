/*
 * Holds a field's text and focus state, and filters what goes into the text. Typing and setText
 * both pass each character through appendChar, so the same rule and limit apply to both. The event
 * system normally gives and takes the focus through onSelect and onDeselect, and the latter ends
 * the edit. Listeners may hide or destroy the field, so typing checks it again after each
 * notification.
 */
#include "engine/ui/input_field.h"

#include <string_view>

#include "engine/log.h"
#include "engine/ui/event_system.h"
#include "engine/ui/utf8.h"

namespace eng::ui {

namespace {
constexpr std::u32string_view EMAIL_SPECIALS = U"!#$%&'*+-/=?^_`{|}~";

bool isControl(char32_t c) {
  return c < 0x20 || c == 0x7F;
}

bool isAsciiAlnum(char32_t c) {
  return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || utf8::isDigit(c);
}
}  // namespace

// Returns the character to store, possibly changed, or 0 to refuse it. It sees only the text
// before c, because characters are added at the end.
char32_t InputField::validate(const std::u32string& chars, char32_t c) const {
  std::size_t pos = chars.size();
  char32_t last = pos > 0 ? chars[pos - 1] : U' ';
  switch (contentType) {
    case ContentType::Standard:
    case ContentType::Password:
      return c;
    case ContentType::Pin:
      return utf8::isDigit(c) ? c : 0;
    case ContentType::IntegerNumber:
    case ContentType::DecimalNumber:
      if (utf8::isDigit(c)) return c;
      // Rules apply per character, so a lone "-" is a possible value while a number is being
      // typed.
      if (c == U'-' && pos == 0) return c;
      if (c == U'.' && contentType == ContentType::DecimalNumber &&
          chars.find(U'.') == std::u32string::npos)
        return c;
      return 0;
    case ContentType::Alphanumeric:
      return isAsciiAlnum(c) ? c : 0;
    case ContentType::Name:
      // Each word starts with a capital and goes on in small letters.
      if (utf8::isLetter(c)) {
        if (pos == 0 || last == U' ') return utf8::toUpper(c);
        // A letter after an apostrophe keeps its case, so "o'NEIL" becomes "O'Neil".
        if (last != U'\'') return utf8::toLower(c);
        return c;
      }
      if (c == U'\'' && last != U' ' && last != U'\'' && chars.find(U'\'') == std::u32string::npos)
        return c;
      if (c == U' ' && pos > 0 && last != U' ' && last != U'\'') return c;
      return 0;
    case ContentType::EmailAddress:
      if (isAsciiAlnum(c)) return c;
      if (c == U'@') return chars.find(U'@') == std::u32string::npos ? c : 0;
      if (EMAIL_SPECIALS.find(c) != std::u32string_view::npos) return c;
      // Refuses a leading dot and a second one in a row: "a..b" is stored as "a.b".
      if (c == U'.') return last != U'.' && pos > 0 ? c : 0;
      return 0;
  }
  return c;
}

bool InputField::appendChar(std::u32string& chars, char32_t c) const {
  if (isControl(c)) return false;
  if (onValidateInput) {
    std::string current = utf8::encode(chars);
    c = onValidateInput(current, static_cast<int>(chars.size()), c);
  } else {
    c = validate(chars, c);
  }
  // Checked again because onValidateInput may itself return a control character.
  if (c == 0 || isControl(c)) return false;
  // Code points from 0x10000 up take two UTF-16 units: with a limit of 5 and 4 used, a letter fits
  // but an emoji does not.
  if (characterLimit > 0 &&
      utf8::utf16Length(chars) + (c >= 0x10000 ? 2 : 1) > static_cast<std::size_t>(characterLimit))
    return false;
  chars.push_back(c);
  return true;
}

void InputField::assign(std::string_view s, bool notify) {
  std::u32string chars;
  // Refused characters are dropped and the rest kept, so "1a.5" in a decimal field becomes "1.5".
  for (char32_t c : utf8::decode(s)) appendChar(chars, c);
  std::string next = utf8::encode(chars);
  if (next == text_) return;
  text_ = std::move(next);
  refreshLabel();
  // Passes a copy, since a listener that sets the text would change text_ during the call.
  if (notify) onValueChanged.invoke(std::string(text_));
}

void InputField::setText(std::string_view s) {
  assign(s, true);
}

void InputField::setTextWithoutNotify(std::string_view s) {
  assign(s, false);
}

std::string InputField::displayText() const {
  if (contentType == ContentType::Password || contentType == ContentType::Pin)
    return std::string(utf8::countCodePoints(text_), '*');
  return text_;
}

void InputField::refreshLabel() {
  if (Text* t = textComponent.get()) t->text = displayText();
  if (Graphic* p = placeholder.get()) p->setEnabled(text_.empty());
}

void InputField::processTypedText(std::string_view typed) {
  if (!isFocused() || !isInteractable()) return;
  Ref<InputField> self(this);
  std::u32string chars = utf8::decode(text_);
  for (char32_t c : utf8::decode(typed)) {
    // Anything after the line break in the same typed batch is discarded.
    if (c == U'\n' || c == U'\r') {
      deactivateInputField();
      return;
    }
    bool changed = false;
    if (c == U'\b') {
      if (!chars.empty()) {
        chars.pop_back();
        changed = true;
      }
    } else {
      changed = appendChar(chars, c);
    }
    if (!changed) continue;
    text_ = utf8::encode(chars);
    refreshLabel();
    onValueChanged.invoke(std::string(text_));
    // A listener may have hidden the field, taken the focus or set another text.
    if (!self || !isFocused()) return;
    // Decoded again because a listener may have replaced the text; the next character must be
    // added to that one.
    chars = utf8::decode(text_);
  }
}

bool InputField::activateInputField() {
  EventSystem* es = EventSystem::current(world());
  if (!es) {
    logWarning("InputField '" + object().name + "': no event system to take the focus from");
    return false;
  }
  if (!isInteractable()) return false;
  es->setSelected(this);
  // Asks for the real state, as listeners run by setSelected may have moved the focus elsewhere.
  return isFocused();
}

void InputField::deactivateInputField() {
  // Going through the event system keeps its selection in step; a field focused without being
  // selected there ends its edit directly.
  if (EventSystem* es = EventSystem::current(world()); es && es->selected() == this)
    es->setSelected(nullptr);
  else if (isFocused())
    onDeselect();
}

void InputField::onPointerClick(const PointerEvent& /*e*/) {
  if (isInteractable()) onClick.invoke();
}

void InputField::onSelect() {
  if (!isInteractable()) return;
  focused_.value = true;
}

void InputField::onDeselect() {
  if (!focused_.value) return;
  // Cleared before the listeners run, so a nested deselect returns early and onEndEdit fires once
  // per edit.
  focused_.value = false;
  onEndEdit.invoke(std::string(text_));
}

void InputField::onCreateInWorld() {
  refreshLabel();
}

void InputField::onLiveChanged(bool live) {
  Selectable::onLiveChanged(live);
  // Hiding the field drops the focus quietly: ending the edit from inside a screen change would
  // run the game's listeners in the middle of it.
  if (!live) dropFocus();
}

}  // namespace eng::ui
