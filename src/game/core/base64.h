// Standard Base64 (RFC 4648 alphabet, "=" padding) for the byte block of stored string lists.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace base64 {

std::string encode(const std::vector<std::uint8_t>& bytes);

// Strict: the length must be a multiple of 4, only the standard alphabet, and "=" only as the
// last one or two characters. Anything else is none, never a guess.
std::optional<std::vector<std::uint8_t>> decode(std::string_view text);

}  // namespace base64
