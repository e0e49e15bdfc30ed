/*
 * Checks and trims identity text byte by byte, leaving the caller's string unchanged.
 */
#include "platform/signin/identity.h"

namespace signin {

bool plausibleEmail(const std::string& email) {
  if (email.empty() || email.size() > 254) return false;
  const std::size_t at = email.find('@');
  if (at == std::string::npos || at == 0 || email.find('@', at + 1) != std::string::npos)
    return false;
  const std::size_t dot = email.find('.', at + 2);
  if (dot == std::string::npos || dot + 1 >= email.size()) return false;
  for (const unsigned char c : email)
    if (c <= 0x20 || c == 0x7F) return false;
  return true;
}

std::string trimmedText(const std::string& s) {
  const std::size_t a = s.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return {};
  const std::size_t b = s.find_last_not_of(" \t\r\n");
  return s.substr(a, b - a + 1);
}

}  // namespace signin
