// The gallery bridge: one per game, made on first use. It opens the phone's picture picker and
// hands a picked picture's bytes to whoever set `imageDelegate` (the profile screen).
// `ZodCallBack` is the scene's receiver of the picker's pick callbacks.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/behaviour.h"
#include "game/core/game_state.h"

namespace gallery {
class GalleryPlugin;
}

class Zod {
 public:
  using ImageDelegate =
      std::function<void(const std::string& message, const std::vector<std::uint8_t>& data)>;

  static Zod& getInstance();

  // The picker this game was given (none: no gallery here).
  gallery::GalleryPlugin* androidObject = nullptr;
  ImageDelegate imageDelegate;

  void openGallery();
  void openCamera();
  void handleImage(const std::string& param);
  void cleanUp();
};

// Asks the picker once a frame for a finished pick and passes it on, as the phone's plugin does
// by calling the receiver's pick methods by name; files dropped on the window count as a pick.
class ZodCallBack final : public eng::Behaviour {
  NIMBRA_COMPONENT(ZodCallBack)
 public:
  void ZodCamera_PickDone(const std::string& param);
  void ZodGallery_PickDone(const std::string& param);
  // A sentence about a pick that could not be made goes here (the screen's error dialog).
  std::function<void(const std::string& notice)> onNotice;

  void update() override;
};
