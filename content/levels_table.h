// The level table as written in code, before any check (levels() checks it on first use).
#pragma once

#include <vector>

#include "content/levels.h"

namespace content {

std::vector<LevelDef> buildLevelTable();

}  // namespace content
