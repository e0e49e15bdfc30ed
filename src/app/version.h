// The program's version as `nimbra --version` and `nimbra-server --version` print it.
#pragma once

#include <string>
#include <string_view>

namespace app {

// The release number, e.g. "0.1.0".
const char* versionNumber();
// "nimbra 0.1.0", followed by the sources' git description in brackets when the build had one
// ("nimbra 0.1.0 (cf7aaaa-dirty)"); `program` names the program the line is for.
std::string versionLine(std::string_view program = "nimbra");

}  // namespace app
