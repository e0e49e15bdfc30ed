// UTF-8 and character helpers for text fields: typed text arrives as UTF-8, the fields work in
// characters (Latin, Greek and Cyrillic letters get their case changed).
#pragma once

#include <string>
#include <string_view>

namespace eng::ui::utf8 {

// Code points of a UTF-8 string; a broken sequence reads as U+FFFD, one byte at a time.
std::u32string decode(std::string_view s);
void append(std::string& out, char32_t c);
std::string encode(std::u32string_view cps);
std::size_t countCodePoints(std::string_view s);
// Length in UTF-16 code units: what the game counts for word lengths and limits.
std::size_t utf16Length(std::u32string_view cps);

bool isDigit(char32_t c);
// Letters of the scripts the game writes in (ASCII, Latin-1, Greek, Cyrillic).
bool isLetter(char32_t c);
bool isUpper(char32_t c);
bool isLower(char32_t c);
char32_t toUpper(char32_t c);
char32_t toLower(char32_t c);

}  // namespace eng::ui::utf8
