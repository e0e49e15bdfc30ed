/*
 * Turns build-time version macros into text; whether a git description exists is decided at run
 * time, by its length.
 */
#include "app/version.h"

#include "nimbra_version.h"

namespace app {

const char* versionNumber() {
  return NIMBRA_VERSION;
}

std::string versionLine(std::string_view program) {
  std::string line = std::string(program) + " " + NIMBRA_VERSION;
  if (const std::string describe = NIMBRA_GIT_DESCRIBE; !describe.empty())
    line += " (" + describe + ")";
  return line;
}

}  // namespace app
