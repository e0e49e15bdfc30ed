#include "app/engine_hooks.h"

#include "app/driver.h"
#include "engine/ui/ui.h"
#include "engine/world.h"

namespace app {

void installEngineHooks(ScriptDriver& driver, eng::World& world) {
  driver.clickHandler = [&world](const std::string& name) -> std::string {
    eng::ui::UiResult r = eng::ui::click(world, name);
    return r.ok ? std::string{} : r.error;
  };
  driver.objectText = [](const eng::Object& o) -> std::optional<std::string> {
    if (auto* field = o.getComponent<eng::ui::InputField>()) return field->text();
    if (auto* text = o.getComponent<eng::ui::Text>()) return text->text;
    return std::nullopt;
  };
}

}  // namespace app
