// The folder the running program was started from, as the platform layer (SDL) reports it.
#pragma once

#include <filesystem>

namespace eng {

// Empty where the system cannot tell (a phone, whose files come from its application package).
std::filesystem::path programFolder();

}  // namespace eng
