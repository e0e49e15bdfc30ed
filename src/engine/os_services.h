// What the engine asks of the operating system beyond standard C++ and SDL: handing a web page to
// the system's opener, and whether any network is up. The engine is built for several systems,
// so these live behind this header and every build links one implementation of them from
// src/platform/os/ (the desktop's is POSIX; a phone build brings its own).
#pragma once

#include <string>
#include <vector>

namespace eng::os {

// Starts the opener `argv[0]` (looked up on PATH unless it holds a "/") with the arguments that
// follow, as an argument vector (no shell), reading nothing from the game's terminal, and
// returns without waiting for it; an opener that exits is collected in the background. On
// failure returns false and says why in `why`.
bool launchOpener(const std::vector<std::string>& argv, std::string* why);

// Whether some network interface other than loopback is up, running and has an address.
bool anyNetworkInterfaceUp();

}  // namespace eng::os
