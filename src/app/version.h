// The program's version as `nimbra --version` prints it.
#pragma once

#include <string>

namespace app {

// The release number, e.g. "0.1.0".
const char* versionNumber();
// "nimbra 0.1.0", followed by the sources' git description in brackets when the build had one
// ("nimbra 0.1.0 (cf7aaaa-dirty)").
std::string versionLine();

}  // namespace app
