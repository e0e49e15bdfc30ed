// The SDL_mixer backend, kept behind this factory so no engine header needs SDL.
#pragma once

#include <memory>
#include <string>

namespace eng {

class AudioMixer;

// Null with the reason in `why` when there is no usable sound device.
std::shared_ptr<AudioMixer> makeSdlMixer(std::string& why);

}  // namespace eng
