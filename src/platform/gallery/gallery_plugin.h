// The phone's picture picker as the profile screen's gallery bridge calls it: open the gallery or
// the camera, then, once the player has picked a picture, its file's bytes. Picks are reported
// on the game thread: the scene's receiver asks for them once a frame.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace gallery {

class GalleryPlugin {
 public:
  virtual ~GalleryPlugin() = default;

  // Opens the picker; nothing happens when one is already open.
  virtual void launchGallery() = 0;
  virtual void launchCamera() = 0;
  // The picked picture's file bytes; empty when nothing was picked.
  virtual std::vector<std::uint8_t> getPluginData() = 0;
  // Forgets the picked picture.
  virtual void cleanUp() = 0;

  struct Pick {
    // The text the pick callback is called with (where the picture came from).
    std::string param;
    bool fromCamera = false;
  };
  // A pick that ended since the last call, if any. Moves the picker on (call once a frame).
  virtual std::optional<Pick> takePick() = 0;
  // A sentence for the player about a pick that could not be made (no picker, an unreadable
  // file ...), once.
  virtual std::optional<std::string> takeNotice() = 0;
  // A file dropped onto the window while the picker's screen is up; taken as a pick.
  virtual void fileDropped(const std::string& path) { (void)path; }
};

}  // namespace gallery
