// A person as a sign-in knows them without a provider: a name and an e-mail address.
#pragma once

#include <string>

namespace signin {

struct Identity {
  std::string name;
  std::string email;
};

// Whether a text is a plausible e-mail address: one "@" with text before it, a "." in the part
// after it with text on both sides, no spaces or control characters, at most 254 bytes.
bool plausibleEmail(const std::string& email);
// Without leading and trailing spaces, tabs and line breaks.
std::string trimmedText(const std::string& s);

}  // namespace signin
