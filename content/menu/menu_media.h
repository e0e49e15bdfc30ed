// Pictures and sounds of the menu scene, from the built assets. A missing file gives none (the
// loaders log it) so the menu still comes up without its art.
#pragma once

#include <memory>
#include <string>

#include "engine/audio_clip.h"
#include "engine/render/texture.h"
#include "engine/ui/graphic.h"

namespace content::menu {

// A world or interface sprite of art/NAME.png, whole texture, pivot at its centre.
std::shared_ptr<const eng::Sprite> sprite(const std::string& name, float pixelsPerUnit = 100.0f);
// The name a user-interface image uses for art/NAME.png (the texture's own name).
std::string uiSprite(const std::string& name);
// The 9-slice border art/art.json gives picture NAME; empty when it has none (or the manifest
// cannot be read, which is logged once).
eng::ui::SliceBorder sliceBorder(const std::string& name);
// sounds/NAME.wav.
std::shared_ptr<const eng::AudioClip> sound(const std::string& name);
// A tune from sounds/NAME.wav: only its header is read now, the rest when it first plays.
std::shared_ptr<const eng::AudioClip> music(const std::string& name);

}  // namespace content::menu
