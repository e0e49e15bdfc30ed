#include "content/endless_end_ui.h"

namespace content {

// Filled in with the end screen, the pause menu and the rings.
void buildEndlessEndUi(eng::Scene& /*scene*/, eng::Object& /*levelUi*/, HeartScript& /*heart*/) {}

}  // namespace content
