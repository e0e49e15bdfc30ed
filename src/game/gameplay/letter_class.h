// The letter token settings a playing scene gives its rocket: which token to copy, how many
// catches complete a level and how long a caught token stays away.
#pragma once

#include <cstdint>

#include "engine/object.h"
#include "engine/ref.h"

struct LetterClass {
  // The token template (a template of the store or an object of the scene).
  eng::Ref<eng::Object> letter;
  std::int32_t tokenNumReq = 3;
  float reuseTokenTime = 1;
};
