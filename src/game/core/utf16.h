// Lengths and slices of UTF-8 text measured in UTF-16 code units: the unit the stored string
// lists and the record's length rules count in, so a word keeps its length on every device.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace utf16 {

// Number of UTF-16 code units of `utf8`; none when the text is not valid UTF-8.
std::optional<std::size_t> length(std::string_view utf8);

// Like `length`, but invalid text counts one unit per byte so a length rule still has an answer.
std::size_t lengthOrBytes(std::string_view utf8);

// Number of bytes from `start` that hold exactly `units` UTF-16 code units. None when the text
// ends first, when the count would end inside a character's surrogate pair, or when the bytes
// are not valid UTF-8.
std::optional<std::size_t> bytesForUnits(std::string_view utf8, std::size_t start,
                                         std::size_t units);

}  // namespace utf16
